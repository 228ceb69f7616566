#include "graphics/blend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/engine_state.h"

// The blends are defined by the multiply table. The loops below compute the same bytes
// without it: floor(x / 255) = (x + 1 + (x >> 8)) >> 8 holds for every product of two
// bytes, so sixteen bytes go through one vector step and no pixel takes a branch.

// The vector helpers are internal and inlined, so their calling convention never matters.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace {

using U8x16 = uint8_t __attribute__((vector_size(16)));
using U16x16 = uint16_t __attribute__((vector_size(32)));

inline U16x16 Widen(const uint8_t* p) {
    U8x16 v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, U16x16);
}
inline void Narrow(uint8_t* p, U16x16 v) {
    U8x16 n = __builtin_convertvector(v, U8x16);
    std::memcpy(p, &n, sizeof n);
}
inline U16x16 Div255(U16x16 x) { return (x + 1 + (x >> 8)) >> 8; }
inline unsigned Mul(unsigned a, unsigned b) {
    unsigned x = a * b;
    return (x + 1 + (x >> 8)) >> 8;
}

// Row scratch: colour bytes of an 8-bit source, and one weight per byte.
std::vector<uint8_t> colourRow, weightRow;

uint8_t* Scratch(std::vector<uint8_t>& v, size_t n) {
    if (v.size() < n + 16) v.resize(n + 16);
    return v.data();
}

struct Source {
    const Surface* surface = nullptr;
    bool indexed = false;
    int32_t cellStart = 0;   // first column of the current cell
    int32_t cellFull = 0;    // width / cellCount
    int32_t cw = 0, h = 0;   // drawn size
};

// What every primitive checks first; false when the object cannot be drawn at all.
bool PrepareSource(ImageObject& object, const Surface& target, bool storeCell, Source* src) {
    const Surface& s = object.surface;
    if (!HasPicture(s) || !HasPicture(target) || target.bitsPerPixel != 24) return false;
    if (s.paletteCount != 0 && s.paletteCount != 256) return false;
    src->indexed = s.paletteCount == 256;
    if (src->indexed ? s.bitsPerPixel != 8 : s.bitsPerPixel != 24) return false;
    int32_t cells = std::max(object.cellCount, 1);
    int32_t cell = std::clamp(object.cell, 0, cells - 1);
    if (storeCell) object.cell = cell;
    src->surface = &s;
    src->cellFull = s.width / cells;
    src->cellStart = cell * src->cellFull;
    src->cw = CellWidth(object);
    src->h = s.height;
    return src->cw > 0;
}

// -1 stays "no alpha"; anything else is brought into 0..255.
int32_t EffectiveAlpha(int32_t alpha) { return alpha == -1 ? -1 : std::clamp(alpha, 0, 255); }

inline void ColourAt(const Source& src, int32_t column, int32_t row, uint8_t out[3]) {
    const uint8_t* p = RowAt(*src.surface, row);
    if (src.indexed) std::memcpy(out, &src.surface->palette[size_t(p[column]) * 4], 3);
    else std::memcpy(out, p + size_t(column) * 3, 3);
}

}  // namespace

