// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

// Files whose paths are longer than one call of the system takes, made without the engine's help.
namespace keenstack::test {

/// A folder below `base` nested deep enough that its path is longer than `length` bytes, made one
/// step after another so that no call of the system sees the whole path. Its path, as bytes.
QByteArray make_deep_folder(const QByteArray& base, int length);

/// Moves the file at `from`, a short path, to `to`, which may be as long as make_deep_folder makes
/// them. Throws std::runtime_error.
void move_to(const QByteArray& from, const QByteArray& to);

/// Removes everything inside the folder `base`, however deep: a temporary folder cannot remove a
/// tree whose paths the system does not take in one call.
void empty_folder(const QByteArray& base);

} // namespace keenstack::test
