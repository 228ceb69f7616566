// The blends at 800 × 600 against pixman's OVER on the same pixel count and against a
// plain memcpy of the same bytes. Prints megapixels per second and the ratios.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "engine/engine_state.h"
#include "graphics/blend.h"

namespace {

// Times three kinds of DrawCell and one DrawRotated onto a shared target, with pixman's
// compositing and a memcpy as yardsticks. F() builds the pictures once and sets the engine's
// screen size; PixmanSource builds its image once from the same pattern. Each benchmark reports
// pixels as items, RateReporter saves the resulting rates by benchmark name, and main looks them
// up by that name to print the table.
constexpr int kWidth = 800, kHeight = 600;

// A picture with smooth colours and a mask that runs through every value, like the
// soft edges of a standing picture.
Surface ColourAndMask(int w, int h) {
    Surface s;
    // Twice the picture's width: the left half holds colours, the right half the mask for the same
    // pixels.
    MakeSurface(&s, w * 2, h, 24);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = RowAt(s, y);
        for (int x = 0; x < w; ++x) {
            row[x * 3] = uint8_t(x);
            row[x * 3 + 1] = uint8_t(y);
            row[x * 3 + 2] = uint8_t(x + y);
            // The mask value fills all three bytes of its pixel. It steps by 7 along a row, and as
            // 7 and 256 share no factor, 256 neighbouring pixels take all 256 values. At x = 100,
            // y = 10 it is 730 & 255 = 218.
            std::memset(row + (w + x) * 3, uint8_t((x * 7 + y * 3) & 255), 3);
        }
    }
    return s;
}

Surface Noise(int w, int h, uint32_t seed) {
    Surface s;
    MakeSurface(&s, w, h, 24);
    std::mt19937 rng(seed);
    for (auto& b : s.pixels) b = uint8_t(rng());
    return s;
}

struct Fixture {
    // Shared by the draw benchmarks and not refilled between iterations, so each draw blends onto
    // the result of the one before.
    Surface target = Noise(kWidth, kHeight, 1);
    ImageObject alpha, leftUp, copy128, rotated;
    Fixture() {
        engine.screenWidth = kWidth;
        engine.screenHeight = kHeight;
        alpha.surface = ColourAndMask(kWidth, kHeight);
        alpha.transMode = TransMode::Alpha;
        // Noise alone would hardly ever repeat the corner colour. The loop below plants it in 100
        // pixels of each row, 60,000 of the 480,000.
        leftUp.surface = Noise(kWidth, kHeight, 2);
        // Every eighth pixel carries the corner colour.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; x += 8) std::memcpy(RowAt(leftUp.surface, y) + x * 3, RowAt(leftUp.surface, 0), 3);
        leftUp.transMode = TransMode::LeftUp;
        copy128.surface = Noise(kWidth, kHeight, 3);
        copy128.alpha = 128;
        rotated.surface = ColourAndMask(kWidth, kHeight);
        rotated.transMode = TransMode::Alpha;
    }
};
Fixture& F() {
    static Fixture f;
    return f;
}

constexpr int64_t kPixels = int64_t(kWidth) * kHeight;
// Pixels the rotated draw covers: the cell's area scaled by 0.9 × 0.9.
constexpr int64_t kRotatedPixels = kPixels * 81 / 100;