namespace {

// Three bytes of weight for each of sixteen pixels, one weight byte per pixel in.
#if defined(__clang__)
#define CORVANE_SPREAD(v, ...) __builtin_shufflevector(v, v, __VA_ARGS__)
#else
#define CORVANE_SPREAD(v, ...) __builtin_shuffle(v, U8x16{__VA_ARGS__})
#endif
inline void Spread(const uint8_t* w, U8x16 out[3]) {
    U8x16 v;
    std::memcpy(&v, w, 16);
    out[0] = CORVANE_SPREAD(v, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    out[1] = CORVANE_SPREAD(v, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    out[2] = CORVANE_SPREAD(v, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
}
#undef CORVANE_SPREAD

inline U8x16 Load16(const uint8_t* p) {
    U8x16 v;
    std::memcpy(&v, p, 16);
    return v;
}

}  // namespace

namespace {

#if defined(__clang__)
#define CORVANE_PICK(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define CORVANE_PICK(a, b, ...) __builtin_shuffle(a, b, U8x16{__VA_ARGS__})
#endif

// Byte o of each of sixteen three-byte pixels held in v[0..2].
template <int o>
inline U8x16 Channel(const U8x16 v[3]) {
    if constexpr (o == 0) {
        U8x16 t = CORVANE_PICK(v[0], v[1], 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 0, 0, 0, 0, 0);
        return CORVANE_PICK(t, v[2], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 20, 23, 26, 29);
    } else if constexpr (o == 1) {
        U8x16 t = CORVANE_PICK(v[0], v[1], 1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 0, 0, 0, 0, 0);
        return CORVANE_PICK(t, v[2], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 18, 21, 24, 27, 30);
    } else {
        U8x16 t = CORVANE_PICK(v[0], v[1], 2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 0, 0, 0, 0, 0, 0);
        return CORVANE_PICK(t, v[2], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 19, 22, 25, 28, 31);
    }
}
#undef CORVANE_PICK

inline void Load48(const uint8_t* p, U8x16 v[3]) {
    for (int k = 0; k < 3; ++k) std::memcpy(&v[k], p + 16 * k, 16);
}

// Sixteen pixels: d = T(d, 255 − w) + T(s, w), one weight per pixel.
inline void BlendBlock(uint8_t* d, const uint8_t* s, U8x16 w) {
    U8x16 a[3];
    alignas(16) uint8_t bytes[16];
    std::memcpy(bytes, &w, 16);
    Spread(bytes, a);
    for (int k = 0; k < 3; ++k) {
        U16x16 av = __builtin_convertvector(a[k], U16x16);
        Narrow(d + 16 * k, Div255(Widen(d + 16 * k) * (255 - av)) + Div255(Widen(s + 16 * k) * av));
    }
}
inline void SelectBlock(uint8_t* d, const uint8_t* s, U8x16 w) {
    U8x16 a[3];
    alignas(16) uint8_t bytes[16];
    std::memcpy(bytes, &w, 16);
    Spread(bytes, a);
    for (int k = 0; k < 3; ++k) {
        U8x16 r = (Load16(d + 16 * k) & ~a[k]) | (Load16(s + 16 * k) & a[k]);
        std::memcpy(d + 16 * k, &r, 16);
    }
}
inline void AddBlock(uint8_t* d, const uint8_t* s, U8x16 m, uint16_t take) {
    U8x16 mv[3];
    alignas(16) uint8_t bytes[16];
    std::memcpy(bytes, &m, 16);
    Spread(bytes, mv);
    for (int k = 0; k < 3; ++k) {
        U16x16 r = Div255(Widen(d + 16 * k) * __builtin_convertvector(mv[k], U16x16)) +
                   Div255(Widen(s + 16 * k) * take);
        U16x16 over = (U16x16)(r > 255);
        Narrow(d + 16 * k, (r & ~over) | (over & 255));
    }
}

// Sixteen pixels: d = min(255, d + T(s, w)).
inline void AddWeightedBlock(uint8_t* d, const uint8_t* s, U8x16 w) {
    U8x16 a[3];
    alignas(16) uint8_t bytes[16];
    std::memcpy(bytes, &w, 16);
    Spread(bytes, a);
    for (int k = 0; k < 3; ++k) {
        U16x16 r = Widen(d + 16 * k) + Div255(Widen(s + 16 * k) * __builtin_convertvector(a[k], U16x16));
        U16x16 over = (U16x16)(r > 255);
        Narrow(d + 16 * k, (r & ~over) | (over & 255));
    }
}

inline U8x16 Weaken(U8x16 w, uint16_t alpha) {
    return __builtin_convertvector(Div255(__builtin_convertvector(w, U16x16) * alpha), U8x16);
}

}  // namespace

// The kernels are built twice where the compiler can, and the wider form is chosen at
// run time on processors that have it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define CORVANE_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define CORVANE_KERNEL
#endif

CORVANE_KERNEL
void BlendPixels(uint8_t* d, const uint8_t* s, const uint8_t* w, size_t pixels) {
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16, d += 48, s += 48) {
        U8x16 a[3];
        Spread(w + i, a);
        for (int k = 0; k < 3; ++k) {
            U16x16 av = __builtin_convertvector(a[k], U16x16);
            Narrow(d + 16 * k, Div255(Widen(d + 16 * k) * (255 - av)) + Div255(Widen(s + 16 * k) * av));
        }
    }
    for (; i < pixels; ++i, d += 3, s += 3)
        for (int k = 0; k < 3; ++k) d[k] = uint8_t(Mul(d[k], 255 - w[i]) + Mul(s[k], w[i]));
}

CORVANE_KERNEL
void BlendBytesConst(uint8_t* d, const uint8_t* s, uint8_t a, size_t n) {
    size_t i = 0;
    const uint16_t keep = uint16_t(255 - a), take = a;
    for (; i + 16 <= n; i += 16) {
        U16x16 dv = Widen(d + i), sv = Widen(s + i);
        Narrow(d + i, Div255(dv * keep) + Div255(sv * take));
    }
    for (; i < n; ++i) d[i] = uint8_t(Mul(d[i], keep) + Mul(s[i], take));
}

CORVANE_KERNEL
void SelectPixels(uint8_t* d, const uint8_t* s, const uint8_t* w, size_t pixels) {
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16, d += 48, s += 48) {
        U8x16 a[3];
        Spread(w + i, a);
        for (int k = 0; k < 3; ++k) {
            U8x16 r = (Load16(d + 16 * k) & ~a[k]) | (Load16(s + 16 * k) & a[k]);
            std::memcpy(d + 16 * k, &r, 16);
        }
    }
    for (; i < pixels; ++i, d += 3, s += 3)
        for (int k = 0; k < 3; ++k) d[k] = uint8_t((d[k] & ~w[i]) | (s[k] & w[i]));
}

CORVANE_KERNEL
void AddPixels(uint8_t* d, const uint8_t* s, const uint8_t* m, uint8_t a, size_t pixels) {
    size_t i = 0;
    const uint16_t take = a;
    for (; i + 16 <= pixels; i += 16, d += 48, s += 48) {
        U8x16 mv[3];
        Spread(m + i, mv);
        for (int k = 0; k < 3; ++k) {
            U16x16 r = Div255(Widen(d + 16 * k) * __builtin_convertvector(mv[k], U16x16)) +
                       Div255(Widen(s + 16 * k) * take);
            U16x16 over = (U16x16)(r > 255);
            Narrow(d + 16 * k, (r & ~over) | (over & 255));
        }
    }
    for (; i < pixels; ++i, d += 3, s += 3)
        for (int k = 0; k < 3; ++k) d[k] = uint8_t(std::min(255u, Mul(d[k], m[i]) + Mul(s[k], a)));
}

// d = min(255, d + T(s, w)), one weight per pixel: the additive rotated draw.
CORVANE_KERNEL
void AddWeightedPixels(uint8_t* d, const uint8_t* s, const uint8_t* w, size_t pixels) {
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16, d += 48, s += 48) {
        U8x16 v;
        std::memcpy(&v, w + i, 16);
        AddWeightedBlock(d, s, v);
    }
    for (; i < pixels; ++i, d += 3, s += 3)
        for (int k = 0; k < 3; ++k) d[k] = uint8_t(std::min(255u, d[k] + Mul(s[k], w[i])));
}

