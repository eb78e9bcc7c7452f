// SPDX-License-Identifier: MIT
#include "app/batch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <map>
#include <vector>

#include <QDir>
#include <QJsonDocument>

#include "analysis/core/measures.h"
#include "analysis/presentation.h"
#include "analysis/profiles.h"
#include "app/startup.h"
#include "base/paths.h"
#include "export/csv.h"
#include "export/json.h"
#include "export/output.h"
#include "export/page_template.h"
#include "export/report.h"
#include "export/save.h"
#include "i18n/i18n.h"
#include "ui/stored_settings.h"

namespace keenstack {

namespace {

// Printed to `out` for --help, and to `err` below the message naming the bad argument after every
// usage error.
const QString USAGE =
    QStringLiteral("Usage: keenstack [--profile sun|moon|planet] [--pixel UM] [--focal MM] [--aperture MM]\n"
                   "                 [--window X,Y,SIZE] [--no-align] [--lang de|en] [--threads N]\n"
                   "                 [--json OUT] [--csv OUT] [--html OUT] FILE...\n"
                   "At least one of --json, --csv and --html is needed.");

// Options that take the following argument as their value. Any other argument starting with "--",
// apart from --no-align, is rejected as unknown.
const QStringList VALUE_OPTIONS{QStringLiteral("--profile"), QStringLiteral("--pixel"),
                                QStringLiteral("--focal"),   QStringLiteral("--aperture"),
                                QStringLiteral("--window"),  QStringLiteral("--lang"),
                                QStringLiteral("--threads"), QStringLiteral("--json"),
                                QStringLiteral("--csv"),     QStringLiteral("--html")};
// Any of these on the command line makes it a batch command in is_batch_command, even when its
// value is missing or bad, so such mistakes get a usage error instead of opening the window.
const QStringList OUTPUT_OPTIONS{QStringLiteral("--json"), QStringLiteral("--csv"), QStringLiteral("--html")};

// The flag may stand anywhere, even where an option expects its value: "--json --help" still asks
// for help. run_batch checks this before parsing, so "--help" never reaches the unknown-option
// error.
bool wants_help(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"));
}

// A positive optics value as typed into the header fields: a decimal comma is accepted.
std::optional<double> positive_number(QString text) {
    // The text is a copy, so replace() can turn "5,6" into "5.6", which gives 5.6. "0", "-3" and
    // non-finite results are rejected. "1,234.5" becomes "1.234.5" and fails to parse.
    bool ok = false;
    const double value = text.replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0.0) {
        return std::nullopt;
    }
    return value;
}

// Maps an optics value back to its flag for the error message. The aperture case breaks out to the
// final return, so every path returns a flag.
QString optics_option(OpticsValue value) {
    switch (value) {
    case OpticsValue::pixel:
        return QStringLiteral("--pixel");
    case OpticsValue::focal:
        return QStringLiteral("--focal");
    case OpticsValue::aperture:
        break;
    }
    return QStringLiteral("--aperture");
}

// Parses "X,Y,SIZE". For example, " 10, 20 ,64" gives Rect{10, 20, 64], because each part is
// trimmed. Negative or non-integer parts are rejected, and so is a size of 0, while 0 is allowed
// for X and Y.
std::optional<Rect> window_argument(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 3) {
        return std::nullopt;
    }
    int values[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || values[i] < 0) {
            return std::nullopt;
        }
    }
    if (values[2] < 1) {
        return std::nullopt;
    }
    return Rect{values[0], values[1], values[2]};
}

bool is_language_code(const QString& code) {
    // A code counts as known only when start_language hands it back unchanged; any code it
    // replaces is a bad --lang value.
    return start_language(code) == code;
}

// A file name on one line: a newline or another control character in it is shown escaped, so
// that it cannot start a line of its own in the progress or the table.
QString printable(const QString& name) {
    // Example: "a\nb.tif" is shown as the six visible characters a\nb.tif. Ordinary letters,
    // including non-ASCII ones, pass through unchanged.
    QString shown;
    for (const QChar c : name) {
        if (c == u'\n') {
            shown += QStringLiteral("\\n");
        } else if (c == u'\r') {
            shown += QStringLiteral("\\r");
        } else if (c == u'\t') {
            shown += QStringLiteral("\\t");
        } else if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
                   c == QChar::ParagraphSeparator) {
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            shown += c;
        }
    }
    return shown;
}