void BM_DrawCellAlpha(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) {
        DrawCell(f.alpha, f.target, nullptr, 0, 0);
        // Makes the compiler treat the pixels as read, so that it cannot drop the draw.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
void BM_DrawCellLeftUp(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) {
        DrawCell(f.leftUp, f.target, nullptr, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
void BM_DrawCellCopyAlpha128(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) {
        DrawCell(f.copy128, f.target, nullptr, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
void BM_DrawRotatedAlpha(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) {
        DrawRotated(f.rotated, f.target, kWidth / 2, kHeight / 2, 90, 90, 30, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRotatedPixels);
}

// pixman: OVER of a premultiplied a8r8g8b8 source carrying the same colours and alphas.
pixman_image_t* PixmanSource() {
    static pixman_image_t* image = [] {
        Surface s = ColourAndMask(kWidth, kHeight);
        // pixman uses this buffer in place and does not take ownership. Both the buffer and the
        // image are kept until the program ends, so the buffer must not be freed here.
        uint32_t* bits = static_cast<uint32_t*>(malloc(size_t(kPixels) * 4));
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* row = RowAt(s, y);
            for (int x = 0; x < kWidth; ++x) {
                // The mask runs opposite to alpha: mask 0 becomes 255, opaque, and mask 255
                // becomes 0, fully clear.
                uint32_t a = 255 - row[(kWidth + x) * 3];
                uint32_t b = T(row[x * 3], int(a)), g = T(row[x * 3 + 1], int(a)), r = T(row[x * 3 + 2], int(a));
                // pixman's a8r8g8b8 is a 32-bit value with alpha in the top byte, so shifts give
                // the right layout on any byte order.
                bits[y * kWidth + x] = a << 24 | r << 16 | g << 8 | b;
            }
        }
        return pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, bits, kWidth * 4);
    }();
    return image;
}

void PixmanOver(benchmark::State& state, pixman_format_code_t format, int bytesPerPixel) {
    pixman_image_t* src = PixmanSource();
    // pixman wants a stride that is a multiple of four bytes. 800 pixels of 3 bytes give 2400 as
    // they are; 801 would give 2403, rounded up to 2404.
    int stride = (kWidth * bytesPerPixel + 3) & ~3;
    std::vector<uint32_t> bits(size_t(stride) * kHeight / 4 + 1, 0x80808080u);
    pixman_image_t* dst = pixman_image_create_bits(format, kWidth, kHeight, bits.data(), stride);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    // This drops the image alone; the pixels belong to the vector. The source is shared between
    // runs and must not be released here.
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * kPixels);
}
void BM_PixmanOverX8r8g8b8(benchmark::State& state) { PixmanOver(state, PIXMAN_x8r8g8b8, 4); }
void BM_PixmanOverR8g8b8(benchmark::State& state) { PixmanOver(state, PIXMAN_r8g8b8, 3); }

void BM_Memcpy(benchmark::State& state) {
    Fixture& f = F();
    std::vector<uint8_t> copy(f.target.pixels.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), f.copy128.surface.pixels.data(), copy.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

// main finds the rates by these exact names. Arguments added to a registration would extend its
// name, and the lookup would then give 0.
BENCHMARK(BM_DrawCellAlpha);
BENCHMARK(BM_DrawCellLeftUp);
BENCHMARK(BM_DrawCellCopyAlpha128);
BENCHMARK(BM_DrawRotatedAlpha);
BENCHMARK(BM_PixmanOverX8r8g8b8);
BENCHMARK(BM_PixmanOverR8g8b8);
BENCHMARK(BM_Memcpy);

// Keeps each benchmark's rate so that the ratios can be printed after the run.
class RateReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;   // megapixels per second
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto it = run.counters.find("items_per_second");
            // Aggregates such as a mean over repetitions are passed over. Of several repetitions
            // under one name, the last one stays.
            if (it != run.counters.end() && run.run_type == Run::RT_Iteration)
                rates[run.benchmark_name()] = it->second.value / 1e6;
        }
        // The base class still has to print its usual lines.
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Gives 0 for a benchmark that did not run, for instance because of a filter. The table skips
    // such a blend and prints 0 for a ratio whose yardstick is missing.
    auto rate = [&](const char* name) {
        auto it = reporter.rates.find(name);
        return it == reporter.rates.end() ? 0.0 : it->second;
    };
    const double over32 = rate("BM_PixmanOverX8r8g8b8"), over24 = rate("BM_PixmanOverR8g8b8"),
                 copy = rate("BM_Memcpy");
    std::printf("\n%-26s %10s %14s %14s %10s\n", "blend", "Mpx/s", "/pixman x888", "/pixman 888", "/memcpy");
    for (const char* name : {"BM_DrawCellAlpha", "BM_DrawCellLeftUp", "BM_DrawCellCopyAlpha128", "BM_DrawRotatedAlpha"}) {
        double r = rate(name);
        if (r == 0.0) continue;
        // name + 3 skips the BM_ prefix. The ratios are rate over rate, so above 1 means faster
        // than the yardstick.
        std::printf("%-26s %10.1f %14.2f %14.2f %10.3f\n", name + 3, r, over32 > 0 ? r / over32 : 0.0,
                    over24 > 0 ? r / over24 : 0.0, copy > 0 ? r / copy : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
