// SPDX-License-Identifier: MIT
// Writes sharpness versions of one scene as 16-bit TIFF files, for tests that start the real program
// and have no other way to make images:
//     write_test_stacks FOLDER [COUNT]
// The paths written go to standard output, one a line.
#include <cstdio>
#include <exception>

#include <QDir>
#include <QString>

#include "analysis/core/filters.h"
#include "synthetic.h"
#include "tiff_fixture.h"

int main(int argc, char** argv) {
    using namespace keenstack;
    const int count = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;
    if (argc < 2 || argc > 3 || count < 1 || count > 99) {
        std::fputs("usage: write_test_stacks FOLDER [COUNT 1..99]\n", stderr);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(".")) {
        std::fprintf(stderr, "write_test_stacks: cannot make %s\n", argv[1]);
        return 1;
    }
    // A landscape image, as cameras take them, so that the views show their usual proportions.
    const Plane scene = test::textured_scene(900, 600, 11);
    try {
        for (int i = 0; i < count; ++i) {
            const QString path =
                folder.filePath(QStringLiteral("stack_%1.tif").arg(i + 1, 2, 10, QChar('0')));
            test::write_plane_tiff(path, gaussian_filter(scene, 0.6 + 0.8 * i));
            std::printf("%s\n", QDir::toNativeSeparators(path).toLocal8Bit().constData());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "write_test_stacks: %s\n", error.what());
        return 1;
    }
    return 0;
}