void print_table(const std::vector<Metrics>& metrics, QTextStream& out) {
    out << t("col.rank") << '\t' << "Score" << '\t' << t("menu.file") << '\t' << t("col.sharpness") << '\t'
        << t("col.snr") << '\t' << t("col.noise") << '\n';
    // Pointers let the rows be sorted without copying each Metrics record. The stable sort keeps
    // records with equal ranks, such as the rank 0 of a single image, in run order.
    std::vector<const Metrics*> order;
    for (const Metrics& m : metrics) {
        order.push_back(&m);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Metrics* a, const Metrics* b) { return a->rank < b->rank; });
    for (const Metrics* m : order) {
        // Shows the sharpness the run was scored on. That is two-decimal dB when the record's
        // sharpness is relative, otherwise MTF50 with four decimals.
        const QString sharpness =
            m->sharpness_is_relative ? num(m->sharpness_db, 2) + QStringLiteral(" dB") : num(m->mtf50, 4);
        out << m->rank << '\t' << num(m->score, 1) << '\t' << printable(m->name) << '\t' << sharpness << '\t'
            << num(m->snr, 1) << QStringLiteral(" dB") << '\t' << num(m->noise_floor, 5) << '\t' << m->verdict
            << '\n';
    }
}

// Two outputs on one file would leave only the one written last.
std::optional<QString> shared_output(const BatchOptions& options) {
    // Each output flag is paired with its path so the message can name both flags. The loops below
    // test each of the three pairs once and report the first clash found.
    const std::pair<const char*, const QString*> outputs[] = {
        {"--json", &options.json_path}, {"--csv", &options.csv_path}, {"--html", &options.html_path}};
    // Cleaned absolute paths catch spellings such as "out.json" and "./out.json". The
    // device-and-inode test then catches two names for one existing file. When either status
    // cannot be read, the names count as different files.
    const auto same = [](const QString& a, const QString& b) {
        if (QDir::cleanPath(QDir::current().absoluteFilePath(a)) ==
            QDir::cleanPath(QDir::current().absoluteFilePath(b))) {
            return true;
        }
        const std::optional<struct stat> first = path_status(a);
        const std::optional<struct stat> second = path_status(b);
        return first && second && first->st_dev == second->st_dev && first->st_ino == second->st_ino;
    };
    for (std::size_t i = 0; i < std::size(outputs); ++i) {
        for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
            const QString& a = *outputs[i].second;
            const QString& b = *outputs[j].second;
            // An empty path is an output that was not asked for, so it can clash with nothing.
            if (!a.isEmpty() && !b.isEmpty() && same(a, b)) {
                return QStringLiteral("%1 and %2 name the same file: %3")
                    .arg(QLatin1String(outputs[i].first), QLatin1String(outputs[j].first),
                         printable(shown_path(b)));
            }
        }
    }
    return std::nullopt;
}

} // namespace

bool is_batch_command(const QStringList& arguments) {
    // An output file asks for a run without a window, and so does a request for help; other
    // arguments alone keep the window, which takes the TIFF files among them and ignores the rest.
    return wants_help(arguments) ||
           std::any_of(OUTPUT_OPTIONS.begin(), OUTPUT_OPTIONS.end(),
                       [&](const QString& option) { return arguments.contains(option); });
}