// Fused rows for 24-bit sources: the mask or key test, the weights and the blend in one
// pass over sixteen pixels at a time. alpha is -1 or 0..255.
CORVANE_KERNEL
void AlphaRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, size_t pixels, int alpha) {
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16, d += 48, s += 48, mask += 48) {
        U8x16 m[3];
        Load48(mask, m);
        U8x16 w = 255 - Channel<0>(m);
        if (alpha != -1) w = Weaken(w, uint16_t(alpha));
        BlendBlock(d, s, w);
    }
    for (; i < pixels; ++i, d += 3, s += 3, mask += 3) {
        unsigned w = 255u - mask[0];
        if (alpha != -1) w = Mul(w, unsigned(alpha));
        for (int k = 0; k < 3; ++k) d[k] = uint8_t(Mul(d[k], 255 - w) + Mul(s[k], w));
    }
}

CORVANE_KERNEL
void TextRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, size_t pixels, uint8_t take) {
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16, d += 48, s += 48, mask += 48) {
        U8x16 m[3];
        Load48(mask, m);
        AddBlock(d, s, Channel<0>(m), take);
    }
    for (; i < pixels; ++i, d += 3, s += 3, mask += 3)
        for (int k = 0; k < 3; ++k) d[k] = uint8_t(std::min(255u, Mul(d[k], mask[0]) + Mul(s[k], take)));
}

CORVANE_KERNEL
void KeyRow(uint8_t* d, const uint8_t* s, const uint8_t key[3], size_t pixels, int alpha) {
    U8x16 pattern[3];
    for (int j = 0; j < 48; ++j) pattern[j / 16][j % 16] = key[j % 3];
    const uint8_t on = alpha == -1 ? 255 : uint8_t(alpha);
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16, d += 48, s += 48) {
        U8x16 v[3], same[3];
        Load48(s, v);
        for (int k = 0; k < 3; ++k) same[k] = (U8x16)(v[k] == pattern[k]);
        U8x16 isKey = Channel<0>(same) & Channel<1>(same) & Channel<2>(same);
        U8x16 w = ~isKey & on;
        if (alpha == -1) SelectBlock(d, s, w);
        else BlendBlock(d, s, w);
    }
    for (; i < pixels; ++i, d += 3, s += 3) {
        if (s[0] == key[0] && s[1] == key[1] && s[2] == key[2]) continue;
        for (int k = 0; k < 3; ++k) d[k] = uint8_t(Mul(d[k], 255 - on) + Mul(s[k], on));
    }
}

