// Thirty-two pixels a step: each 128-bit lane holds sixteen whole pixels, so that the
// channel splits and the weight spreads are in-lane byte shuffles and nothing crosses
// lanes. Lane 0 takes bytes 0..47 of the step and lane 1 bytes 48..95, each over three
// registers ("chunks" 0..2 of 16 bytes). floor(x / 255) of a product of two bytes is
// (x × 0x8081) >> 23, which is the multiply table's byte for every such product.
#include "graphics/frame_kernels.h"

#include <algorithm>
#include <array>

FrameKernelChoice frameKernels{ProcessorHasAvx2()};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

bool ProcessorHasAvx2() {
    __builtin_cpu_init();   // may run before main, from a static initialiser
    return __builtin_cpu_supports("avx2");
}

#define CORVANE_AVX2 __attribute__((target("avx2")))

namespace {

using Pattern = std::array<uint8_t, 32>;

struct Pick {
    int pixel;     // within the lane, -1 for a zero byte
    int channel;   // 0 blue, 1 green, 2 red
};

// A byte shuffle of one chunk, alike in both lanes: byte i takes channel c of pixel q
// where pick(i) = {q, c}, or 0 where that byte is in another chunk.
template <typename PickOf>
constexpr Pattern Gather(int chunk, PickOf pick) {
    Pattern p{};
    for (int i = 0; i < 32; ++i) {
        Pick at = pick(i % 16);
        int byte = 3 * at.pixel + at.channel - 16 * chunk;
        p[size_t(i)] = at.pixel >= 0 && byte >= 0 && byte < 16 ? uint8_t(byte) : 0x80;
    }
    return p;
}

constexpr Pattern BlueOf(int chunk) {
    return Gather(chunk, [](int i) { return Pick{i, 0}; });
}
// Blue and green of pixel `first` + i / 2, as byte pairs for a pairwise add.
constexpr Pattern BlueGreenOf(int chunk, int first) {
    return Gather(chunk, [first](int i) { return Pick{first + i / 2, i % 2}; });
}
// Red of pixel `first` + i / 2 as 16-bit lanes.
constexpr Pattern RedOf(int chunk, int first) {
    return Gather(chunk, [first](int i) { return Pick{i % 2 ? -1 : first + i / 2, 2}; });
}
// From one byte per pixel to the three bytes of each pixel in the chunk.
constexpr Pattern SpreadTo(int chunk) {
    Pattern p{};
    for (int i = 0; i < 32; ++i) p[size_t(i)] = uint8_t((16 * chunk + i % 16) / 3);
    return p;
}

constexpr Pattern kBlue[3] = {BlueOf(0), BlueOf(1), BlueOf(2)};
constexpr Pattern kSpread[3] = {SpreadTo(0), SpreadTo(1), SpreadTo(2)};
// Pixels 0..7 of a lane lie in chunks 0 and 1, pixels 8..15 in chunks 1 and 2.
constexpr Pattern kBlueGreen[2][2] = {{BlueGreenOf(0, 0), BlueGreenOf(1, 0)}, {BlueGreenOf(1, 8), BlueGreenOf(2, 8)}};
constexpr Pattern kRed[2][2] = {{RedOf(0, 0), RedOf(1, 0)}, {RedOf(1, 8), RedOf(2, 8)}};

CORVANE_AVX2 inline __m256i Load(const Pattern& p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.data()));
}
CORVANE_AVX2 inline __m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
CORVANE_AVX2 inline void Store32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

CORVANE_AVX2 inline __m256i LoadChunk(const uint8_t* step, int chunk) {
    __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step + 16 * chunk));
    __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step + 48 + 16 * chunk));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}
CORVANE_AVX2 inline void StoreChunk(uint8_t* step, int chunk, __m256i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(step + 16 * chunk), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(step + 48 + 16 * chunk), _mm256_extracti128_si256(v, 1));
}

CORVANE_AVX2 inline __m256i Div255(__m256i x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(int16_t(0x8081))), 7);
}
CORVANE_AVX2 inline __m256i Low16(__m256i v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
CORVANE_AVX2 inline __m256i High16(__m256i v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }

// T(k, n) + T(255 − k, o) for every byte.
CORVANE_AVX2 inline __m256i Mix(__m256i k, __m256i n, __m256i o) {
    __m256i ki = _mm256_xor_si256(k, _mm256_set1_epi8(char(0xFF)));
    __m256i lo = _mm256_add_epi16(Div255(_mm256_mullo_epi16(Low16(k), Low16(n))),
                                  Div255(_mm256_mullo_epi16(Low16(ki), Low16(o))));
    __m256i hi = _mm256_add_epi16(Div255(_mm256_mullo_epi16(High16(k), High16(n))),
                                  Div255(_mm256_mullo_epi16(High16(ki), High16(o))));
    return _mm256_packus_epi16(lo, hi);
}

CORVANE_AVX2 inline __m256i Shuffle(__m256i v, const Pattern& p) { return _mm256_shuffle_epi8(v, Load(p)); }

// b + g + r of eight pixels of each lane, `half` 0 for pixels 0..7 and 1 for 8..15.
CORVANE_AVX2 inline __m256i ChannelSum(const __m256i v[3], int half) {
    __m256i a = v[half], b = v[half + 1];
    __m256i blueGreen = _mm256_or_si256(Shuffle(a, kBlueGreen[half][0]), Shuffle(b, kBlueGreen[half][1]));
    __m256i red = _mm256_or_si256(Shuffle(a, kRed[half][0]), Shuffle(b, kRed[half][1]));
    return _mm256_add_epi16(_mm256_maddubs_epi16(blueGreen, _mm256_set1_epi8(1)), red);
}

}  // namespace

