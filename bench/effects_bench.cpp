// One frame of the pixel-heavy effect kinds at 800 × 600 (crossfade, mask wipe, soft
// mask) and one filtered composition pass over the whole screen.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/engine_state.h"
#include "graphics/composition.h"
#include "graphics/effects.h"
#include "graphics/filters.h"
#include "graphics/frame_kernels.h"

namespace {

// Times one frame at a time of three effects, and a filter pass, on surfaces of random bytes. The
// effect benchmarks move their parameter on with each iteration, so the result averages over the
// whole course of the effect. Where a course leaves marks behind, they are reset with the timer
// paused. Fallback16 runs three of the benchmarks again with the AVX2 flag off.
constexpr int32_t kW = 800, kH = 600;
// The corners are inclusive: the last pixel is 799, 599.
const ClipRect kWhole{0, 0, kW - 1, kH - 1};

Surface Noise(uint32_t seed) {
    Surface s;
    MakeSurface(&s, kW, kH, 24);
    std::mt19937 random(seed);
    for (uint8_t& b : s.pixels) b = uint8_t(random());
    return s;
}

void BM_CrossfadeFrame(benchmark::State& state) {
    engine.screenWidth = kW;
    engine.screenHeight = kH;
    Surface work = Noise(1), next = Noise(2), old = Noise(3);
    int32_t a = 0;
    int parity = 0;
    for (auto _ : state) {
        parity ^= 1;
        CrossfadeFrame(work, next, old, kWhole, a, parity);
        // Wraps from 255 to 0. As 256 is even, a given value of a meets the same parity on each
        // round: even values get 1, odd ones 0.
        a = (a + 1) & 255;
        benchmark::DoNotOptimize(work.pixels.data());
    }
}
BENCHMARK(BM_CrossfadeFrame)->Unit(benchmark::kMicrosecond);

// The mask's blue bytes are spread over 0..255, so each threshold takes a slice.
void BM_MaskWipeFrame(benchmark::State& state) {
    Surface mask = Noise(4), display = Noise(5), next = Noise(6);
    Surface work = mask;
    int32_t t = 1;
    for (auto _ : state) {
        MaskWipeFrame(work, display, next, kWhole, t);
        // t runs from 1 to 254. The working mask is then restored from the untouched copy, outside
        // the measured time.
        if (++t == 255) {
            state.PauseTiming();
            work = mask;
            t = 1;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(display.pixels.data());
    }
}
BENCHMARK(BM_MaskWipeFrame)->Unit(benchmark::kMicrosecond);

void BM_SoftMaskFrame(benchmark::State& state) {
    Surface mask = Noise(7), display = Noise(8), next = Noise(9), old = Noise(10);
    std::vector<uint8_t> done(size_t(kW) * kH, 0);
    int32_t p = 1;
    for (auto _ : state) {
        SoftMaskFrame(display, next, old, mask, done.data(), kWhole, p);
        p += 4;
        // p takes 1, 5, 9 up to 509, which makes 128 frames. The per-pixel done bytes must be
        // cleared before the next course starts.
        if (p >= 512) {
            state.PauseTiming();
            std::fill(done.begin(), done.end(), 0);
            p = 1;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(display.pixels.data());
    }
}
BENCHMARK(BM_SoftMaskFrame)->Unit(benchmark::kMicrosecond);

// Negative before a tint: both filter passes over every pixel.
void BM_FilteredComposition(benchmark::State& state) {
    engine.screenWidth = kW;
    engine.screenHeight = kH;
    EnsureScreenSurfaces();
    // Filled after EnsureScreenSurfaces, so the noise is what gets filtered. Later iterations work
    // on the already filtered pixels.
    CompositionSurface() = Noise(11);
    filters.monoOn = true;
    filters.monoRed = 255;
    filters.monoGreen = 200;
    filters.monoBlue = 120;
    filters.negaMode = 1;
    for (auto _ : state) {
        ApplyScreenFilters(kWhole);
        benchmark::DoNotOptimize(CompositionSurface().pixels.data());
    }
    // The filters are global state and would otherwise stay on for whatever runs next.
    ResetFilters();
}
BENCHMARK(BM_FilteredComposition)->Unit(benchmark::kMicrosecond);

// The same frames on the 16-pixel kernel forms, which processors without AVX2 run.
void Fallback16(benchmark::State& state, void (*frames)(benchmark::State&)) {
    frameKernels.avx2 = false;
    frames(state);
    // Asks the processor again instead of assuming true, so a machine without AVX2 stays on the
    // fallback.
    frameKernels.avx2 = ProcessorHasAvx2();
}
BENCHMARK_CAPTURE(Fallback16, BM_CrossfadeFrame, BM_CrossfadeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Fallback16, BM_SoftMaskFrame, BM_SoftMaskFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Fallback16, BM_FilteredComposition, BM_FilteredComposition)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
