// SPDX-License-Identifier: MIT
#include "file_names.h"

#include <stdexcept>
#include <string>

#include <QList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keenstack::test {

namespace {

// The folder of `path`, opened step by step from the root or the current folder.
int open_folder(const QByteArray& path) {
    // Walks to the folder holding the last part of `path`, one openat per part, so no call sees
    // more than one name. The walk starts at the root for an absolute path and at the current
    // folder otherwise. For "/a/b/c" the parts are "", "a" and "b"; empty parts, from a leading or
    // doubled slash, are skipped.
    int folder = open(path.startsWith('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const QByteArray& part : path.left(path.lastIndexOf('/')).split('/')) {
        // Once an open has failed, `folder` stays negative and the remaining parts are skipped, so
        // the error is thrown after the loop.
        if (folder < 0 || part.isEmpty()) {
            continue;
        }
        const int next = openat(folder, part.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        close(folder);
        folder = next;
    }
    if (folder < 0) {
        throw std::runtime_error("cannot open the folder of " + path.left(200).toStdString());
    }
    return folder;
}

// Removes every entry below `folder`, depth first, leaving `folder` itself; the caller keeps
// ownership of `folder`.
void empty(int folder) {
    // closedir closes the descriptor fdopendir took, so the listing gets a duplicate and `folder`
    // stays open for the caller and for the openat calls below.
    DIR* listing = fdopendir(dup(folder));
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // O_NOFOLLOW makes a link to a folder fail here, so the link itself is unlinked below
        // instead of the tree it points to being emptied.
        const int inner = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner >= 0) {
            empty(inner);
            close(inner);
            // The inner folder is empty by now, which AT_REMOVEDIR needs.
            unlinkat(folder, name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(folder, name.c_str(), 0);
        }
    }
    closedir(listing);
}

} // namespace

void empty_folder(const QByteArray& base) {
    const int folder = open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        empty(folder);
        close(folder);
    }
}

// Each step adds 201 bytes, a slash and 200 'd's, until the path is longer than `length`. With a
// 10-byte base and a length of 4096, 21 steps give 4231 bytes. mkdirat fails if a step already
// exists, which ends the loop and throws.
QByteArray make_deep_folder(const QByteArray& base, int length) {
    const QByteArray step(200, 'd');
    QByteArray path = base;
    int folder = open(base.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (folder >= 0 && path.size() <= length) {
        if (mkdirat(folder, step.constData(), 0700) != 0) {
            break;
        }
        const int next = openat(folder, step.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        close(folder);
        folder = next;
        path += '/' + step;
    }
    if (folder < 0 || path.size() <= length) {
        throw std::runtime_error("cannot make a deep folder below " + base.toStdString());
    }
    close(folder);
    return path;
}

void move_to(const QByteArray& from, const QByteArray& to) {
    const int folder = open_folder(to);
    const QByteArray leaf = to.mid(to.lastIndexOf('/') + 1);
    // `from` is taken relative to the current folder, and the leaf of `to` relative to its opened
    // folder.
    const bool moved = renameat(AT_FDCWD, from.constData(), folder, leaf.constData()) == 0;
    close(folder);
    if (!moved) {
        throw std::runtime_error("cannot move " + from.toStdString());
    }
}

} // namespace keenstack::test
