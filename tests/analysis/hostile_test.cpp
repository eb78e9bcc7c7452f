// SPDX-License-Identifier: MIT
// What a hostile or unlucky file can still do. Each case writes its own small file, and the file is
// either skipped with one message, or measured like its clean twin: a file holding the same image
// the plain way.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <variant>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "analysis/as3.h"
#include "analysis/core/image.h"
#include "analysis/core/measures.h"
#include "analysis/run.h"
#include "i18n/i18n.h"
#include "qstring_print.h"
#include "tiff_fixture.h"

namespace keenstack {
namespace {

using test::Compression;
using test::Sample;
using test::TiffPage;

/// Writes the case's file into the folder and returns its path; empty when this machine cannot
/// make such a file (a device node needs root).
using Writer = std::function<QString(const QDir&)>;

struct HostileCase {
    const char* name;
    Writer write;
    /// Skipped with this message, or measured like the file this writer makes.
    std::variant<QString, Writer> outcome;
};

QString read_failure(const QString& reason) {
    return QStringLiteral("TIFF konnte nicht gelesen werden (%1).").arg(reason);
}

QString write_pages(const QDir& dir, const QString& name, const std::vector<TiffPage>& pages) {
    const QString path = dir.filePath(name);
    test::write_tiff(path, pages);
    return path;
}

TiffPage page_of(Sample sample) {
    TiffPage page;
    page.sample = sample;
    return page;
}

Writer fifo() {
    return [](const QDir& dir) {
        const QString path = dir.filePath("fifo.tif");
        return mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    };
}

Writer link_to(Writer target) {
    return [target](const QDir& dir) {
        const QString real = target(dir);
        const QString path = dir.filePath("link.tif");
        return !real.isEmpty() && QFile::link(real, path) ? path : QString();
    };
}

Writer socket_file() {
    return [](const QDir& dir) {
        const QString path = dir.filePath("socket.tif");
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path) {
            return QString();
        }
        std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound =
            fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0) {
            close(fd); // the name stays
        }
        return bound ? path : QString();
    };
}

// A character device that reads like the null device; only root may make one.
Writer null_device() {
    return [](const QDir& dir) {
        const QString path = dir.filePath("device.tif");
        return mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0 ? path
                                                                                              : QString();
    };
}

const HostileCase HOSTILE_CASES[] = {
    // Anything but a regular file is refused before it is opened: opening a FIFO waits for a writer.
    {"Fifo", fifo(), read_failure("keine reguläre Datei")},
    {"LinkToAFifo", link_to(fifo()), read_failure("keine reguläre Datei")},
    {"Socket", socket_file(), read_failure("keine reguläre Datei")},
    {"CharacterDevice", null_device(), read_failure("keine reguläre Datei")},
};

class Hostile : public ::testing::TestWithParam<HostileCase> {
protected:
    QTemporaryDir dir_;
};

QString load_error(const QString& path) {
    try {
        load_image(path);
    } catch (const AnalysisError& error) {
        return error.message();
    }
    return QStringLiteral("(loaded)");
}

bool same_bits(const Plane& a, const Plane& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST_P(Hostile, IsSkippedWithItsMessageOrMeasuredLikeItsCleanTwin) {
    const HostileCase& c = GetParam();
    ASSERT_TRUE(dir_.isValid());
    const QDir dir(dir_.path());
    const QString path = c.write(dir);
    if (path.isEmpty()) {
        GTEST_SKIP() << "this machine cannot make such a file";
    }
    if (const QString* message = std::get_if<QString>(&c.outcome)) {
        // Peeking must come back, too; whether it can tell a size is the header's business.
        const auto [width, height] = peek_size(path);
        EXPECT_GE(std::min(width, height), 0);
        EXPECT_EQ(load_error(path), *message);
        return;
    }
    QDir twin_dir(dir.filePath("twin"));
    ASSERT_TRUE(dir.mkpath("twin"));
    const LoadedImage image = load_image(path);
    const LoadedImage twin = load_image(std::get<Writer>(c.outcome)(twin_dir));
    EXPECT_EQ(peek_size(path), std::make_pair(twin.width(), twin.height()));
    EXPECT_TRUE(same_bits(image.data, twin.data));
    EXPECT_TRUE(same_bits(*image.preview, *twin.preview));
    EXPECT_EQ(image.mean_level, twin.mean_level);
    EXPECT_EQ(image.channels, twin.channels);
    EXPECT_EQ(image.raw_shape, twin.raw_shape);
}

INSTANTIATE_TEST_SUITE_P(Files, Hostile, ::testing::ValuesIn(HOSTILE_CASES),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

} // namespace
} // namespace keenstack

namespace keenstack {
namespace {

// --- libtiff's messages ------------------------------------------------------------------------

// One uncompressed tile whose table puts its 8192 bytes into the last 100 of the file.
QString tile_cut_off(const QDir& dir) {
    TiffPage page = page_of(Sample::u16);
    page.width = 64;
    page.height = 64;
    page.tiled = true;
    page.block = 64;
    const QString path = write_pages(dir, "cut.tif", {page});
    test::patch_tag(path, 0, TIFFTAG_TILEBYTECOUNTS, 100);
    test::patch_tag(path, 0, TIFFTAG_TILEOFFSETS, static_cast<std::uint32_t>(QFileInfo(path).size() - 100));
    return path;
}

QString write_bytes(const QDir& dir, const QByteArray& bytes) {
    QFile file(dir.filePath("bytes.tif"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

TEST(HostileMessages, LoadImage_LibtiffsReasonNamesNeitherThePathNorABogusRow) {
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const struct {
        const char* name;
        std::function<QString()> write;
        QString message;
    } cases[] = {
        {"header without a directory",
         [&] { return write_bytes(dir, QByteArray("II*\0\xff\xff\xff\x0f", 8)); },
         read_failure("Can not read TIFF directory count")},
        {"tile beyond the end", [&] { return tile_cut_off(dir); },
         read_failure("Read error; got 100 bytes, expected 8192")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load_error(c.write()), c.message);
    }
}

} // namespace
} // namespace keenstack
