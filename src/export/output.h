// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writing a run's output file (JSON, CSV, HTML) without harming what the name already stands for.
namespace keenstack {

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

} // namespace keenstack