// One row of a strip of a turned 24-bit Alpha picture: n samples from (u, v) on, by
// (du, dv), copied as colour bytes and mask bytes for the vector row kernel.
// Inside a run every position lies in [0, 2^30), so 32-bit lanes hold it exactly (they
// wrap where the 64-bit sums would not, to the same result), and a byte offset fits in
// 32 bits, since a picture holds at most 2^26 pixels. Four colour bytes are copied: the
// mask half follows every colour, and the fourth byte is overwritten by the next pixel
// or lands in the scratch's spare room. The lines of the next strip (ahead bytes away)
// are asked for early: met in this order they come too scattered for the processor to
// overlap the waits by itself.
CORVANE_KERNEL
void GatherStripRow(const uint8_t* top, ptrdiff_t maskOffset, ptrdiff_t stride, int64_t u, int64_t v, int64_t du,
                    int64_t dv, int64_t n, ptrdiff_t ahead, uint8_t* colours, uint8_t* masks) {
    using U32x8 = uint32_t __attribute__((vector_size(32)));
    const U32x8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
    U32x8 lu = lane * uint32_t(du) + uint32_t(u), lv = lane * uint32_t(dv) + uint32_t(v);
    const uint32_t stepU = uint32_t(du * 8), stepV = uint32_t(dv * 8), down = uint32_t(stride);
    const uint8_t* const maskTop = top + maskOffset;
    for (int64_t i = 0; i < n; i += 8, lu += stepU, lv += stepV, colours += 24, masks += 8) {
        const U32x8 offsets = (lu >> 16) * 3 - (lv >> 16) * down;
        int32_t o[8];
        std::memcpy(o, &offsets, sizeof o);
        for (int k = 0; k < 8; k += 4) {
            // Integer arithmetic: past the last sample the lanes hold no position.
            const uintptr_t later = uintptr_t(top) + uintptr_t(intptr_t(o[k])) + uintptr_t(ahead);
            __builtin_prefetch(reinterpret_cast<const void*>(later), 0, 2);
            __builtin_prefetch(reinterpret_cast<const void*>(later + uintptr_t(maskOffset)), 0, 2);
        }
        if (n - i >= 8) {
            for (int k = 0; k < 8; ++k) {
                std::memcpy(colours + k * 3, top + o[k], 4);
                masks[k] = maskTop[o[k]];
            }
        } else {
            for (int k = 0; k < n - i; ++k) {
                std::memcpy(colours + k * 3, top + o[k], 4);
                masks[k] = maskTop[o[k]];
            }
        }
    }
}

// d = T(d, 255 − w) + T(s, w) with w = 255 − mask, weakened by alpha below 255: the
// Alpha row of a turned picture, whose masks were gathered one byte per pixel.
CORVANE_KERNEL
void BlendMaskRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, size_t pixels, uint8_t alpha) {
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16, d += 48, s += 48) {
        U8x16 w = 255 - Load16(mask + i);
        if (alpha != 255) w = Weaken(w, alpha);
        BlendBlock(d, s, w);
    }
    for (; i < pixels; ++i, d += 3, s += 3) {
        const unsigned w = alpha == 255 ? 255u - mask[i] : Mul(255u - mask[i], alpha);
        for (int k = 0; k < 3; ++k) d[k] = uint8_t(Mul(d[k], 255 - w) + Mul(s[k], w));
    }
}

// d = min(255, d + T(s, w)), the additive form of the above.
CORVANE_KERNEL
void AddMaskRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, size_t pixels, uint8_t alpha) {
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16, d += 48, s += 48) {
        U8x16 w = 255 - Load16(mask + i);
        if (alpha != 255) w = Weaken(w, alpha);
        AddWeightedBlock(d, s, w);
    }
    for (; i < pixels; ++i, d += 3, s += 3) {
        const unsigned w = alpha == 255 ? 255u - mask[i] : Mul(255u - mask[i], alpha);
        for (int k = 0; k < 3; ++k) d[k] = uint8_t(std::min(255u, d[k] + Mul(s[k], w)));
    }
}