std::variant<BatchOptions, QString> parse_batch_arguments(const QStringList& arguments,
                                                          const RunSettings& defaults) {
    // Only positional arguments name files, so any paths in the defaults are dropped. Every other
    // setting keeps its default until an option overrides it. The first bad argument ends the
    // parse with its message.
    BatchOptions options;
    options.settings = defaults;
    options.settings.paths.clear();
    // Keeps the text as typed for each optics flag, so the error after the loop can quote it. A
    // repeated flag keeps its last value, both here and in the settings.
    std::map<OpticsValue, QString> optics_texts;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg.isEmpty()) {
            // Reports the position 1-based: the first argument is "Argument 1".
            return QStringLiteral("Argument %1 is empty: a file name is missing there").arg(i + 1);
        }
        if (!arg.startsWith(QStringLiteral("--"))) {
            // Anything not starting with "--" is a file, including single-dash words such as "-"
            // or "-x".
            options.settings.paths.append(arg);
            continue;
        }
        if (arg == QStringLiteral("--no-align")) {
            options.settings.align = false;
            continue;
        }
        if (!VALUE_OPTIONS.contains(arg)) {
            return QStringLiteral("Unknown option: %1").arg(arg);
        }
        if (i + 1 >= arguments.size()) {
            return QStringLiteral("Missing value after %1").arg(arg);
        }
        // The next argument is consumed even if it looks like an option, so "--json --csv" sets
        // the JSON path to "--csv".
        const QString value = arguments[++i];
        const QString bad = QStringLiteral("Invalid value for %1: %2").arg(arg, value);
        if (arg == QStringLiteral("--profile")) {
            const std::optional<Target> target = target_from_key(value);
            if (!target) {
                return bad;
            }
            options.settings.target = *target;
        } else if (arg == QStringLiteral("--lang")) {
            if (!is_language_code(value)) {
                return bad;
            }
            options.language = value;
        } else if (arg == QStringLiteral("--window")) {
            const std::optional<Rect> rect = window_argument(value);
            if (!rect) {
                return bad;
            }
            options.settings.shared_rect = rect;
        } else if (arg == QStringLiteral("--threads")) {
            bool ok = false;
            const int threads = value.toInt(&ok);
            if (!ok || threads < 1) {
                return bad;
            }
            options.settings.threads = threads;
        } else if (OUTPUT_OPTIONS.contains(arg)) {
            // An empty path would read as "not asked for", so it is refused instead of being
            // silently ignored.
            if (value.isEmpty()) {
                return bad;
            }
            (arg == QStringLiteral("--json")  ? options.json_path
             : arg == QStringLiteral("--csv") ? options.csv_path
                                              : options.html_path) = value;
        } else {
            const std::optional<double> number = positive_number(value);
            if (!number) {
                return bad;
            }
            const OpticsValue which = arg == QStringLiteral("--pixel")   ? OpticsValue::pixel
                                      : arg == QStringLiteral("--focal") ? OpticsValue::focal
                                                                         : OpticsValue::aperture;
            optics_texts[which] = value;
            Optics& optics = options.settings.optics;
            (which == OpticsValue::pixel   ? optics.pixel_um
             : which == OpticsValue::focal ? optics.focal_mm
                                           : optics.aperture_mm) = number;
        }
    }
    // Each value is positive, yet together they may give no finite sampling or Dawes limit.
    if (const std::optional<OpticsValue> unusable = unusable_optics(options.settings.optics)) {
        return QStringLiteral("Invalid value for %1: %2")
            .arg(optics_option(*unusable), optics_texts[*unusable]);
    }
    // The checks run in this order: unusable optics, no output, two outputs on one file, then no
    // files. Only the first failing check is reported.
    if (options.json_path.isEmpty() && options.csv_path.isEmpty() && options.html_path.isEmpty()) {
        return QStringLiteral("Missing an output: --json, --csv or --html OUT");
    }
    if (const std::optional<QString> shared = shared_output(options)) {
        return *shared;
    }
    if (options.settings.paths.isEmpty()) {
        return QStringLiteral("No TIFF files given");
    }
    return options;
}

