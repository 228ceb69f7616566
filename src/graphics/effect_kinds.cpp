// The per-frame pixel work of the heavy effect kinds and of the screen filters, in
// sixteen-pixel vector steps; the heaviest also have 32-pixel AVX2 forms. The blends are
// those of the multiply table: for every product x of two bytes, floor(x / 255) =
// (x + 1 + (x >> 8)) >> 8, so the vector forms give the table's bytes exactly.
#include <algorithm>
#include <cstring>

#include "graphics/effects.h"
#include "graphics/filters.h"
#include "graphics/frame_kernels.h"

#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
// With GCC on x86-64, outside thread-sanitizer builds, a marked function is compiled twice and the
// loader picks the AVX2 or the plain copy for the processor. Elsewhere the macro is empty and one
// copy is built.
#define CORVANE_FRAME_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define CORVANE_FRAME_KERNEL
#endif

namespace {

using U8x16 = uint8_t __attribute__((vector_size(16)));
using U16x16 = uint16_t __attribute__((vector_size(32)));
using U32x16 = uint32_t __attribute__((vector_size(64)));

#if defined(__clang__)
#define CORVANE_SHUFFLE2(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#define CORVANE_SHUFFLE1(a, ...) __builtin_shufflevector(a, a, __VA_ARGS__)
#else
#define CORVANE_SHUFFLE2(a, b, ...) __builtin_shuffle(a, b, U8x16{__VA_ARGS__})
#define CORVANE_SHUFFLE1(a, ...) __builtin_shuffle(a, U8x16{__VA_ARGS__})
#endif

inline U8x16 Load(const uint8_t* p) {
    U8x16 v;
    std::memcpy(&v, p, 16);
    return v;
}
inline void Store(uint8_t* p, U8x16 v) { std::memcpy(p, &v, 16); }
inline U16x16 Wide(U8x16 v) { return __builtin_convertvector(v, U16x16); }
inline U8x16 Narrow(U16x16 v) { return __builtin_convertvector(v, U8x16); }
// The 16-bit lanes are just wide enough: the largest product, 255 × 255 = 65025, gives 65025 + 1 +
// 254 = 65280, which does not wrap, and 65280 >> 8 = 255. Inputs must be single products, not sums
// of two.
inline U16x16 Div255(U16x16 x) { return (x + 1 + (x >> 8)) >> 8; }
inline bool Any(U8x16 v) {
    uint64_t lo, hi;
    std::memcpy(&lo, &v, 8);
    std::memcpy(&hi, reinterpret_cast<const char*>(&v) + 8, 8);
    return (lo | hi) != 0;
}

// Channel c (0 blue, 1 green, 2 red) of sixteen pixels held in 48 bytes.
inline void Split(const uint8_t* p, U8x16* b, U8x16* g, U8x16* r) {
    // The inner shuffle numbers x as 0..15 and y as 16..31; the outer one keeps those results and
    // takes the rest from z as 16..31. Pixel 11's blue, for example, is byte 33 of the 48, so
    // z[1], index 17. The zeros in the inner lists are fillers that the outer shuffle replaces.
    U8x16 x = Load(p), y = Load(p + 16), z = Load(p + 32);
    *b = CORVANE_SHUFFLE2(CORVANE_SHUFFLE2(x, y, 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 0, 0, 0, 0, 0), z, 0, 1, 2,
                          3, 4, 5, 6, 7, 8, 9, 10, 17, 20, 23, 26, 29);
    *g = CORVANE_SHUFFLE2(CORVANE_SHUFFLE2(x, y, 1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 0, 0, 0, 0, 0), z, 0, 1, 2,
                          3, 4, 5, 6, 7, 8, 9, 10, 18, 21, 24, 27, 30);
    *r = CORVANE_SHUFFLE2(CORVANE_SHUFFLE2(x, y, 2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 0, 0, 0, 0, 0, 0), z, 0, 1, 2,
                          3, 4, 5, 6, 7, 8, 9, 16, 19, 22, 25, 28, 31);
}

inline U8x16 Blue(const uint8_t* p) {
    U8x16 x = Load(p), y = Load(p + 16), z = Load(p + 32);
    return CORVANE_SHUFFLE2(CORVANE_SHUFFLE2(x, y, 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 0, 0, 0, 0, 0), z, 0, 1, 2,
                            3, 4, 5, 6, 7, 8, 9, 10, 17, 20, 23, 26, 29);
}

// The inverse of Split: the first shuffle lays out blue and green with a filler in the red places,
// and the second puts red there. Pixels 5 and 10 straddle the 16-byte stores, so the three index
// lists start at different channels.
inline void Join(uint8_t* p, U8x16 b, U8x16 g, U8x16 r) {
    Store(p, CORVANE_SHUFFLE2(CORVANE_SHUFFLE2(b, g, 0, 16, 0, 1, 17, 0, 2, 18, 0, 3, 19, 0, 4, 20, 0, 5), r, 0, 1,
                              16, 3, 4, 17, 6, 7, 18, 9, 10, 19, 12, 13, 20, 15));
    Store(p + 16, CORVANE_SHUFFLE2(CORVANE_SHUFFLE2(b, g, 21, 0, 6, 22, 0, 7, 23, 0, 8, 24, 0, 9, 25, 0, 10, 26), r,
                                   0, 21, 2, 3, 22, 5, 6, 23, 8, 9, 24, 11, 12, 25, 14, 15));
    Store(p + 32, CORVANE_SHUFFLE2(CORVANE_SHUFFLE2(b, g, 0, 11, 27, 0, 12, 28, 0, 13, 29, 0, 14, 30, 0, 15, 31, 0), r,
                                   26, 1, 2, 27, 4, 5, 28, 7, 8, 29, 10, 11, 30, 13, 14, 31));
}

// One weight per pixel spread over the pixel's three bytes.
inline void Spread(U8x16 w, U8x16 out[3]) {
    // Sixteen weights become 48. Weight 5 is split one byte to two between the first and second
    // vectors, weight 10 two to one between the second and third, matching where those pixels fall
    // in memory.
    out[0] = CORVANE_SHUFFLE1(w, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    out[1] = CORVANE_SHUFFLE1(w, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    out[2] = CORVANE_SHUFFLE1(w, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
}

inline uint8_t MulByte(unsigned a, unsigned b) {
    unsigned x = a * b;
    return uint8_t((x + 1 + (x >> 8)) >> 8);
}

// The crossfade, the soft mask and the tint have 256-bit forms of their own
// (frame_kernels_avx2.cpp); these three are built for every processor only, so that they
// stay the tested fallback.
void CrossfadeBytes(uint8_t* w, const uint8_t* n, const uint8_t* o, size_t count, size_t offset, uint8_t a,
                    int parity) {
    // The weights add up to 255, so the two rounded-down products never sum past a byte. Both may
    // lose a fraction: with a = 128 and both pictures at 100 the result is 50 + 49 = 99.
    const uint8_t b = uint8_t(255 - a);
    // Byte j of a 16-byte step starting at `offset` is taken when offset + j has the parity.
    U8x16 take;
    // The step length is even, so one mask, worked out from the starting offset, holds for all the
    // steps of the loop.
    for (int j = 0; j < 16; ++j) take[j] = ((offset + size_t(j)) & 1) == size_t(parity) ? 0xFF : 0;
    const U16x16 av = U16x16{} + a, bv = U16x16{} + b;
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        U8x16 v = Narrow(Div255(Wide(Load(n + i)) * av) + Div255(Wide(Load(o + i)) * bv));
        Store(w + i, (v & take) | (Load(w + i) & ~take));
    }
    for (; i < count; ++i)
        if (((offset + i) & 1) == size_t(parity)) w[i] = uint8_t(MulByte(a, n[i]) + MulByte(b, o[i]));
}

CORVANE_FRAME_KERNEL
void MaskWipeRow(uint8_t* w, uint8_t* d, const uint8_t* n, int32_t count, int32_t t) {
    // The byte compare needs t as a byte. It merely selects blocks worth visiting; the decision
    // per pixel is made in `one` against the unclamped t.
    const U8x16 tv = U8x16{} + uint8_t(std::clamp(t, 0, 255));
    int32_t x = 0;
    auto one = [&](int32_t at) {
        // A taken pixel's work byte becomes 255, so for t below 255 it is not copied again in
        // later frames. Pixels whose mask was 255 from the start are not taken at those levels
        // either.
        if (w[at * 3] > t) return;
        w[at * 3] = 255;
        std::memcpy(d + at * 3, n + at * 3, 3);
    };
    for (; x + 16 <= count; x += 16) {
        if (!Any(Blue(w + x * 3) <= tv)) continue;
        for (int32_t j = 0; j < 16; ++j) one(x + j);
    }
    for (; x < count; ++x) one(x);
}

void SoftMaskRow(uint8_t* d, const uint8_t* n, const uint8_t* o, const uint8_t* m, uint8_t* done, int32_t count,
                 int32_t p) {
    int32_t x = 0;
    // p goes into unsigned 16-bit lanes, so it must not be negative here; the soft-mask loop
    // passes 1 to 511.
    const U16x16 pv = U16x16{} + uint16_t(p), full = U16x16{} + 255, zero = U16x16{};
    const U8x16 ones = U8x16{} + 1;
    for (; x + 16 <= count; x += 16) {
        // Finished pixels hold the new picture already; a finished run costs one load.
        U8x16 before = Load(done + x);
        // Lanes that are not yet 1 compare as 0xFF, so the block is skipped when all sixteen
        // pixels are done. A block with even one unfinished pixel is drawn whole, which rewrites
        // the finished ones with the same new bytes.
        if (!Any(before != ones)) continue;
        U16x16 mw = Wide(Blue(m + x * 3));
        // k = p - m, negative as 0 and 255 or more as 255.
        U16x16 k = pv > mw ? pv - mw : zero;
        k = k > full ? full : k;
        U8x16 k8 = Narrow(k);
        U8x16 finished = Narrow(k == full ? full : zero);
        U8x16 doneNow = before | (finished & 1);
        Store(done + x, doneNow);
        // With all weights 0 the display still holds the old picture in this block, so there is
        // nothing to write.
        if (!Any(k8)) continue;
        U8x16 kk[3];
        Spread(k8, kk);
        for (int c = 0; c < 3; ++c) {
            size_t at = size_t(x) * 3 + size_t(c) * 16;
            U16x16 kw = Wide(kk[c]);
            Store(d + at, Narrow(Div255(kw * Wide(Load(n + at))) + Div255((full - kw) * Wide(Load(o + at)))));
        }
    }
    for (; x < count; ++x) {
        // At p = 300 a mask byte of 20 gives 280, held at 255 and marked done; 100 gives weight
        // 200; 255 gives 45. A mask byte of 255 is done from p = 510 on.
        int32_t k = std::clamp(p - int32_t(m[x * 3]), 0, 255);
        if (k == 255) done[x] = 1;
        if (k == 0) continue;
        for (int c = 0; c < 3; ++c) d[x * 3 + c] = uint8_t(MulByte(unsigned(k), n[x * 3 + c]) + MulByte(255u - unsigned(k), o[x * 3 + c]));
    }
}

CORVANE_FRAME_KERNEL
void InvertBytes(uint8_t* p, size_t n) {
    size_t i = 0;
    // Flipping all bits of a byte v gives 255 - v, the same as the scalar tail.
    for (; i + 16 <= n; i += 16) Store(p + i, ~Load(p + i));
    for (; i < n; ++i) p[i] = uint8_t(255 - p[i]);
}

void TintPixels(uint8_t* row, int32_t pixels, uint8_t red, uint8_t green, uint8_t blue, bool before, bool after) {
    U8x16 flipIn, flipOut;
    // XOR with 0xFF is the negative and XOR with 0 changes nothing, so the loop needs no branch
    // for either setting.
    std::memset(&flipIn, before ? 0xFF : 0, sizeof flipIn);
    std::memset(&flipOut, after ? 0xFF : 0, sizeof flipOut);
    const U16x16 rv = U16x16{} + red, gv = U16x16{} + green, bv = U16x16{} + blue;
    int32_t x = 0;
    for (; x + 16 <= pixels; x += 16) {
        U8x16 b, g, r;
        uint8_t* p = row + size_t(x) * 3;
        Split(p, &b, &g, &r);
        b ^= flipIn;
        g ^= flipIn;
        r ^= flipIn;
        // (b + g + r) / 3 for sums up to 765: sum × 21846 >> 16 is exact there.
        U32x16 sum = __builtin_convertvector(Wide(b) + Wide(g) + Wide(r), U32x16);
        U16x16 a = __builtin_convertvector((sum * 21846u) >> 16, U16x16);
        Join(p, Narrow(Div255(a * bv)) ^ flipOut, Narrow(Div255(a * gv)) ^ flipOut, Narrow(Div255(a * rv)) ^ flipOut);
    }
    for (; x < pixels; ++x) {
        uint8_t* p = row + size_t(x) * 3;
        uint8_t in = before ? 0xFF : 0, out = after ? 0xFF : 0;
        // The pixel 30, 60, 90 averages to 60; a tint byte of 255 then gives 60 and one of 128
        // gives 30.
        unsigned a = (unsigned(p[0] ^ in) + (p[1] ^ in) + (p[2] ^ in)) / 3;
        p[0] = MulByte(a, blue) ^ out;
        p[1] = MulByte(a, green) ^ out;
        p[2] = MulByte(a, red) ^ out;
    }
}

void CrossfadeSpan(Surface& work, const Surface& next, const Surface& old, size_t offset, size_t count, uint8_t a,
                   int parity) {
    uint8_t* w = work.pixels.data() + offset;
    const uint8_t *n = next.pixels.data() + offset, *o = old.pixels.data() + offset;
    // The AVX2 form returns how many bytes it has finished, and the plain form does the rest.
    // `offset + i` must go along with the moved pointers, or the remainder could use the wrong
    // parity.
    size_t i = frameKernels.avx2 ? CrossfadeBytesAvx2(w, n, o, count, offset, a, parity) : 0;
    CrossfadeBytes(w + i, n + i, o + i, count - i, offset + i, a, parity);
}

}  // namespace

void CrossfadeFrame(Surface& work, const Surface& next, const Surface& old, const ClipRect& r, int32_t a,
                    int parity) {
    const uint8_t level = uint8_t(std::clamp(a, 0, 255));
    const bool whole = r.left == 0 && r.top == 0 && r.right == work.width - 1 && r.bottom == work.height - 1;
    // A full-screen rect is one run over the whole buffer, row padding included, so all three
    // surfaces must share one layout.
    if (whole) {
        CrossfadeSpan(work, next, old, 0, work.pixels.size(), level, parity);
        return;
    }
    for (int32_t y = r.top; y <= r.bottom; ++y) {
        // Parity counts from the start of the buffer, not from the row's left edge, so a partial
        // rect picks the same bytes as the full-screen run would.
        size_t offset = size_t(RowAt(work, y) - work.pixels.data()) + size_t(r.left) * 3;
        CrossfadeSpan(work, next, old, offset, size_t(r.right - r.left + 1) * 3, level, parity);
    }
}

void MaskWipeFrame(Surface& work, Surface& display, const Surface& next, const ClipRect& r, int32_t t) {
    for (int32_t y = r.top; y <= r.bottom; ++y)
        MaskWipeRow(RowAt(work, y) + size_t(r.left) * 3, RowAt(display, y) + size_t(r.left) * 3,
                    RowAt(next, y) + size_t(r.left) * 3, r.right - r.left + 1, t);
}

void SoftMaskFrame(Surface& display, const Surface& next, const Surface& old, const Surface& mask, uint8_t* done,
                   const ClipRect& r, int32_t p) {
    const size_t w = size_t(display.width);
    const size_t left = size_t(r.left) * 3;
    const int32_t count = r.right - r.left + 1;
    for (int32_t y = r.top; y <= r.bottom; ++y) {
        uint8_t* d = RowAt(display, y) + left;
        const uint8_t *n = RowAt(next, y) + left, *o = RowAt(old, y) + left, *m = RowAt(mask, y) + left;
        // The marks are indexed by y from the top with no row padding, unlike the pixel rows,
        // which go through RowAt. The rect must lie inside the screen, since nothing is clipped
        // here.
        uint8_t* marks = done + size_t(y) * w + size_t(r.left);
        int32_t x = frameKernels.avx2 ? SoftMaskPixelsAvx2(d, n, o, m, marks, count, p) : 0;
        size_t at = size_t(x) * 3;
        SoftMaskRow(d + at, n + at, o + at, m + at, marks + x, count - x, p);
    }
}

void FilterRow(uint8_t* row, int32_t pixels, const FilterState& f) {
    size_t n = size_t(pixels) * 3;
    // The tint carries the negative in the same pass, before or after it.
    if (f.monoOn) {
        const uint8_t red = uint8_t(f.monoRed), green = uint8_t(f.monoGreen), blue = uint8_t(f.monoBlue);
        // The order matters with a tint: white under a tint byte of 128 becomes 0 when inverted
        // first, but 127 when inverted afterwards.
        const bool before = f.negaMode == 1, after = f.negaMode == 2;
        int32_t x = frameKernels.avx2 ? TintPixelsAvx2(row, pixels, red, green, blue, before, after) : 0;
        TintPixels(row + size_t(x) * 3, pixels - x, red, green, blue, before, after);
        return;
    }
    // Without a tint both modes come to the same plain inversion.
    if (f.negaMode == 1 || f.negaMode == 2) InvertBytes(row, n);
}
