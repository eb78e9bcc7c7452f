// SPDX-License-Identifier: MIT
#include "export/output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "child_process.h"
#include "i18n/i18n.h"
#include "qstring_print.h"

namespace keenstack {
namespace {

// Tests write_output, output_problem and output_clash in a temporary folder, and every write uses
// BYTES. Each case builds what the target name stands for and writes to it. It then checks the
// returned message, what kind of node the name is afterwards, and what can be read through it.
// kind_of uses lstat, so a link at the target is reported as a link and not followed; this shows
// whether the link itself was kept. detail::write_output takes the write call as an argument, so
// failing_write and full_after_seven_bytes can give chosen system errors without a real full disk.
// Messages follow set_language, so SetUp fixes English and tests that switch language set it for
// each case.
const QByteArray BYTES("{\"images\": []}\n");

// What a path is, told without following a link at its end.
enum class Kind { missing, file, link, fifo, device, folder };

Kind kind_of(const QString& path) {
    struct stat status {};
    // Any lstat failure counts as missing, not only a name with nothing behind it; the case of the
    // folder that does not exist relies on this.
    if (lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return Kind::missing;
    }
    if (S_ISLNK(status.st_mode)) {
        return Kind::link;
    }
    if (S_ISFIFO(status.st_mode)) {
        return Kind::fifo;
    }
    if (S_ISCHR(status.st_mode)) {
        return Kind::device;
    }
    // A node matched by none of the tests above, such as a socket or a block device, is reported
    // as a file.
    return S_ISDIR(status.st_mode) ? Kind::folder : Kind::file;
}

// Returns a marker text instead of failing, so a folder or unreadable target can still be compared
// as a value; the folder case expects exactly this marker.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A fatal assertion in a void helper only returns from the helper, so a failed open does not
    // stop the calling test by itself.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A character device node made in the test's folder, as the device (major, minor) of Linux; only
// root may make one.
bool make_device(const QString& path, unsigned minor) {
    // Returns false when mknod fails, as it does for a user who is not root; callers treat that as
    // a case that cannot be made here.
    return mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, minor)) == 0;
}

