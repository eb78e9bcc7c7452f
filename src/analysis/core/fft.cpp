// SPDX-License-Identifier: MIT
#include "analysis/core/fft.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

enum class Direction { forward, backward };

// More than the FFTW planner takes for any size the engine transforms.
constexpr std::size_t PLANNER_ROOM = std::size_t{4} << 20;

std::size_t count_of(int rows, int cols) {
    return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
}

// Per-thread scratch of FFTW's SIMD alignment, grown as needed and kept: fresh memory costs
// more in page faults than the transform itself.
template <typename T> class Scratch {
public:
    T* get(std::size_t count) {
        if (count > capacity_) {
            buffer_.reset(static_cast<T*>(fftw_malloc(count * sizeof(T))));
            if (!buffer_) {
                capacity_ = 0;
                throw std::bad_alloc();
            }
            capacity_ = count;
        }
        return buffer_.get();
    }

private:
    struct Free {
        void operator()(T* p) const noexcept { fftw_free(p); }
    };
    std::unique_ptr<T, Free> buffer_;
    std::size_t capacity_ = 0;
};

thread_local Scratch<double> real_scratch;
thread_local Scratch<fftw_complex> complex_scratch;

// FFTW's planner is not thread-safe, while executing a finished plan on new arrays of the same
// alignment is. The cache is the engine's one piece of shared state: an old run may still be
// measuring while a new one starts. FFTW_ESTIMATE keeps plans, and so results, the same from run
// to run.
class PlanCache {
public:
    fftw_plan get(int rows, int cols, Direction direction) {
        const std::lock_guard lock(mutex_);
        const auto key = std::make_tuple(rows, cols, direction);
        if (auto it = plans_.find(key); it != plans_.end()) {
            return it->second;
        }
        Scratch<double> real;
        Scratch<fftw_complex> half;
        double* r = real.get(count_of(rows, cols));
        fftw_complex* c = half.get(count_of(rows, half_columns(cols)));
        // FFTW ends the process when an allocation of its own fails while it plans: it plans only
        // where its few hundred kilobytes are there.
        if (void* room = std::malloc(PLANNER_ROOM); room != nullptr) {
            std::free(room);
        } else {
            throw std::bad_alloc();
        }
        fftw_plan plan = direction == Direction::forward
                             ? fftw_plan_dft_r2c_2d(rows, cols, r, c, FFTW_ESTIMATE)
                             : fftw_plan_dft_c2r_2d(rows, cols, c, r, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
        if (plan == nullptr) {
            throw std::bad_alloc();
        }
        plans_.emplace(key, plan);
        return plan;
    }

private:
    std::mutex mutex_;
    std::map<std::tuple<int, int, Direction>, fftw_plan> plans_;
};

// Never destroyed: a run may still be measuring while the program ends, and the plans stay
// reachable to the end instead of being lost with the map.
PlanCache& plan_cache() {
    static PlanCache& cache = *new PlanCache;
    return cache;
}

void check_shape(std::size_t size, int rows, int cols) {
    if (rows <= 0 || cols <= 0 || size != count_of(rows, cols)) {
        throw std::invalid_argument("grid size does not match its shape");
    }
}

} // namespace

ComplexGrid rfft2(const std::vector<double>& real, int rows, int cols) {
    check_shape(real.size(), rows, cols);
    const fftw_plan plan = plan_cache().get(rows, cols, Direction::forward);
    double* in = real_scratch.get(real.size());
    std::copy(real.begin(), real.end(), in);
    const std::size_t half = count_of(rows, half_columns(cols));
    fftw_complex* out = complex_scratch.get(half);
    fftw_execute_dft_r2c(plan, in, out);
    ComplexGrid result(half);
    std::memcpy(static_cast<void*>(result.data()), out, half * sizeof(fftw_complex));
    return result;
}

std::vector<double> irfft2(const ComplexGrid& half, int rows, int cols) {
    check_shape(half.size(), rows, half_columns(cols));
    const fftw_plan plan = plan_cache().get(rows, cols, Direction::backward);
    fftw_complex* in = complex_scratch.get(half.size());
    std::memcpy(static_cast<void*>(in), half.data(), half.size() * sizeof(fftw_complex));
    const std::size_t count = count_of(rows, cols);
    double* out = real_scratch.get(count);
    fftw_execute_dft_c2r(plan, in, out);
    const double scale = 1.0 / static_cast<double>(count);
    std::vector<double> real(count);
    for (std::size_t i = 0; i < count; ++i) {
        real[i] = out[i] * scale;
    }
    return real;
}

void prepare_transforms(int rows, int cols) {
    plan_cache().get(rows, cols, Direction::forward);
    plan_cache().get(rows, cols, Direction::backward);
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
