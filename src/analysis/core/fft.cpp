// SPDX-License-Identifier: MIT
#include "analysis/core/fft.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <stdexcept>
#include <tuple>

#include <fftw3.h>

namespace keenstack {

namespace {

// FFTW's planner is not thread-safe, while executing a finished plan on new arrays is. The cache
// is the engine's one piece of shared state: an old run may still be measuring while a new one
// starts. FFTW_ESTIMATE keeps the plans, and so the results, the same from run to run.
class PlanCache {
public:
    fftw_plan get(int rows, int cols, int sign) {
        const std::lock_guard lock(mutex_);
        const auto key = std::make_tuple(rows, cols, sign);
        if (auto it = plans_.find(key); it != plans_.end()) {
            return it->second;
        }
        const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
        auto* in = fftw_alloc_complex(count);
        auto* out = fftw_alloc_complex(count);
        fftw_plan plan = nullptr;
        if (in != nullptr && out != nullptr) {
            plan = fftw_plan_dft_2d(rows, cols, in, out, sign, FFTW_ESTIMATE);
        }
        fftw_free(in);
        fftw_free(out);
        if (plan == nullptr) {
            throw std::bad_alloc();
        }
        plans_.emplace(key, plan);
        return plan;
    }

private:
    std::mutex mutex_;
    std::map<std::tuple<int, int, int>, fftw_plan> plans_;
};

PlanCache& plan_cache() {
    static PlanCache cache;
    return cache;
}

struct FftwFree {
    void operator()(fftw_complex* p) const noexcept { fftw_free(p); }
};
using Buffer = std::unique_ptr<fftw_complex, FftwFree>;

Buffer allocate(std::size_t count) {
    Buffer buffer(fftw_alloc_complex(count));
    if (!buffer) {
        throw std::bad_alloc();
    }
    return buffer;
}

// Runs one transform on SIMD-aligned buffers, the alignment the plan was made for.
ComplexGrid transform(const Buffer& in, int rows, int cols, int sign) {
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    Buffer out = allocate(count);
    fftw_execute_dft(plan_cache().get(rows, cols, sign), in.get(), out.get());
    ComplexGrid result(count);
    std::memcpy(static_cast<void*>(result.data()), out.get(), count * sizeof(fftw_complex));
    return result;
}

void check_shape(std::size_t size, int rows, int cols) {
    if (rows <= 0 || cols <= 0 || size != static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)) {
        throw std::invalid_argument("grid size does not match its shape");
    }
}

} // namespace

ComplexGrid fft2(const std::vector<double>& real, int rows, int cols) {
    check_shape(real.size(), rows, cols);
    Buffer in = allocate(real.size());
    for (std::size_t i = 0; i < real.size(); ++i) {
        in.get()[i][0] = real[i];
        in.get()[i][1] = 0.0;
    }
    return transform(in, rows, cols, FFTW_FORWARD);
}

std::vector<double> ifft2_real(const ComplexGrid& spectrum, int rows, int cols) {
    check_shape(spectrum.size(), rows, cols);
    Buffer in = allocate(spectrum.size());
    std::memcpy(in.get(), static_cast<const void*>(spectrum.data()), spectrum.size() * sizeof(fftw_complex));
    const ComplexGrid full = transform(in, rows, cols, FFTW_BACKWARD);
    const double scale = 1.0 / static_cast<double>(spectrum.size());
    std::vector<double> real(full.size());
    for (std::size_t i = 0; i < full.size(); ++i) {
        real[i] = full[i].real() * scale;
    }
    return real;
}

std::vector<double> hann_window(int n) {
    if (n <= 0) {
        return {};
    }
    if (n == 1) {
        return {1.0};
    }
    std::vector<double> w(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        w[static_cast<std::size_t>(k)] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * k / (n - 1));
    }
    return w;
}

} // namespace keenstack