class Output : public ::testing::Test {
protected:
    // Each test gets its own temporary folder, which is removed with the fixture, and English
    // messages.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        set_language("en");
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QStringList entries() const {
        // Hidden and system entries are listed too, sorted by name, so a temporary or special file
        // left behind by write_output shows up in the checks.
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir_;
};

TEST_F(Output, WriteOutput_ReplacesAFileWholeAndKeepsWhatTheNameStandsFor) {
    const QString input = path("input.tif");
    write_file(input, "TIFF bytes");
    // For each case, make prepares the target and returns false to skip it. reason is the text
    // after "Could not write <target>: ", or nullopt for success. kind_after is the kind lstat
    // reports afterwards.
    const struct {
        const char* name;
        std::function<bool(const QString& target)> make; ///< false: cannot be made here
        std::optional<QString> reason;
        Kind kind_after;
        std::optional<QByteArray> bytes_after; ///< through a link; a device is not read
    } cases[] = {
        {"new file", [](const QString&) { return true; }, std::nullopt, Kind::file, BYTES},
        {"existing file",
         [](const QString& target) {
             write_file(target, "old");
             return true;
         },
         std::nullopt, Kind::file, BYTES},
        {"link to a file",
         [this](const QString& target) {
             write_file(path("real.json"), "old");
             return QFile::link(path("real.json"), target);
         },
         std::nullopt, Kind::link, BYTES},
        {"null device", [](const QString& target) { return make_device(target, 3); }, std::nullopt,
         Kind::device, std::nullopt},
        {"full device", [](const QString& target) { return make_device(target, 7); },
         "no space left on the device", Kind::device, std::nullopt},
        {"folder", [](const QString& target) { return QDir().mkdir(target); }, "it is a folder", Kind::folder,
         "(unreadable)"},
        {"file the user may not write",
         [](const QString& target) {
             write_file(target, "old");
             // Root may write any file.
             return QFile::setPermissions(target, QFile::ReadOwner) && geteuid() != 0;
         },
         "no permission to write", Kind::file, "old"},
        {"input under another name",
         [&input](const QString& target) {
             // A hard link gives the input a second name. The expected reason names the input's
             // path, not the target's, and the input's bytes must stay.
             return ::link(QFile::encodeName(input).constData(), QFile::encodeName(target).constData()) == 0;
         },
         "it is the input file " + input, Kind::file, "TIFF bytes"},
        {"folder that does not exist", [](const QString&) { return true; }, "the folder does not exist",
         Kind::missing, std::nullopt},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter keeps every target name distinct. The case of the missing folder is the
        // ninth, so its target is no/such/out8.json, and its parent folders are never created.
        const QString target =
            path(QString::fromLatin1(c.kind_after == Kind::missing ? "no/such/out%1.json" : "out%1.json")
                     .arg(made++));
        // made has already been increased before make runs, so a skipped case still uses up its
        // number and later names do not shift.
        if (!c.make(target)) {
            std::printf("skipped: %s cannot be made here\n", c.name);
            continue;
        }
        const std::optional<QString> problem = write_output(target, BYTES, {input});
        // The full expected message is built from the target path and the case's reason, in the
        // English set by SetUp.
        EXPECT_EQ(problem, c.reason ? std::optional("Could not write " + target + ": " + *c.reason + ".")
                                    : std::nullopt);
        EXPECT_EQ(kind_of(target), c.kind_after);
        if (c.bytes_after) {
            EXPECT_EQ(contents(target), *c.bytes_after);
        }
    }
    // The input must survive every case, including the one where the target is another name for
    // it.
    EXPECT_EQ(contents(input), "TIFF bytes");
    // No temporary file is left behind.
    for (const QString& entry : entries()) {
        // Only names this test created may remain; real.json is the link's destination. Any other
        // leftover fails here.
        EXPECT_TRUE(entry == "input.tif" || entry == "real.json" || entry.startsWith("out"))
            << entry.toStdString();
    }
}

TEST_F(Output, WriteOutput_KeepsThePermissionsOfTheFileItReplaces) {
    const QString target = path("out.json");
    write_file(target, "old");
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    EXPECT_EQ(write_output(target, BYTES, {}), std::nullopt);
    // Qt's User flags describe the running user, who owns the file here, so they mirror the Owner
    // bits that were set before the write.
    EXPECT_EQ(QFile::permissions(target),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadUser | QFile::WriteUser);
}

TEST_F(Output, WriteOutput_WritesIntoAFifoForItsReader) {
    const QString target = path("out.json");
    ASSERT_EQ(mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader opens it, so the reader runs on another
    // thread; without it write_output would wait for ever.
    std::future<QByteArray> read = std::async(std::launch::async, [&target] { return contents(target); });
    EXPECT_EQ(write_output(target, BYTES, {}), std::nullopt);
    EXPECT_EQ(read.get(), BYTES);
    // The FIFO must remain a FIFO rather than be replaced by a regular file.
    EXPECT_EQ(kind_of(target), Kind::fifo);
}

TEST_F(Output, OutputProblem_TellsBeforeTheRunWithoutWaitingOrLeavingAnything) {
    const QString input = path("input.tif");
    write_file(input, "TIFF bytes");
    const QString fifo = path("fifo.json");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(output_problem(path("new.json"), {input}), std::nullopt);
    EXPECT_EQ(output_problem(fifo, {input}), std::nullopt); // no reader needed yet
    const QString clash = "Could not write " + input + ": it is the input file " + input + ".";
    EXPECT_EQ(output_problem(input, {input}), clash);
    // output_clash gives the same message when the target matches any entry of the input list,
    // here the second one.
    EXPECT_EQ(output_clash(input, {path("other.tif"), input}), clash);
    // For a missing folder only the presence of a problem is checked, not its wording.
    EXPECT_TRUE(output_problem(path("no/such/folder/out.json"), {}).has_value());
    // None of the checks above may create a file or a folder.
    EXPECT_EQ(entries(), QStringList({"fifo.json", "input.tif"}));
}

// The system's error of a write, as a disk, a quota or a file system would give it.
template <int Error> ssize_t failing_write(int, const void*, std::size_t) {
    // Never writes anything; it sets errno and returns -1, the way a failing write(2) reports.
    errno = Error;
    return -1;
}

// A disk that fills up after the first seven bytes of a file: the write before it is cut short.
ssize_t full_after_seven_bytes(int fd, const void* data, std::size_t bytes) {
    // The current file offset tells how much has been written. A call at offset 0 with 200 bytes
    // writes and returns 7; the next call starts at offset 7 and fails with ENOSPC, so the file is
    // left part written.
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at >= 7) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, std::min<std::size_t>(bytes, static_cast<std::size_t>(7 - at)));
}