void DrawCell(ImageObject& object, Surface& target, const ClipRect* clip, int32_t x, int32_t y) {
    ClipRect c = clip ? *clip : ClipRect{0, 0, target.width - 1, target.height - 1};
    c.left = std::max(c.left, 0);
    c.top = std::max(c.top, 0);
    c.right = std::min({c.right, engine.screenWidth - 1, target.width - 1});
    c.bottom = std::min({c.bottom, engine.screenHeight - 1, target.height - 1});
    Source src;
    if (!PrepareSource(object, target, true, &src)) return;
    const bool alphaMode = object.transMode == TransMode::Alpha;
    if (alphaMode && src.indexed) return;

    int64_t w = src.cw, h = src.h, skipX = 0, skipY = 0, tx = x, ty = y;
    if (tx < c.left) { skipX = c.left - tx; w -= skipX; tx = c.left; }
    if (ty < c.top) { skipY = c.top - ty; h -= skipY; ty = c.top; }
    if (tx + w - 1 > c.right) w = c.right - tx + 1;
    if (ty + h - 1 > c.bottom) h = c.bottom - ty + 1;
    if (w < 1 || h < 1) return;

    const Surface& s = object.surface;
    const int32_t A = EffectiveAlpha(object.alpha);
    const size_t n = size_t(w) * 3;
    const int32_t firstColumn = src.cellStart + int32_t(skipX);
    const int32_t maskOffset = src.cellFull / 2;

    // The key of the whole surface's corner, or of the tag; an index for 8-bit pictures.
    bool keyed = false;
    uint8_t key[3] = {};
    int keyIndex = -1;
    if (object.transMode == TransMode::LeftUp || object.transMode == TransMode::RightUp) {
        keyed = true;
        int32_t column = object.transMode == TransMode::LeftUp ? 0 : s.width - 1;
        const uint8_t* top = RowAt(s, 0);
        if (src.indexed) keyIndex = top[column];
        else std::memcpy(key, top + size_t(column) * 3, 3);
    } else if (object.transMode == TransMode::KeyColour) {
        keyed = true;
        if (src.indexed) keyIndex = object.keyIndex;
        key[0] = uint8_t(object.keyBlue);
        key[1] = uint8_t(object.keyGreen);
        key[2] = uint8_t(object.keyRed);
    }

    uint8_t* weights = Scratch(weightRow, n);
    uint8_t* colours = src.indexed ? Scratch(colourRow, n) : nullptr;

    for (int64_t j = 0; j < h; ++j) {
        uint8_t* d = RowAt(target, int32_t(ty + j)) + size_t(tx) * 3;
        const uint8_t* row = RowAt(s, int32_t(skipY + j));
        const uint8_t* sp;
        if (src.indexed) {
            for (int64_t i = 0; i < w; ++i)
                std::memcpy(colours + i * 3, &s.palette[size_t(row[firstColumn + i]) * 4], 3);
            sp = colours;
        } else {
            sp = row + size_t(firstColumn) * 3;
        }

        if (alphaMode) {
            const uint8_t* mask = row + size_t(firstColumn + maskOffset) * 3;
            if (object.isTextImage) {
                TextRow(d, sp, mask, size_t(w), A == -1 ? 255 : uint8_t(A));
            } else {
                AlphaRow(d, sp, mask, size_t(w), A);
            }
            continue;
        }
        if (keyed && !src.indexed) {
            KeyRow(d, sp, key, size_t(w), A);
            continue;
        }
        if (keyed) {   // 8-bit: the key is a palette index
            const uint8_t on = A == -1 ? 255 : uint8_t(A);
            for (int64_t i = 0; i < w; ++i) weights[i] = row[firstColumn + i] == keyIndex ? 0 : on;
            if (A == -1) SelectPixels(d, sp, weights, size_t(w));
            else BlendPixels(d, sp, weights, size_t(w));
        } else if (A == -1 || A == 255) {
            std::memcpy(d, sp, n);
        } else {
            BlendBytesConst(d, sp, uint8_t(A), n);
        }
    }
}

