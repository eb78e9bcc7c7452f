// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writing a run's output file (JSON, CSV, HTML) without harming what the name already stands for.
namespace keenstack {

// Every reason returned is the user's message in the current language, naming the target.

/// The message for a write of `target` that failed with the system's error number `error`.
QString write_failure(const QString& target, int error);

/// Why `target` may not take the output of a run that read `inputs`: it is a regular file that is
/// one of them under any name (a link, another path). Absent when it may.
std::optional<QString> output_clash(const QString& target, const QStringList& inputs);

/// Why `target` cannot be written, told before the work that makes its bytes: it clashes with an
/// input, or its folder does not take a new file. Absent when it can.
std::optional<QString> output_problem(const QString& target, const QStringList& inputs);

/// Writes `bytes` to `target` and returns why it failed, absent on success. A regular file, or a
/// new one, is written through a temporary file beside it that replaces it only when complete
/// (through a link, its target is replaced), so a failure leaves it as it was. A device or a
/// FIFO is written straight, and /dev/stdout, /dev/stderr and /dev/fd/N through the process's own
/// descriptor. A target that is one of `inputs` is refused.
std::optional<QString> write_output(const QString& target, const QByteArray& bytes,
                                    const QStringList& inputs);

namespace detail {

/// What the writer calls to write bytes, as write(2).
using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t bytes);

/// write_output through `write`, so that a test can let the disk fill up halfway.
std::optional<QString> write_output(const QString& target, const QByteArray& bytes, const QStringList& inputs,
                                    WriteCall write);

} // namespace detail

} // namespace keenstack
