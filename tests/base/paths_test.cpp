// SPDX-License-Identifier: MIT
#include "base/paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "file_names.h"
#include "support/qstring_print.h"

namespace keenstack {
namespace {

// A failed ASSERT here returns only from this void helper, not from the calling test, which then
// goes on without the file.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Extensions are tried in a fixed order with png before jpg and ico later, and only regular files
// count, so a folder named background.png gives no asset.
TEST(Asset, PicksPngOverJpgAndFallsBackToLaterExtensions) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath("logo.jpg"));
    touch(dir.filePath("logo.png"));
    touch(dir.filePath("favicon.ico"));
    QDir(dir.path()).mkdir("background.png"); // a folder is not an image

    EXPECT_EQ(asset("logo", dir.path()), dir.filePath("logo.png"));
    EXPECT_EQ(asset("favicon", dir.path()), dir.filePath("favicon.ico"));
    EXPECT_EQ(asset("background", dir.path()), std::nullopt);
    EXPECT_EQ(asset("logo_wordmark", dir.path()), std::nullopt);
}

// The second argument is the asset folder itself; when it does not exist the result is nullopt,
// even though logo.png lies in its parent.
TEST(Asset, AbsentWithoutTheAssetFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath("logo.png"));
    EXPECT_EQ(asset("logo", dir.filePath("assets")), std::nullopt);
}

// The order of the two checks matters: with no share/keenstack beside bin the executable folder is
// the base, and once mkpath creates that folder the same call returns it instead.
TEST(BaseDir, InstalledLayoutUsesShareFolderElseExecutableFolder) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString bin = prefix.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    EXPECT_EQ(base_dir(bin), bin);

    ASSERT_TRUE(QDir().mkpath(prefix.filePath("share/keenstack")));
    EXPECT_EQ(base_dir(bin), prefix.filePath("share/keenstack"));
}

// --- names as the file system keeps them ----------------------------------------------------------

TEST(PathBytes, EveryByteSequenceComesBackAsItWasAndShowsItsUndecodableBytesAsReplacements) {
    // Each case pairs raw name bytes with the text shown to the user: undecodable bytes turn into
    // replacement characters, as in the two-byte sequence cut short that shows as two of them.
    const struct {
        const char* name;
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"ASCII", "stack_01.tif", "stack_01.tif"},
        {"UTF-8", "M\xc3\xa4rz \xe2\x80\x93 \xf0\x9f\x8c\x95.tif", QString::fromUtf8("März – 🌕.tif")},
        {"Latin-1", "latin1_\xe4.tif", QString::fromUtf8("latin1_\uFFFD.tif")},
        {"a lone continuation byte",
         "a\x80"
         "b",
         QString::fromUtf8("a\uFFFDb")},
        {"a sequence cut short", "a\xe2\x82", QString::fromUtf8("a\uFFFD\uFFFD")},
        {"an overlong slash",
         "a\xc0\xaf"
         "b",
         QString::fromUtf8("a\uFFFD\uFFFDb")},
        {"an encoded surrogate", "\xed\xb2\x80", QString::fromUtf8("\uFFFD\uFFFD\uFFFD")},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", QString::fromUtf8("\uFFFD\uFFFD\uFFFD\uFFFD")},
        {"0xFF after a character beyond the BMP", "\xf0\x9f\x8c\x95\xff", QString::fromUtf8("🌕\uFFFD")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // path_from_bytes must keep every byte so path_bytes gives the input back unchanged, while
        // shown_path only serves display and may lose bytes.
        const QString path = path_from_bytes(c.bytes);
        EXPECT_EQ(path_bytes(path), c.bytes);
        EXPECT_EQ(shown_path(path), c.shown);
    }
    // A lone surrogate that stands for no byte is written as the replacement character.
    EXPECT_EQ(path_bytes(QString(QChar(0xD800))), "\xef\xbf\xbd");
}

// A percent-encoded byte that is no UTF-8 survives into the path bytes, and a URL with a scheme
// other than file gives an empty path.
TEST(PathFromUrl, KeepsTheBytesOfADroppedFilesUrl) {
    const struct {
        const char* url;
        QByteArray bytes;
    } cases[] = {
        {"file:///tmp/latin1_%E4.tif", "/tmp/latin1_\xe4.tif"},
        {"file:///tmp/M%C3%A4rz%20a.tif", "/tmp/M\xc3\xa4rz a.tif"},
        {"https://example.org/a.tif", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(path_bytes(path_from_url(QUrl::fromEncoded(c.url))), c.bytes);
    }
}

// Covers two paths: a short name that is no UTF-8, and one so deep that a single open call cannot
// take it, which open_path, path_status and open_folder_of must each still reach.
TEST(OpenPath, OpensNamesThatAreNoUtf8AndPathsLongerThanOneCallTakes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray deep = test::make_deep_folder(folder, 5000) + "/latin1_\xe4.tif";
    ASSERT_TRUE(QFile(dir.filePath("short")).open(QIODevice::WriteOnly));
    // The file is made under a short name and then moved to the deep path with the byte-level
    // helper.
    test::move_to(QFile::encodeName(dir.filePath("short")), deep);
    const QByteArray odd = folder + "/latin1_\xe4.tif";
    const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);

    for (const QByteArray& bytes : {odd, deep}) {
        // The byte length tells, on failure, which of the two paths broke.
        SCOPED_TRACE(bytes.size());
        const QString path = path_from_bytes(bytes);
        EXPECT_TRUE(open_path(path, O_RDONLY).valid());
        const std::optional<struct stat> status = path_status(path);
        ASSERT_TRUE(status);
        EXPECT_TRUE(S_ISREG(status->st_mode));
        // open_folder_of splits off the last component as raw bytes, so the leaf compares equal to
        // the non-UTF-8 byte string.
        const std::optional<PathInFolder> split = open_folder_of(path);
        ASSERT_TRUE(split);
        EXPECT_EQ(split->leaf, "latin1_\xe4.tif");
    }
    // Only the top-level file is listed: the deep chain is a folder and the short file was moved
    // away.
    EXPECT_EQ(files_in_folder(path_from_bytes(folder)), QStringList{path_from_bytes("latin1_\xe4.tif")});
    // errno is cleared first, so the ENOENT check shows that path_status itself set it for the
    // missing name.
    errno = 0;
    EXPECT_FALSE(path_status(path_from_bytes(folder + "/nothing")));
    EXPECT_EQ(errno, ENOENT);
    // Empties the folder through the byte-path helper before QTemporaryDir removes it at the end
    // of the scope.
    test::empty_folder(folder);
}

} // namespace
} // namespace keenstack
