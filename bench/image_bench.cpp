// Loading an 800 × 600 picture of each kind from memory, as LoadImage does after reading
// the file: BMP (24 and 8 bits, RLE8), PNG, and JPEG and GIF when ImageMagick can make them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "graphics/bmp.h"
#include "platform/files.h"
#include "platform/gif_decoder.h"
#include "platform/jpeg_decoder.h"
#include "platform/png_decoder.h"
#include "platform/png_file.h"
#include "support/scenario.h"

namespace {

// Times the in-memory decoders on 800 × 600 pictures. The first benchmark to call F() builds all
// the encoded pictures before its timed loop starts, and later ones share them. The BMP cases run
// through Bmp, the others through Decoded, which also passes kLimits. Both create a fresh output
// object in each iteration, so setting it up and releasing it count in the time.
constexpr int kWidth = 800, kHeight = 600;
constexpr PictureLimits kLimits{16384, int64_t(1) << 26};

// Soft gradients with some detail, like a background painting.
Surface Painting() {
    Surface s;
    MakeSurface(&s, kWidth, kHeight, 24);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = RowAt(s, y) + x * 3;
            // Each channel fits in a byte: at most 199 + 7 = 206 here, 199 for y / 3 and (799 +
            // 599) / 6 = 233 for the last. The low three bits of x * y supply the detail.
            p[0] = uint8_t(x / 4 + ((x * y) & 7));
            p[1] = uint8_t(y / 3);
            p[2] = uint8_t((x + y) / 6);
        }
    return s;
}

// Flat areas, as an 8-bit picture with runs compresses them.
std::vector<uint8_t> Rle8() {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; x += 200) {
            // A run is a count byte, then a colour index. Four runs of 200 fill the row exactly;
            // one run could not, since a count stops at 255.
            pixels.push_back(200);
            pixels.push_back(uint8_t((x / 200 + y / 50) & 255));
        }
        // The pair 0, 0 ends a row and 0, 1 ends the bitmap, which makes 600 * 10 + 2 = 6002
        // bytes.
        pixels.push_back(0);
        pixels.push_back(0);
    }
    pixels.push_back(0);
    pixels.push_back(1);
    std::vector<uint8_t> file = {'B', 'M'};
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) file.push_back(uint8_t(v >> (8 * i)));
    };
    // The pixels start after both headers and 256 four-byte palette entries: 14 + 40 + 1024 =
    // 1078.
    uint32_t offset = 14 + 40 + 256 * 4;
    put(offset + uint32_t(pixels.size()), 4);
    put(0, 4);
    put(offset, 4);
    put(40, 4);
    put(kWidth, 4);
    put(kHeight, 4);
    put(1, 2);
    put(8, 2);
    // Compression 1 marks the data as RLE8.
    put(1, 4);
    put(uint32_t(pixels.size()), 4);
    put(0, 4);
    put(0, 4);
    put(0, 4);
    put(0, 4);
    for (int i = 0; i < 256; ++i) put(uint32_t(i * 0x010101), 4);
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

struct Files {
    GameDir dir;
    std::vector<uint8_t> bmp24, bmp8, rle8, png, jpeg, gif;
    Files() {
        Surface s = Painting();
        bmp24 = EncodeBmp(s);
        Surface indexed;
        MakeSurface(&indexed, kWidth, kHeight, 8);
        for (size_t i = 0; i < indexed.pixels.size(); ++i) indexed.pixels[i] = uint8_t(i / 97);
        bmp8 = EncodeBmp(indexed);
        rle8 = Rle8();
        FrameView frame{s.width, s.height, Stride(s), s.pixels.data()};
        WritePng24(dir.File("p.png"), frame);
        ReadWholeFile(dir.File("p.png"), &png);
        // The convert runs below read this file, so it has to be written first.
        dir.WriteBytes("p.bmp", std::string(bmp24.begin(), bmp24.end()));
        for (const char* name : {"p.jpg", "p.gif"})
            RunProgram({"/usr/bin/env", "convert", dir.File("p.bmp"), dir.File(name)});
        ReadWholeFile(dir.File("p.jpg"), &jpeg);
        ReadWholeFile(dir.File("p.gif"), &gif);
    }
};
Files& F() {
    static Files f;
    return f;
}

void Bmp(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    for (auto _ : state) {
        Surface s;
        benchmark::DoNotOptimize(DecodeBmp(bytes.data(), bytes.size(), &s));
    }
    // Items are pixels, so their rate compares across formats. Bytes are the encoded size, just
    // 1078 + 6002 = 7080 for RLE8.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
void BM_Bmp24(benchmark::State& state) { Bmp(state, F().bmp24); }
void BM_Bmp8(benchmark::State& state) { Bmp(state, F().bmp8); }
void BM_BmpRle8(benchmark::State& state) { Bmp(state, F().rle8); }

void Decoded(benchmark::State& state, const std::vector<uint8_t>& bytes,
             bool (*decode)(const uint8_t*, size_t, const PictureLimits&, DecodedPicture*)) {
    // An empty vector stands for a picture that could not be made; its benchmark reports an error
    // and the others still run.
    if (bytes.empty()) {
        state.SkipWithError("no fixture (ImageMagick missing)");
        return;
    }
    for (auto _ : state) {
        DecodedPicture p;
        benchmark::DoNotOptimize(decode(bytes.data(), bytes.size(), kLimits, &p));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
void BM_Png(benchmark::State& state) { Decoded(state, F().png, DecodePng); }
void BM_Jpeg(benchmark::State& state) { Decoded(state, F().jpeg, DecodeJpeg); }
void BM_Gif(benchmark::State& state) { Decoded(state, F().gif, DecodeGif); }

BENCHMARK(BM_Bmp24);
BENCHMARK(BM_Bmp8);
BENCHMARK(BM_BmpRle8);
BENCHMARK(BM_Png);
BENCHMARK(BM_Jpeg);
BENCHMARK(BM_Gif);

}  // namespace

BENCHMARK_MAIN();
