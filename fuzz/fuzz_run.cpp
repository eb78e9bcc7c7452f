// SPDX-License-Identifier: MIT
// Two or three fuzzed files in one run: it must finish or fail with its own messages, whatever the
// files hold. Any error other than AnalysisError inside the run ("unexpected") is a finding too.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "analysis/profiles.h"
#include "analysis/run.h"
#include "fuzz_io.h"
#include "i18n/i18n.h"

namespace {

// The later names do not sort before the first, and the last one carries a drizzle hint.
const std::array<QString, 3> NAMES = {QStringLiteral("a.tif"), QStringLiteral("b.tif"),
                                      QStringLiteral("c_drizzle2.tif")};
// Small, so that one input stays quick; the automatic window search is the window test's business.
constexpr keenstack::Rect WINDOW{8, 8, 32};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace keenstack;
    const std::vector<fuzz::Bytes> files = fuzz::split_files({data, size}, NAMES.size());
    if (files.size() < 2) {
        return 0;
    }
    RunSettings settings;
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
        if (i < files.size()) {
            settings.paths.append(fuzz::write_file(NAMES[i], files[i]));
        } else {
            fuzz::remove_file(NAMES[i]);
        }
    }
    settings.target = TARGETS[size % TARGETS.size()];
    settings.shared_rect = WINDOW;

    const RunOutcome outcome = run_analysis(settings);
    switch (outcome.status) {
    case RunOutcome::Status::Finished:
        for (const Metrics& m : outcome.result.metrics) {
            if (!std::isfinite(m.score) || m.score < 0.0 || m.score > 100.0) {
                fuzz::finding(QStringLiteral("%1 scored %2").arg(m.name).arg(m.score));
            }
        }
        if (outcome.result.metrics.empty()) {
            fuzz::finding(QStringLiteral("finished without a measured image"));
        }
        break;
    case RunOutcome::Status::Failed:
        if (outcome.failure.startsWith(t(QStringLiteral("dialog.unexpected")))) {
            fuzz::finding(outcome.failure);
        }
        break;
    case RunOutcome::Status::Cancelled:
        fuzz::finding(QStringLiteral("cancelled without a cancel flag"));
    }
    return 0;
}