int run_batch(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    // Help is answered before the stored settings are read or any argument is parsed.
    if (wants_help(arguments)) {
        out << USAGE << '\n';
        return 0;
    }
    const ui::StoredSettings stored = ui::read_settings();
    RunSettings defaults;
    // Only the stored profile and language are taken from the settings store. All other defaults
    // come from RunSettings itself.
    defaults.target = stored.target.value_or(DEFAULT_TARGET);
    auto parsed = parse_batch_arguments(arguments, defaults);
    if (const QString* usage = std::get_if<QString>(&parsed)) {
        err << *usage << '\n' << USAGE << '\n';
        err.flush();
        return 2;
    }
    // An output path is cleared once it has failed: nothing more is written there.
    BatchOptions& options = std::get<BatchOptions>(parsed);
    // A --lang value overrides the stored language. It is set before any translated text (the
    // table headers, the report) is produced.
    set_language(options.language.value_or(start_language(stored.language)));

    const QStringList& inputs = options.settings.paths;
    // Pointers into `options`, so that clearing a failed output drops it for every later step.
    const std::array<QString*, 3> outputs{&options.json_path, &options.csv_path, &options.html_path};
    for (const QString* output : outputs) {
        // A clash with an input aborts the whole command with exit code 2. This differs from the
        // write problems below, which drop only their own output.
        const std::optional<QString> clash = output->isEmpty() ? std::nullopt : output_clash(*output, inputs);
        if (clash) {
            err << *clash << '\n';
            return 2;
        }
    }
    // Each output fails on its own: the others are still written. One that cannot be written is
    // named before the run, so that nobody waits for it, and dropped.
    bool failed = false;
    const auto cannot_write = [&](QString& path, const QString& message) {
        err << message << '\n';
        err.flush();
        path.clear();
        failed = true;
    };
    for (QString* output : outputs) {
        if (output->isEmpty()) {
            continue;
        }
        if (const std::optional<QString> problem = output_problem(*output, inputs)) {
            cannot_write(*output, *problem);
        }
    }
    if (!options.html_path.isEmpty()) {
        try {
            // The template is only read to see whether it loads, and the result is discarded. A
            // missing or broken template is thus reported before the run instead of after it.
            read_template(template_dir() + u'/' + QLatin1String(REPORT_TEMPLATE));
        } catch (const ExportError& error) {
            cannot_write(options.html_path, error.message());
        }
    }
    // When every requested output has been dropped, the run is not started, and the exit code is
    // 1.
    if (std::all_of(outputs.begin(), outputs.end(), [](const QString* path) { return path->isEmpty(); })) {
        return 1;
    }
    RunOutcome outcome = run_analysis(options.settings, [&err](int done, int total, const QString& name) {
        // With done = 0 and total = 5 this prints [1/5]; done = 5 is clamped to [5/5]. An empty
        // name prints the counter alone.
        err << '[' << std::min(done + 1, total) << '/' << total << ']';
        if (!name.isEmpty()) {
            err << ' ' << printable(name);
        }
        err << '\n';
        err.flush();
    });
    // The outputs need the records only: the planes go before the outputs are made.
    outcome.images.clear();
    // clear() alone keeps the vector's capacity; shrink_to_fit asks for that memory to be released
    // as well.
    outcome.images.shrink_to_fit();
    // Calls `writer` for an output that is still asked for, and tells why it failed.
    const auto output = [&](QString& path, const auto& writer) {
        if (path.isEmpty()) {
            return;
        }
        try {
            writer(path);
        } catch (const ExportError& error) {
            cannot_write(path, error.message());
        }
    };
    output(options.json_path, [&](const QString& path) {
        // The JSON is written before the status check because it is the only output that can
        // describe a failed run.
        const QJsonObject json = run_to_json(outcome, options.settings.target, language());
        save_bytes(path, QJsonDocument(json).toJson(), inputs);
    });
    // A failed run has no records: only the JSON file, which then names the failure, is written.
    if (outcome.status != RunOutcome::Status::Finished) {
        err << outcome.failure << '\n';
        return 1;
    }
    // `outcome` is moved here and must not be used after this line.
    const RunView run = present(std::move(outcome), options.settings);
    // The command line's window is the user's; without one the program placed it.
    const bool window_is_auto = !options.settings.shared_rect.has_value();
    output(options.csv_path, [&](const QString& path) { write_csv(path, run, inputs); });
    output(options.html_path,
           [&](const QString& path) { write_html(path, report_context(run, window_is_auto), inputs); });
    // Reset so that the errno read after printing reflects only the table's output, not some
    // earlier call. EIO stands in when the system set none.
    errno = 0;
    print_table(run.metrics, out);
    out.flush();
    if (out.status() != QTextStream::Ok) {
        // The stream keeps no error number; the system's last one tells why, when there is one.
        err << write_failure(QStringLiteral("/dev/stdout"), errno != 0 ? errno : EIO) << '\n';
        return 1;
    }
    // A finished run still exits with 1 when any requested output was dropped or failed to write.
    return failed ? 1 : 0;
}

} // namespace keenstack