TEST_F(Output, WriteOutput_TellsWhyInTheUsersLanguageAndKeepsTheOldFile) {
    const QString target = path("out.json");
    const struct {
        const char* name;
        detail::WriteCall write;
        const char* de;
        const char* en;
    } cases[] = {
        {"full disk", failing_write<ENOSPC>, "kein Platz mehr auf dem Datenträger",
         "no space left on the device"},
        {"disk filling up while written", full_after_seven_bytes, "kein Platz mehr auf dem Datenträger",
         "no space left on the device"},
        {"quota", failing_write<EDQUOT>, "Speicherkontingent erschöpft", "disk quota exceeded"},
        {"read-only file system", failing_write<EROFS>, "schreibgeschützter Datenträger",
         "read-only file system"},
        {"permission", failing_write<EACCES>, "keine Schreibberechtigung", "no permission to write"},
        {"anything else: the system's text", failing_write<EIO>, "Input/output error", "Input/output error"},
    };
    // EIO has no text of its own, so both languages expect the system's English text for it.
    for (const auto& c : cases) {
        for (const char* language : {"de", "en"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + language);
            set_language(language);
            // The old contents are written again before each case, so a case that damages the file
            // fails under its own trace.
            write_file(target, "old");
            // German puts the path first and English puts it after "Could not write".
            const QString expected = language == std::string("de")
                                         ? target + " konnte nicht geschrieben werden: " + c.de + "."
                                         : "Could not write " + target + ": " + c.en + ".";
            // The case's function is passed as the write call, so each case's error comes from it.
            EXPECT_EQ(detail::write_output(target, BYTES, {}, c.write), expected);
            EXPECT_EQ(contents(target), "old");
            // Only out.json may remain: whatever was written before the failure must be gone.
            EXPECT_EQ(entries(), QStringList{"out.json"});
        }
    }
}

// A real file system that fills up: a tmpfs of 64 KB takes a few bytes of the new file, then no
// more. The old file stays as it was and nothing else is left.
TEST_F(Output, WriteOutput_OnAFullFileSystemSaysNoSpaceAndKeepsTheOldFile) {
    // test::in_child_on_tmpfs runs the lambda and returns its string, or NO_TMPFS when no tmpfs
    // can be set up. Everything the lambda must report is packed into one string, joined by " | ".
    const QString said = test::in_child_on_tmpfs(dir_.path(), 64, [this] {
        write_file(path("out.json"), "old");
        // 200 << 10 is 204800 bytes, more than the 64 KB file system can take, so the write must
        // fail part way.
        const std::optional<QString> problem = write_output(path("out.json"), QByteArray(200 << 10, 'x'), {});
        return problem.value_or("(written)") + " | " + contents(path("out.json")) + " | " +
               entries().join(u',');
    });
    // Where no tmpfs can be had, the test is skipped rather than failed.
    if (said == test::NO_TMPFS) {
        GTEST_SKIP() << said.toStdString();
    }
    EXPECT_EQ(said,
              "Could not write " + path("out.json") + ": no space left on the device. | old | out.json");
}

} // namespace
} // namespace keenstack
