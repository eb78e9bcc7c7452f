// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <QString>

// What the fuzz targets share: turning the fuzzer's bytes into files and reporting a finding.
namespace keenstack::fuzz {

using Bytes = std::span<const std::uint8_t>;

/// Writes `bytes` to the file `name` in a temporary folder of this process (removed at exit) and
/// returns its path. An existing file of that name is replaced.
QString write_file(const QString& name, Bytes bytes);

/// Removes a file written by write_file, so that a shorter input leaves no file from a longer one.
void remove_file(const QString& name);

/// Prints what went wrong and aborts; libFuzzer keeps the input that led here.
[[noreturn]] void finding(const QString& what);

/// Stands between the files of one fuzz_run input; seeds are built with it, and mutations that
/// break it simply give fewer files.
inline constexpr std::string_view FILE_SEPARATOR = "\n--keenstack-next-file--\n";

/// The files of one fuzz_run input: the pieces between separators, at most `max_files` of them
/// (the last piece keeps any further separators).
std::vector<Bytes> split_files(Bytes input, std::size_t max_files);

} // namespace keenstack::fuzz