CORVANE_AVX2
int32_t SoftMaskPixelsAvx2(uint8_t* d, const uint8_t* n, const uint8_t* o, const uint8_t* m, uint8_t* done,
                           int32_t count, int32_t p) {
    // clamp(p − m, 0, 255) in two saturating steps: p ⊖ m up to p = 255, then 255 ⊖ (m ⊖ (p − 255)).
    const __m256i below = _mm256_set1_epi8(char(std::clamp(p, 0, 255)));
    const __m256i above = _mm256_set1_epi8(char(std::clamp(p - 255, 0, 255)));
    const __m256i ones = _mm256_set1_epi8(1), full = _mm256_set1_epi8(char(0xFF));
    int32_t x = 0;
    for (; x + 32 <= count; x += 32) {
        const size_t at = size_t(x) * 3;
        // Finished pixels hold the new picture already; a finished run costs one load.
        __m256i before = Load32(done + x);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(before, ones)) == -1) continue;
        __m256i blue = _mm256_or_si256(_mm256_or_si256(Shuffle(LoadChunk(m + at, 0), kBlue[0]),
                                                       Shuffle(LoadChunk(m + at, 1), kBlue[1])),
                                       Shuffle(LoadChunk(m + at, 2), kBlue[2]));
        __m256i k = _mm256_subs_epu8(below, _mm256_subs_epu8(blue, above));
        Store32(done + x, _mm256_or_si256(before, _mm256_and_si256(_mm256_cmpeq_epi8(k, full), ones)));
        if (_mm256_testz_si256(k, k)) continue;
        for (int c = 0; c < 3; ++c)
            StoreChunk(d + at, c, Mix(Shuffle(k, kSpread[c]), LoadChunk(n + at, c), LoadChunk(o + at, c)));
    }
    return x;
}

CORVANE_AVX2
size_t CrossfadeBytesAvx2(uint8_t* w, const uint8_t* n, const uint8_t* o, size_t count, size_t offset, uint8_t a,
                          int parity) {
    // Only every other byte is taken: the low bytes of the 16-bit lanes or the high ones.
    const bool high = (offset & 1) != size_t(parity);
    const __m128i shift = _mm_cvtsi32_si128(high ? 8 : 0);
    const __m256i low = _mm256_set1_epi16(0xFF), keep = _mm256_set1_epi16(high ? 0xFF : int16_t(0xFF00));
    const __m256i av = _mm256_set1_epi16(a), bv = _mm256_set1_epi16(int16_t(255 - a));
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        __m256i nv = _mm256_and_si256(_mm256_srl_epi16(Load32(n + i), shift), low);
        __m256i ov = _mm256_and_si256(_mm256_srl_epi16(Load32(o + i), shift), low);
        __m256i v = _mm256_add_epi16(Div255(_mm256_mullo_epi16(nv, av)), Div255(_mm256_mullo_epi16(ov, bv)));
        Store32(w + i, _mm256_or_si256(_mm256_sll_epi16(v, shift), _mm256_and_si256(Load32(w + i), keep)));
    }
    return i;
}

CORVANE_AVX2
int32_t TintPixelsAvx2(uint8_t* row, int32_t pixels, uint8_t red, uint8_t green, uint8_t blue, bool before,
                       bool after) {
    const __m256i flipIn = _mm256_set1_epi8(before ? char(0xFF) : 0);
    const __m256i flipOut = _mm256_set1_epi8(after ? char(0xFF) : 0);
    // (b + g + r) / 3 for sums up to 765 is the high half of sum × 21846.
    const __m256i third = _mm256_set1_epi16(21846);
    // The tint colour of every byte of a chunk as 16-bit lanes, low and high half.
    const uint8_t colour[3] = {blue, green, red};
    __m256i tint[3][2];
    for (int c = 0; c < 3; ++c)
        for (int h = 0; h < 2; ++h) {
            alignas(32) int16_t lanes[16];
            for (int i = 0; i < 16; ++i) lanes[i] = colour[(16 * c + 8 * h + i % 8) % 3];
            tint[c][h] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
        }
    int32_t x = 0;
    for (; x + 32 <= pixels; x += 32) {
        uint8_t* step = row + size_t(x) * 3;
        __m256i v[3];
        for (int c = 0; c < 3; ++c) v[c] = _mm256_xor_si256(LoadChunk(step, c), flipIn);
        __m256i a = _mm256_packus_epi16(_mm256_mulhi_epu16(ChannelSum(v, 0), third),
                                        _mm256_mulhi_epu16(ChannelSum(v, 1), third));
        for (int c = 0; c < 3; ++c) {
            __m256i w = Shuffle(a, kSpread[c]);
            __m256i lo = Div255(_mm256_mullo_epi16(Low16(w), tint[c][0]));
            __m256i hi = Div255(_mm256_mullo_epi16(High16(w), tint[c][1]));
            StoreChunk(step, c, _mm256_xor_si256(_mm256_packus_epi16(lo, hi), flipOut));
        }
    }
    return x;
}

#else

bool ProcessorHasAvx2() { return false; }

int32_t SoftMaskPixelsAvx2(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int32_t, int32_t) {
    return 0;
}

size_t CrossfadeBytesAvx2(uint8_t*, const uint8_t*, const uint8_t*, size_t, size_t, uint8_t, int) { return 0; }

int32_t TintPixelsAvx2(uint8_t*, int32_t, uint8_t, uint8_t, uint8_t, bool, bool) { return 0; }

#endif