namespace {

struct Stepper {
    int64_t u, v;             // 16.16 source position at the row start
    int64_t dudx, dvdx;       // per column
    int64_t dudy, dvdy;       // per row
};

struct SampleContext {
    TransMode mode;
    int32_t alpha;   // 0..255, 255 opaque
    uint8_t key[3];
    int32_t maskOffset;
};

inline int64_t FloorDiv(int64_t a, int64_t b) {   // b > 0
    int64_t q = a / b;
    return q - (a % b < 0);
}

// The columns i in [first, end) where p + i·q lies in [0, limit). The position moves by
// whole steps in one direction, so they form one run; an empty run has first >= end.
struct Run {
    int64_t first, end;
};
Run InsideRun(int64_t p, int64_t q, int64_t limit, Run run) {
    if (q == 0) {
        if (p < 0 || p >= limit) run.end = run.first;
    } else if (q > 0) {
        run.first = std::max(run.first, -FloorDiv(p, q));
        run.end = std::min(run.end, FloorDiv(limit - 1 - p, q) + 1);
    } else {
        run.first = std::max(run.first, -FloorDiv(limit - 1 - p, -q));
        run.end = std::min(run.end, FloorDiv(p, -q) + 1);
    }
    return run;
}

// Where the samples come from, and how a sample becomes a colour and a weight.
struct Sampler {
    const uint8_t* top;       // row 0, first column of the cell
    ptrdiff_t stride;
    ptrdiff_t maskOffset;     // bytes from a colour to its mask
    const uint8_t* palette;
    int64_t dudx, dvdx;
    uint32_t key;             // blue | green << 8 | red << 16
    uint8_t alpha;
    uint8_t maskWeight[256];  // Alpha pictures: weight by mask value
};

inline uint32_t Load3(const uint8_t* p) {
    uint16_t low;
    std::memcpy(&low, p, 2);
    return low | uint32_t(p[2]) << 16;
}
inline uint32_t Load4(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// n samples from (u, v) on into three colour bytes and one weight per pixel. The colour
// is stored four bytes wide; the spare byte is overwritten by the next pixel, and the
// scratch has room for the last one. Every target pixel samples afresh: colour and
// weight depend on the sample alone, so a sample met again gives what it gave before,
// and the blend is redone against the target pixel under it.
template <bool kAlpha, bool kKeyed, bool kIndexed>
void Gather(const Sampler& s, int64_t u, int64_t v, int64_t n, uint8_t* colours, uint8_t* weights) {
    const uint8_t* const top = s.top;
    const uint8_t* const palette = s.palette;
    const ptrdiff_t stride = s.stride, maskOffset = s.maskOffset;
    const int64_t dudx = s.dudx, dvdx = s.dvdx;
    const uint32_t key = s.key, alpha = s.alpha;
    for (int64_t i = 0; i < n; ++i, u += dudx, v += dvdx) {
        const uint8_t* row = top - stride * ptrdiff_t(v >> 16);
        const ptrdiff_t column = ptrdiff_t(u >> 16);
        uint32_t colour, weight;
        if (kIndexed) {
            colour = Load4(palette + size_t(row[column]) * 4);
            if (kAlpha) weight = s.maskWeight[palette[size_t(row[column + maskOffset]) * 4]];
        } else {
            const uint8_t* p = row + column * 3;
            // An Alpha picture's mask half follows every colour, so the fourth byte is there.
            colour = kAlpha ? Load4(p) : Load3(p);
            if (kAlpha) weight = s.maskWeight[p[maskOffset]];
        }
        if (!kAlpha) weight = kKeyed && (colour & 0xFFFFFF) == key ? 0 : alpha;
        std::memcpy(colours + i * 3, &colour, 4);
        weights[i] = uint8_t(weight);
    }
}

std::vector<uint8_t> gatheredColours, gatheredWeights;
std::vector<Run> rowRuns;

// Only the columns whose sample lies inside the cell are visited.
Run RowRun(const Stepper& st, int64_t j, int64_t width, int64_t uLimit, int64_t vLimit) {
    return InsideRun(st.v + j * st.dvdy, st.dvdx, vLimit, InsideRun(st.u + j * st.dudy, st.dudx, uLimit, Run{0, width}));
}

// A band of rows is gathered in narrow columns, so that the source lines a turned picture
// touches stay in the cache from one row to the next; then each row of the band is
// blended as one run. The samples are the same as row by row: each position is the row
// start plus whole steps.
template <bool kAdditive>
void MaskedDraw(const Sampler& sampler, Surface& target, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                const Stepper& st, int64_t uLimit, int64_t vLimit) {
    constexpr int64_t kColumnW = 64, kBandH = 16;
    const int64_t width = x1 - x0, rows = y1 - y0;
    const size_t colourPitch = size_t(width) * 3 + 16, maskPitch = size_t(width) + 16;
    uint8_t* colours = Scratch(gatheredColours, colourPitch * kBandH);
    uint8_t* masks = Scratch(gatheredWeights, maskPitch * kBandH);
    if (rowRuns.size() < size_t(kBandH)) rowRuns.resize(size_t(kBandH));
    // About where the sample one strip to the right lies; only ever prefetched.
    const ptrdiff_t ahead = -sampler.stride * ptrdiff_t((kColumnW * st.dvdx + 32768) >> 16) +
                            3 * ptrdiff_t((kColumnW * st.dudx + 32768) >> 16);
    for (int64_t band = 0; band < rows; band += kBandH) {
        const int64_t bandRows = std::min(kBandH, rows - band);
        for (int64_t r = 0; r < bandRows; ++r) rowRuns[size_t(r)] = RowRun(st, band + r, width, uLimit, vLimit);
        for (int64_t left = 0; left < width; left += kColumnW) {
            const int64_t right = std::min(left + kColumnW, width);
            for (int64_t r = 0; r < bandRows; ++r) {
                const int64_t first = std::max(rowRuns[size_t(r)].first, left), end = std::min(rowRuns[size_t(r)].end, right);
                if (first >= end) continue;
                const int64_t j = band + r;
                GatherStripRow(sampler.top, sampler.maskOffset, sampler.stride, st.u + j * st.dudy + first * st.dudx,
                               st.v + j * st.dvdy + first * st.dvdx, st.dudx, st.dvdx, end - first, ahead,
                               colours + size_t(r) * colourPitch + size_t(first) * 3,
                               masks + size_t(r) * maskPitch + size_t(first));
            }
        }
        for (int64_t r = 0; r < bandRows; ++r) {
            const Run run = rowRuns[size_t(r)];
            if (run.first >= run.end) continue;
            uint8_t* d = RowAt(target, int32_t(y0 + band + r)) + size_t(x0 + run.first) * 3;
            const uint8_t* c = colours + size_t(r) * colourPitch + size_t(run.first) * 3;
            const uint8_t* m = masks + size_t(r) * maskPitch + size_t(run.first);
            if (kAdditive) AddMaskRow(d, c, m, size_t(run.end - run.first), sampler.alpha);
            else BlendMaskRow(d, c, m, size_t(run.end - run.first), sampler.alpha);
        }
    }
}

template <bool kAdditive, bool kAlpha, bool kKeyed, bool kIndexed>
void StepDraw(const Sampler& sampler, Surface& target, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
              const Stepper& st, int64_t uLimit, int64_t vLimit) {
    if constexpr (kAlpha && !kIndexed) {
        MaskedDraw<kAdditive>(sampler, target, x0, x1, y0, y1, st, uLimit, vLimit);
    } else {
        const int64_t width = x1 - x0;
        uint8_t* colours = Scratch(gatheredColours, size_t(width) * 3 + 1);
        uint8_t* weights = Scratch(gatheredWeights, size_t(width));
        for (int64_t j = 0; j < y1 - y0; ++j) {
            const Run run = RowRun(st, j, width, uLimit, vLimit);
            if (run.first >= run.end) continue;
            const int64_t n = run.end - run.first;
            Gather<kAlpha, kKeyed, kIndexed>(sampler, st.u + j * st.dudy + run.first * st.dudx,
                                             st.v + j * st.dvdy + run.first * st.dvdx, n, colours, weights);
            uint8_t* d = RowAt(target, int32_t(y0 + j)) + size_t(x0 + run.first) * 3;
            if (kAdditive) AddWeightedPixels(d, colours, weights, size_t(n));
            else BlendPixels(d, colours, weights, size_t(n));
        }
    }
}

// -1 (no alpha) is opaque; other values outside 0..255 are brought into it.
int32_t StepAlpha(int32_t alpha) { return alpha == -1 ? 255 : std::clamp(alpha, 0, 255); }

template <bool kAdditive, bool kAlpha, bool kKeyed>
void StepDrawFor(const Source& src, const Sampler& sampler, Surface& target, int32_t x0, int32_t x1, int32_t y0,
                 int32_t y1, const Stepper& st) {
    const int64_t uLimit = int64_t(src.cw) << 16, vLimit = int64_t(src.h) << 16;
    if (src.indexed) StepDraw<kAdditive, kAlpha, kKeyed, true>(sampler, target, x0, x1, y0, y1, st, uLimit, vLimit);
    else StepDraw<kAdditive, kAlpha, kKeyed, false>(sampler, target, x0, x1, y0, y1, st, uLimit, vLimit);
}

template <bool kAdditive>
void StepDrawMode(const Source& src, const Sampler& sampler, TransMode mode, Surface& target, int32_t x0,
                  int32_t x1, int32_t y0, int32_t y1, const Stepper& st) {
    if (mode == TransMode::Alpha) StepDrawFor<kAdditive, true, false>(src, sampler, target, x0, x1, y0, y1, st);
    else if (mode == TransMode::Copy) StepDrawFor<kAdditive, false, false>(src, sampler, target, x0, x1, y0, y1, st);
    else StepDrawFor<kAdditive, false, true>(src, sampler, target, x0, x1, y0, y1, st);
}

void RunStepDraw(const Source& src, Surface& target, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                 const Stepper& st, const SampleContext& c, bool additive) {
    const Surface& s = *src.surface;
    const ptrdiff_t bytesPerPixel = src.indexed ? 1 : 3;
    Sampler sampler;
    sampler.stride = Stride(s);
    sampler.top = s.pixels.data() + sampler.stride * (s.height - 1) + src.cellStart * bytesPerPixel;
    sampler.maskOffset = c.maskOffset * bytesPerPixel;
    sampler.palette = s.palette.data();
    sampler.dudx = st.dudx;
    sampler.dvdx = st.dvdx;
    sampler.key = c.key[0] | uint32_t(c.key[1]) << 8 | uint32_t(c.key[2]) << 16;
    sampler.alpha = uint8_t(c.alpha);
    for (unsigned m = 0; m < 256; ++m)
        sampler.maskWeight[m] = uint8_t(c.alpha >= 255 ? 255 - m : Mul(255 - m, unsigned(c.alpha)));
    if (additive) StepDrawMode<true>(src, sampler, c.mode, target, x0, x1, y0, y1, st);
    else StepDrawMode<false>(src, sampler, c.mode, target, x0, x1, y0, y1, st);
}

inline int64_t Fixed(double v) { return int64_t(v * 65536.0); }

}  // namespace

void DrawRotated(ImageObject& object, Surface& target, int32_t cx, int32_t cy, int32_t xScale,
                 int32_t yScale, int32_t angle, bool additive) {
    Source src;
    if (!PrepareSource(object, target, false, &src) || xScale == 0 || yScale == 0) return;
    const double r = -(angle % 360) * 0.017453292519943278;
    const double c = std::cos(r), s = std::sin(r);
    const double xs = xScale == 100 ? 1.0 : 100.0 / xScale;
    const double ys = yScale == 100 ? 1.0 : 100.0 / yScale;
    const double ew = src.cw * xScale * 0.01, eh = src.h * yScale * 0.01;
    const int64_t R = int64_t(0.5 * std::sqrt(ew * ew + eh * eh));
    const int32_t x0 = int32_t(std::max<int64_t>(cx - R, 0)), x1 = int32_t(std::min<int64_t>(cx + R, target.width));
    const int32_t y0 = int32_t(std::max<int64_t>(cy - R, 0)), y1 = int32_t(std::min<int64_t>(cy + R, target.height));
    if (x0 >= x1 || y0 >= y1) return;

    SampleContext context{object.transMode, StepAlpha(object.alpha), {}, src.cellFull / 2};
    if (object.transMode == TransMode::LeftUp || object.transMode == TransMode::RightUp) {
        // Here the corner is the current cell's, not the whole surface's.
        int32_t column = object.transMode == TransMode::LeftUp ? src.cellStart : src.cellStart + src.cw - 1;
        ColourAt(src, column, 0, context.key);
    } else if (object.transMode == TransMode::KeyColour) {
        context.key[0] = uint8_t(object.keyBlue);
        context.key[1] = uint8_t(object.keyGreen);
        context.key[2] = uint8_t(object.keyRed);
    }
    const double ox = x0 - cx, oy = y0 - cy;
    Stepper st;
    st.u = Fixed(src.cw / 2 + ox * xs * c + oy * xs * s);
    st.v = Fixed(src.h / 2 - ox * ys * s + oy * ys * c);
    st.dudx = Fixed(xs * c);
    st.dvdx = Fixed(-ys * s);
    st.dudy = Fixed(xs * s);
    st.dvdy = Fixed(ys * c);
    RunStepDraw(src, target, x0, x1, y0, y1, st, context, additive);
}

void DrawMatrix(ImageObject& object, Surface& target, int32_t x, int32_t y, int32_t a, int32_t b,
                int32_t c, int32_t d) {
    // The mode is switched first, so that the geometry below is that of an Alpha picture.
    object.transMode = TransMode::Alpha;
    Source src;
    if (!PrepareSource(object, target, false, &src)) return;
    const double det = (double(a) * d - double(b) * c) / 1000000.0;
    if (std::fabs(det) < 0.001) return;
    const double inv = 1.0 / det;
    const int64_t cw = src.cw, h = src.h;
    const int64_t W = std::llabs(cw * a / 1000) + std::llabs(int64_t(b) * h / 1000) + 2;
    const int64_t H = std::llabs(int64_t(c) * cw / 1000) + std::llabs(h * d / 1000) + 2;
    const int32_t x0 = int32_t(std::max<int64_t>(x - W, 0)), x1 = int32_t(std::min<int64_t>(x + W, target.width));
    const int32_t y0 = int32_t(std::max<int64_t>(y - H, 0)), y1 = int32_t(std::min<int64_t>(y + H, target.height));
    if (x0 >= x1 || y0 >= y1) return;

    SampleContext context{TransMode::Alpha, StepAlpha(object.alpha), {}, src.cellFull / 2};
    const double dx = x0 - x, dy = y0 - y;
    Stepper st;
    st.u = Fixed(double(cw / 2) + (d * dx + b * dy) * inv / 1000.0);
    st.v = Fixed(double(h / 2) + (c * dx + a * dy) * inv / 1000.0);
    st.dudx = Fixed(d * inv / 1000.0);
    st.dvdx = Fixed(c * inv / 1000.0);
    st.dudy = Fixed(b * inv / 1000.0);
    st.dvdy = Fixed(a * inv / 1000.0);
    RunStepDraw(src, target, x0, x1, y0, y1, st, context, false);
}

bool IsTransparentAt(const ImageObject& object, int32_t x, int32_t y) {
    const Surface& s = object.surface;
    if (object.transMode == TransMode::Copy) return false;
    if (!HasPicture(s)) return true;
    if (s.paletteCount != 0 && s.paletteCount != 256) return false;
    const bool indexed = s.paletteCount == 256;
    int32_t cells = std::max(object.cellCount, 1);
    int32_t cellFull = s.width / cells;
    int32_t cell = std::clamp(object.cell, 0, cells - 1);
    if (x < 0 || y < 0 || y >= s.height || x >= CellWidth(object)) return true;
    const uint8_t* row = RowAt(s, y);
    int32_t column = cell * cellFull + x;
    if (object.transMode == TransMode::Alpha) {
        int32_t m = column + cellFull / 2;
        uint8_t blue = indexed ? s.palette[size_t(row[m]) * 4] : row[size_t(m) * 3];
        return blue > 240;
    }
    const uint8_t* top = RowAt(s, 0);
    if (indexed) {
        int key = object.transMode == TransMode::LeftUp    ? top[0]
                  : object.transMode == TransMode::RightUp ? top[s.width - 1]
                                                           : object.keyIndex;
        return row[column] == key;
    }
    uint8_t key[3] = {uint8_t(object.keyBlue), uint8_t(object.keyGreen), uint8_t(object.keyRed)};
    if (object.transMode == TransMode::LeftUp) std::memcpy(key, top, 3);
    else if (object.transMode == TransMode::RightUp) std::memcpy(key, top + size_t(s.width - 1) * 3, 3);
    return std::memcmp(row + size_t(column) * 3, key, 3) == 0;
}
