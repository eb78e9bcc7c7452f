// SPDX-License-Identifier: MIT
// Arbitrary bytes as a stacking log: read_median_quality_from never fails, and a value it finds is
// a plain non-negative number.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "analysis/as3.h"
#include "fuzz_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace keenstack;
    const QString path = fuzz::write_file(QStringLiteral("stack.as3"), {data, size});
    const std::optional<double> quality = read_median_quality_from(path);
    if (quality && !(std::isfinite(*quality) && *quality >= 0.0)) {
        fuzz::finding(QStringLiteral("median quality %1").arg(*quality));
    }
    return 0;
}
