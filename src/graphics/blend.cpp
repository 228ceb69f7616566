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
#if defined(__GNUC__) && !defined(__clang__)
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

void BlendBytes(uint8_t* d, const uint8_t* s, const uint8_t* a, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        U16x16 dv = Widen(d + i), sv = Widen(s + i), av = Widen(a + i);
        Narrow(d + i, Div255(dv * (255 - av)) + Div255(sv * av));
    }
    for (; i < n; ++i) d[i] = uint8_t(Mul(d[i], 255 - a[i]) + Mul(s[i], a[i]));
}

void BlendBytesConst(uint8_t* d, const uint8_t* s, uint8_t a, size_t n) {
    size_t i = 0;
    const uint16_t keep = uint16_t(255 - a), take = a;
    for (; i + 16 <= n; i += 16) {
        U16x16 dv = Widen(d + i), sv = Widen(s + i);
        Narrow(d + i, Div255(dv * keep) + Div255(sv * take));
    }
    for (; i < n; ++i) d[i] = uint8_t(Mul(d[i], keep) + Mul(s[i], take));
}

void SelectBytes(uint8_t* d, const uint8_t* s, const uint8_t* a, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        U8x16 dv, sv, av;
        std::memcpy(&dv, d + i, 16);
        std::memcpy(&sv, s + i, 16);
        std::memcpy(&av, a + i, 16);
        U8x16 r = (dv & ~av) | (sv & av);
        std::memcpy(d + i, &r, 16);
    }
    for (; i < n; ++i) d[i] = uint8_t((d[i] & ~a[i]) | (s[i] & a[i]));
}

void AddBytes(uint8_t* d, const uint8_t* s, const uint8_t* m, uint8_t a, size_t n) {
    size_t i = 0;
    const uint16_t take = a;
    for (; i + 16 <= n; i += 16) {
        U16x16 r = Div255(Widen(d + i) * Widen(m + i)) + Div255(Widen(s + i) * take);
        U16x16 over = (U16x16)(r > 255);
        Narrow(d + i, (r & ~over) | (over & 255));
    }
    for (; i < n; ++i) d[i] = uint8_t(std::min(255u, Mul(d[i], m[i]) + Mul(s[i], a)));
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
    if (!keyed && !alphaMode && A != -1 && A != 255) std::memset(weights, A, n);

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
                for (int64_t i = 0; i < w; ++i) std::memset(weights + i * 3, mask[i * 3], 3);
                AddBytes(d, sp, weights, A == -1 ? 255 : uint8_t(A), n);
            } else {
                if (A == -1)
                    for (int64_t i = 0; i < w; ++i) std::memset(weights + i * 3, 255 - mask[i * 3], 3);
                else
                    for (int64_t i = 0; i < w; ++i) std::memset(weights + i * 3, T(255 - mask[i * 3], A), 3);
                BlendBytes(d, sp, weights, n);
            }
        } else if (keyed) {
            const uint8_t on = A == -1 ? 255 : uint8_t(A);
            if (src.indexed) {
                for (int64_t i = 0; i < w; ++i)
                    std::memset(weights + i * 3, row[firstColumn + i] == keyIndex ? 0 : on, 3);
            } else {
                for (int64_t i = 0; i < w; ++i) {
                    const uint8_t* p = sp + i * 3;
                    bool isKey = ((p[0] ^ key[0]) | (p[1] ^ key[1]) | (p[2] ^ key[2])) == 0;
                    std::memset(weights + i * 3, isKey ? 0 : on, 3);
                }
            }
            if (A == -1) SelectBytes(d, sp, weights, n);
            else BlendBytes(d, sp, weights, n);
        } else if (A == -1 || A == 255) {
            std::memcpy(d, sp, n);
        } else {
            BlendBytesConst(d, sp, uint8_t(A), n);
        }
    }
}

namespace {

// One source sample of the rotated and matrix draws: its colour and the weight with which
// it covers the target. The weight depends on the source alone, so a repeated sample
// reuses it; the blend itself is redone because the target pixel under it differs.
struct Sample {
    uint8_t colour[3];
    uint8_t weight;   // 0 = not drawn
};

struct Stepper {
    int64_t u, v;             // 16.16 source position at the row start
    int64_t dudx, dvdx;       // per column
    int64_t dudy, dvdy;       // per row
};

template <bool kAdditive>
void StepDraw(const Source& src, Surface& target, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
              Stepper st, Sample (*sample)(const Source&, const void*, int32_t, int32_t),
              const void* context) {
    const int64_t uLimit = int64_t(src.cw) << 16, vLimit = int64_t(src.h) << 16;
    int32_t lastU = -1, lastV = -1;
    Sample last{};
    for (int32_t ty = y0; ty < y1; ++ty) {
        uint8_t* d = RowAt(target, ty) + size_t(x0) * 3;
        int64_t u = st.u, v = st.v;
        for (int32_t tx = x0; tx < x1; ++tx, d += 3, u += st.dudx, v += st.dvdx) {
            if (u < 0 || u >= uLimit || v < 0 || v >= vLimit) continue;
            int32_t su = int32_t(u >> 16), sv = int32_t(v >> 16);
            if (su != lastU || sv != lastV) {
                last = sample(src, context, su, sv);
                lastU = su;
                lastV = sv;
            }
            const unsigned a = last.weight;
            if (!a) continue;
            for (int k = 0; k < 3; ++k) {
                if (kAdditive) d[k] = uint8_t(std::min(255u, d[k] + Mul(last.colour[k], a)));
                else d[k] = uint8_t(Mul(d[k], 255 - a) + Mul(last.colour[k], a));
            }
        }
        st.u += st.dudy;
        st.v += st.dvdy;
    }
}

struct SampleContext {
    TransMode mode;
    int32_t alpha;   // 0..255, 255 opaque
    uint8_t key[3];
    int32_t maskOffset;
};

Sample SampleAt(const Source& src, const void* context, int32_t su, int32_t sv) {
    const SampleContext& c = *static_cast<const SampleContext*>(context);
    Sample out;
    ColourAt(src, src.cellStart + su, sv, out.colour);
    if (c.mode == TransMode::Alpha) {
        uint8_t mask[3];
        ColourAt(src, src.cellStart + su + c.maskOffset, sv, mask);
        out.weight = c.alpha >= 255 ? uint8_t(255 - mask[0]) : T(255 - mask[0], c.alpha);
        return out;
    }
    if (c.mode != TransMode::Copy && std::memcmp(out.colour, c.key, 3) == 0) {
        out.weight = 0;
        return out;
    }
    out.weight = uint8_t(c.alpha);
    return out;
}

// -1 (no alpha) is opaque; other values outside 0..255 are brought into it.
int32_t StepAlpha(int32_t alpha) { return alpha == -1 ? 255 : std::clamp(alpha, 0, 255); }

void RunStepDraw(const Source& src, Surface& target, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                 const Stepper& st, const SampleContext& context, bool additive) {
    if (additive) StepDraw<true>(src, target, x0, x1, y0, y1, st, SampleAt, &context);
    else StepDraw<false>(src, target, x0, x1, y0, y1, st, SampleAt, &context);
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
