// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

#include <QString>

namespace keenstack::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
/// The sanitizers reserve terabytes of address space: they cannot start under a limit of it.
inline constexpr bool SANITIZED = true;
#else
inline constexpr bool SANITIZED = false;
#endif

/// Runs `body` in a forked child whose address space may grow by `headroom` bytes at most, and
/// returns what it returned, or why the child ended otherwise.
QString in_child_with_headroom(std::uint64_t headroom, const std::function<QString()>& body);

/// Runs `body` in a forked child whose address space leaves room for `room` bytes more, counting
/// the blocks its allocator keeps free as room, as the engine counts them; returns what `body`
/// returned, or why the child ended otherwise.
QString in_child_with_room(std::uint64_t room, const std::function<QString()>& body);

/// Runs `body` in a forked child and returns what it returned, or why the child ended otherwise.
QString in_child(const std::function<QString()>& body);

/// What in_child_on_tmpfs returns where no file system can be mounted.
inline const QString NO_TMPFS = QStringLiteral("(no tmpfs can be mounted here)");

/// Runs `body` in a forked child that sees a tmpfs of `kilobytes` mounted on `folder`, in a mount
/// namespace of its own (as root, or as the root of a user namespace of its own). NO_TMPFS where
/// the system allows neither.
QString in_child_on_tmpfs(const QString& folder, int kilobytes, const std::function<QString()>& body);

} // namespace keenstack::test
