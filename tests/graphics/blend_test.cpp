/*
 * Checks the drawing routines against slow reference versions that work out one pixel at a time,
 * and against pixels and placements worked out by hand. The randomised tests build a picture and a
 * target, give the routine and its reference the same arguments on equal copies of the target, and
 * then compare the whole pixel buffers. Fixed seeds make a failing round repeat. The cell draws
 * also depend on the screen size held in the global engine record, so tests that call them set it
 * first through a scope object that puts the old size back. Draws may change the image object too,
 * which decides where a test needs a second copy of it.
 */
#include "graphics/blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "engine/engine_state.h"

namespace {

// ---- The reference: each pixel by the formulas and the table, nothing clever. ----

struct Px {
    // Blue comes first, as in surface pixels and palette entries, so Get can fill the struct from
    // three consecutive bytes.
    uint8_t b, g, r;
};
// Gives a colour for both depths: an 8-bit pixel is looked up in the palette, whose entries are
// four bytes apart, so index 3 reads from palette byte 12. There is no bounds check; the caller
// keeps x and y inside the surface.
Px Get(const Surface& s, int x, int y) {
    const uint8_t* p = RowAt(s, y);
    if (s.bitsPerPixel == 8) p = &s.palette[p[x] * 4];
    else p += x * 3;
    return {p[0], p[1], p[2]};
}
int Index(const Surface& s, int x, int y) { return RowAt(s, y)[x]; }
// Writes three bytes per pixel, so the surface has to be a 24-bit one.
void Set(Surface& s, int x, int y, Px v) {
    uint8_t* p = RowAt(s, y) + x * 3;
    p[0] = v.b;
    p[1] = v.g;
    p[2] = v.r;
}
bool Same(Px a, Px b) { return a.b == b.b && a.g == b.g && a.r == b.r; }
// Applies one blend to the three channels separately. The result is cut to a byte, so a blend
// whose sum can pass 255 has to limit it itself, or it would wrap round.
Px Each(Px s, Px d, const std::function<int(int, int)>& f) {
    return {uint8_t(f(s.b, d.b)), uint8_t(f(s.g, d.g)), uint8_t(f(s.r, d.r))};
}

// Clips first, then blends what is left pixel by pixel. The clip rectangle's right and bottom are
// inclusive, hence the "- 1" on widths and heights; a null clip means the whole target.
void RefDrawCell(ImageObject& o, Surface& t, const ClipRect* clip, int x, int y) {
    ClipRect c = clip ? *clip : ClipRect{0, 0, t.width - 1, t.height - 1};
    c.left = std::max(c.left, 0);
    c.top = std::max(c.top, 0);
    c.right = std::min({c.right, engine.screenWidth - 1, t.width - 1});
    c.bottom = std::min({c.bottom, engine.screenHeight - 1, t.height - 1});
    // Done before the early returns below, so the cell is stored back even when nothing gets
    // drawn. The random test compares the cell as well as the pixels.
    if (o.cell >= o.cellCount) o.cell = o.cellCount - 1;
    const Surface& s = o.surface;
    if (s.paletteCount != 0 && s.paletteCount != 256) return;
    bool indexed = s.paletteCount == 256;
    // The mask of an Alpha picture is read as a colour channel beside the picture, and a cell draw
    // does not do that for palette pictures.
    if (o.transMode == TransMode::Alpha && indexed) return;
    // The stored width of a cell, from which its start is counted. CellWidth can be smaller: in
    // Alpha mode a stored cell 4 wide is 2 columns of colour and 2 of mask.
    int full = s.width / o.cellCount;
    int w = CellWidth(o), h = s.height, sx = o.cell * full, sy = 0;
    // Cutting off the left or top also moves the source start by the same amount, otherwise the
    // picture would slide instead of being cut. With x = -1 and w = 4, sx grows by 1, w becomes 3
    // and x becomes 0.
    if (x < c.left) { sx += c.left - x; w -= c.left - x; x = c.left; }
    if (y < c.top) { sy += c.top - y; h -= c.top - y; y = c.top; }
    if (x + w - 1 > c.right) w = c.right - x + 1;
    if (y + h - 1 > c.bottom) h = c.bottom - y + 1;
    if (w < 1 || h < 1) return;
    // -1 means no alpha at all, and the modes below treat it as a case of its own.
    const int A = o.alpha;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            int px = sx + i, py = sy + j;
            Px sp = Get(s, px, py), d = Get(t, x + i, y + j);
            switch (o.transMode) {
            case TransMode::Copy:
                if (A == -1) Set(t, x + i, y + j, sp);
                else Set(t, x + i, y + j, Each(sp, d, [&](int s, int d) { return T(d, 255 - A) + T(s, A); }));
                break;
            case TransMode::Alpha: {
                // The mask is the blue channel half a stored cell to the right. 0 is opaque and
                // 255 transparent, so the source's weight is 255 - m.
                int m = Get(s, px + full / 2, py).b;
                std::function<int(int, int)> f;
                // Text images add their colour to a target darkened by the mask, without weighting
                // the source by it. The two parts can exceed 255 together, so the sum is limited.
                if (o.isTextImage && A == -1) f = [&](int s, int d) { return std::min(255, T(d, m) + s); };
                else if (o.isTextImage) f = [&](int s, int d) { return std::min(255, T(d, m) + T(A, s)); };
                else if (A == -1) f = [&](int s, int d) { return T(s, 255 - m) + T(d, m); };
                else f = [&](int s, int d) { int a = T(255 - m, A); return T(d, 255 - a) + T(s, a); };
                Set(t, x + i, y + j, Each(sp, d, f));
                break;
            }
            default: {
                bool key;
                if (indexed) {
                    // Palette pictures compare indices and not colours, so a second index with the
                    // same colour as the key is still drawn. The corners are those of the whole
                    // surface, whichever cell is current.
                    int k = o.transMode == TransMode::LeftUp    ? Index(s, 0, 0)
                            : o.transMode == TransMode::RightUp ? Index(s, s.width - 1, 0)
                                                                : o.keyIndex;
                    key = Index(s, px, py) == k;
                } else {
                    Px k = o.transMode == TransMode::LeftUp    ? Get(s, 0, 0)
                           : o.transMode == TransMode::RightUp ? Get(s, s.width - 1, 0)
                                                               : Px{uint8_t(o.keyBlue), uint8_t(o.keyGreen), uint8_t(o.keyRed)};
                    key = Same(sp, k);
                }
                // Leaves the switch and not the loop: this target pixel stays as it is and the
                // next one follows.
                if (key) break;
                if (A == -1) Set(t, x + i, y + j, sp);
                else Set(t, x + i, y + j, Each(sp, d, [&](int s, int d) { return T(d, 255 - A) + T(s, A); }));
            }
            }
        }
}

void RefDrawRotated(ImageObject& o, Surface& t, int cx, int cy, int xScale, int yScale, int angle, bool additive) {
    const Surface& s = o.surface;
    int full = s.width / o.cellCount, cw = CellWidth(o), h = s.height, cell0 = o.cell * full;
    // Whole turns are removed before the conversion to radians, so 360 or 720 degrees give exactly
    // cosine 1 and sine 0.
    double r = -(angle % 360) * 0.017453292519943278, c = std::cos(r), sn = std::sin(r);
    double xs = xScale == 100 ? 1.0 : 100.0 / xScale, ys = yScale == 100 ? 1.0 : 100.0 / yScale;
    double ew = cw * xScale * 0.01, eh = h * yScale * 0.01;
    // Half the diagonal of the scaled cell, which holds it at any angle. The signs of mirroring
    // scales vanish in the squares.
    int R = int(0.5 * std::sqrt(ew * ew + eh * eh));
    int x0 = std::max(cx - R, 0), x1 = std::min(cx + R, t.width);
    int y0 = std::max(cy - R, 0), y1 = std::min(cy + R, t.height);
    auto fx = [](double v) { return int64_t(v * 65536.0); };
    // The source position of the square's first pixel in 16.16 fixed point. The start and the
    // steps are each cut to fixed point once and then added up, so small errors build up along a
    // row. Working out every position afresh would be more exact but would not give the same
    // pixels.
    int64_t ru = fx(cw / 2 + (x0 - cx) * xs * c + (y0 - cy) * xs * sn);
    int64_t rv = fx(h / 2 - (x0 - cx) * ys * sn + (y0 - cy) * ys * c);
    int A = o.alpha == -1 ? 255 : o.alpha;
    // Here the corner belongs to the current cell, unlike in RefDrawCell. Colours are compared for
    // palette pictures too, so keyIndex plays no part.
    Px key = o.transMode == TransMode::LeftUp    ? Get(s, cell0, 0)
             : o.transMode == TransMode::RightUp ? Get(s, cell0 + cw - 1, 0)
                                                 : Px{uint8_t(o.keyBlue), uint8_t(o.keyGreen), uint8_t(o.keyRed)};
    for (int y = y0; y < y1; ++y, ru += fx(xs * sn), rv += fx(ys * c)) {
        int64_t u = ru, v = rv;
        for (int x = x0; x < x1; ++x, u += fx(xs * c), v += fx(-ys * sn)) {
            // Positions outside the cell are skipped. The limit is the visible width cw, so
            // neither the next cell nor the mask half is drawn as picture.
            if (u < 0 || u >= int64_t(cw) << 16 || v < 0 || v >= int64_t(h) << 16) continue;
            int px = cell0 + int(u >> 16), py = int(v >> 16);
            Px sp = Get(s, px, py), d = Get(t, x, y);
            std::function<int(int, int)> f;
            int m = 0;   // outlives the branch: the blends capture it
            if (o.transMode == TransMode::Alpha) {
                // Nothing refuses a palette picture here; its mask is the blue of the palette
                // colour.
                m = Get(s, px + full / 2, py).b;
                if (A >= 255 && !additive) f = [&](int s, int d) { return T(m, d) + T(s, 255 - m); };
                else if (A >= 255) f = [&](int s, int d) { return std::min(255, d + T(255 - m, s)); };
                else if (!additive) f = [&](int s, int d) { int a = T(255 - m, A); return T(255 - a, d) + T(a, s); };
                else f = [&](int s, int d) { int a = T(255 - m, A); return std::min(255, d + T(a, s)); };
            } else {
                // Copy has no key colour, so it draws a pixel even when it happens to equal the
                // key.
                if (o.transMode != TransMode::Copy && Same(sp, key)) continue;
                if (A >= 255 && !additive) f = [](int s, int) { return s; };
                else if (A >= 255) f = [](int s, int d) { return std::min(255, d + s); };
                else if (!additive) f = [&](int s, int d) { return T(255 - A, d) + T(A, s); };
                else f = [&](int s, int d) { return std::min(255, d + T(A, s)); };
            }
            Set(t, x, y, Each(sp, d, f));
        }
    }
}

// The four matrix entries are in thousandths, so 1000 stands for 1. As in the rotated draw, the
// target is walked and source positions are stepped in fixed point.
void RefDrawMatrix(ImageObject& o, Surface& t, int x, int y, int a, int b, int c, int d) {
    // Has to come before CellWidth, which depends on the mode and must give the colour half alone.
    // The change stays in the object after the draw.
    o.transMode = TransMode::Alpha;
    const Surface& s = o.surface;
    int full = s.width / o.cellCount, cw = CellWidth(o), h = s.height, cell0 = o.cell * full;
    double det = (double(a) * d - double(b) * c) / 1000000.0;
    // A matrix that flattens the picture has no way back from target to source, so nothing is
    // drawn. Entries 1000, 2000, 500, 1000 give (1000000 - 1000000) / 1000000 = 0.
    if (std::fabs(det) < 0.001) return;
    double inv = 1.0 / det;
    // A generous half extent: it uses the full size where half would do, plus 2 for rounding. A 4
    // × 4 cell under the identity gives 4 + 0 + 2 = 6, and the range check in the loop drops the
    // surplus. The 64-bit types keep the products from overflowing.
    int64_t W = std::llabs(int64_t(cw) * a / 1000) + std::llabs(int64_t(b) * h / 1000) + 2;
    int64_t H = std::llabs(int64_t(c) * cw / 1000) + std::llabs(int64_t(h) * d / 1000) + 2;
    int x0 = int(std::max<int64_t>(x - W, 0)), x1 = int(std::min<int64_t>(x + W, t.width));
    int y0 = int(std::max<int64_t>(y - H, 0)), y1 = int(std::min<int64_t>(y + H, t.height));
    auto fx = [](double v) { return int64_t(v * 65536.0); };
    double dx = x0 - x, dy = y0 - y;
    // The start uses the same coefficients as the steps in the loops: a pixel to the right adds d
    // * inv / 1000 to u and c * inv / 1000 to v, a row down adds the b and a terms. Changing one
    // without the other would shear the picture.
    int64_t ru = fx(double(cw / 2) + (d * dx + b * dy) * inv / 1000.0);
    int64_t rv = fx(double(h / 2) + (c * dx + a * dy) * inv / 1000.0);
    int A = o.alpha == -1 ? 255 : o.alpha;
    for (int ty = y0; ty < y1; ++ty, ru += fx(b * inv / 1000.0), rv += fx(a * inv / 1000.0)) {
        int64_t u = ru, v = rv;
        for (int tx = x0; tx < x1; ++tx, u += fx(d * inv / 1000.0), v += fx(c * inv / 1000.0)) {
            if (u < 0 || u >= int64_t(cw) << 16 || v < 0 || v >= int64_t(h) << 16) continue;
            int px = cell0 + int(u >> 16), py = int(v >> 16);
            int m = Get(s, px + full / 2, py).b;
            int w = T(255 - m, A);
            Set(t, tx, ty, Each(Get(s, px, py), Get(t, tx, ty), [&](int s, int d) { return T(255 - w, d) + T(w, s); }));
        }
    }
}

// ---- Pictures for the tests. ----

Surface Picture24(int w, int h, std::mt19937& rng) {
    // The contents depend on how far the generator has already run, so adding or removing an rng
    // call changes all pictures after it.
    Surface s;
    MakeSurface(&s, w, h, 24);
    for (auto& b : s.pixels) b = uint8_t(rng());
    return s;
}
Surface Picture8(int w, int h, std::mt19937& rng) {
    Surface s;
    MakeSurface(&s, w, h, 8);
    for (auto& b : s.palette) b = uint8_t(rng());
    for (auto& b : s.pixels) b = uint8_t(rng() % 8);   // few indices, so keys occur
    return s;
}
// Key colours that occur: a few corner-coloured pixels sprinkled in.
void SprinkleCorner(Surface& s, std::mt19937& rng) {
    // Both colours are copied first because the loop may overwrite the corners themselves. It
    // writes through Set, so it is for 24-bit surfaces.
    Px tl = Get(s, 0, 0), tr = Get(s, s.width - 1, 0);
    for (int k = 0; k < s.width * s.height / 4; ++k)
        Set(s, int(rng() % s.width), int(rng() % s.height), k & 1 ? tl : tr);
}

// Sets the global screen size for a scope and restores the former one at its end, also when an
// ASSERT leaves the test early. Otherwise one test's size would clip the draws of the next.
struct ScreenSize {
    ScreenSize(int w, int h) : w0(engine.screenWidth), h0(engine.screenHeight) {
        engine.screenWidth = w;
        engine.screenHeight = h;
    }
    ~ScreenSize() {
        engine.screenWidth = w0;
        engine.screenHeight = h0;
    }
    int w0, h0;
};

Surface Solid(int w, int h, Px colour) {
    Surface s;
    MakeSurface(&s, w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Set(s, x, y, colour);
    return s;
}

// Takes the surface by value: callers move one in when they are done with it, or pass a copy to
// reuse the same picture in several modes.
ImageObject Object(Surface s, TransMode mode, int alpha = -1, int cells = 1) {
    ImageObject o;
    o.surface = std::move(s);
    o.transMode = mode;
    o.alpha = alpha;
    o.cellCount = cells;
    return o;
}

// ---- Hand-worked pixels: one source pixel (and its mask) over one target pixel. ----

struct PixelCase {
    // The values s, m and d are the source, mask and target. s and d fill all three channels; m
    // matters in Alpha mode alone, and so does text.
    const char* name;
    TransMode mode;
    int alpha;
    bool text;
    uint8_t s, m, d, want;
};
// "Mask with alpha and grey" step by step: T(155, 200) = 121 is the weight, T(40, 134) = 21
// remains of the target, T(255, 121) = 121 comes from the source, together 142. "Mask half" gives
// 149 and not 150 because its two products are rounded down before they are added.
constexpr PixelCase kPixelCases[] = {
    {"copy", TransMode::Copy, -1, false, 200, 0, 10, 200},
    {"copy alpha 128", TransMode::Copy, 128, false, 255, 0, 0, 128},
    {"copy alpha 255 is opaque", TransMode::Copy, 255, false, 77, 0, 10, 77},
    {"copy alpha 0 keeps the target", TransMode::Copy, 0, false, 77, 0, 10, 10},
    {"mask black is opaque", TransMode::Alpha, -1, false, 200, 0, 10, 200},
    {"mask white is transparent", TransMode::Alpha, -1, false, 200, 255, 10, 10},
    {"mask half", TransMode::Alpha, -1, false, 200, 128, 100, 149},   // T(200,127)+T(100,128)
    {"mask with alpha", TransMode::Alpha, 128, false, 255, 0, 0, 128},
    {"mask with alpha and grey", TransMode::Alpha, 200, false, 255, 100, 40, 142},
    {"text adds", TransMode::Alpha, -1, true, 100, 128, 200, 200},     // T(200,128)+100
    {"text saturates", TransMode::Alpha, -1, true, 200, 128, 255, 255},
    {"text with alpha", TransMode::Alpha, 128, true, 200, 255, 50, 150},  // T(50,255)+T(128,200)
};

TEST(DrawCell, HandWorkedPixels) {
    ScreenSize screen(640, 480);
    for (const PixelCase& c : kPixelCases) {
        SCOPED_TRACE(c.name);
        // Colour half then mask half, one pixel each.
        Surface s;
        MakeSurface(&s, c.mode == TransMode::Alpha ? 2 : 1, 1, 24);
        Set(s, 0, 0, {c.s, c.s, c.s});
        // The mask value goes into blue alone, so a draw that took it from another channel would
        // see 0 and fail.
        if (c.mode == TransMode::Alpha) Set(s, 1, 0, {c.m, 0, 0});
        ImageObject o = Object(std::move(s), c.mode, c.alpha);
        o.isTextImage = c.text;
        Surface t = Solid(1, 1, {c.d, c.d, c.d});
        DrawCell(o, t, nullptr, 0, 0);
        EXPECT_EQ(Get(t, 0, 0).b, c.want);
        EXPECT_EQ(Get(t, 0, 0).r, c.want);
    }
}

// A left-up picture skips the whole surface's top-left colour in every cell; a rotated
// draw takes the corner of the current cell.
TEST(DrawCell, KeyColourComesFromTheWholeSurface) {
    ScreenSize screen(640, 480);
    const Px red{0, 0, 255}, blue{255, 0, 0}, grey{90, 90, 90};
    Surface s = Solid(4, 2, blue);
    Set(s, 0, 0, red);   // corner of cell 0
    Set(s, 3, 1, red);   // a red pixel in cell 1
    Set(s, 2, 0, grey);  // corner of cell 1
    ImageObject o = Object(std::move(s), TransMode::LeftUp, -1, 2);
    o.cell = 1;
    Surface t = Solid(2, 2, {1, 2, 3});
    // Cell 1 begins at column 2, so target (0, 0) comes from the grey source pixel (2, 0) and
    // target (1, 1) from the red one at (3, 1).
    DrawCell(o, t, nullptr, 0, 0);
    EXPECT_TRUE(Same(Get(t, 0, 0), grey));
    EXPECT_TRUE(Same(Get(t, 1, 1), {1, 2, 3}));   // red skipped
    // Rotated at 0 degrees: grey, the cell's own corner, is skipped instead.
    Surface r = Solid(2, 2, {1, 2, 3});
    DrawRotated(o, r, 1, 1, 100, 100, 0, false);
    EXPECT_TRUE(Same(Get(r, 0, 0), {1, 2, 3}));
    EXPECT_TRUE(Same(Get(r, 1, 1), red));
}

TEST(DrawCell, CellsAndTheirGeometry) {
    ScreenSize screen(640, 480);
    std::mt19937 rng(7);
    // 12 columns in 3 cells make 4 per cell; Alpha shows half of them, Copy all.
    ImageObject o = Object(Picture24(12, 3, rng), TransMode::Alpha, -1, 3);
    EXPECT_EQ(CellWidth(o), 2);
    o.transMode = TransMode::Copy;
    EXPECT_EQ(CellWidth(o), 4);
    o.cell = 5;   // past the last: drawn as the last and stored back
    Surface t = Solid(4, 3, {0, 0, 0});
    DrawCell(o, t, nullptr, 0, 0);
    EXPECT_EQ(o.cell, 2);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_TRUE(Same(Get(t, x, y), Get(o.surface, 8 + x, y)));
}

TEST(DrawCell, PartlyOutsideTakesTheRightSourcePixels) {
    ScreenSize screen(8, 8);
    std::mt19937 rng(3);
    ImageObject o = Object(Picture24(4, 4, rng), TransMode::Copy);
    Surface t = Solid(8, 8, {0, 0, 0});
    // One column and two rows are cut off, leaving 3 × 2 pixels. The checks take the first and
    // last of these, then the neighbours just past the right and bottom ends.
    DrawCell(o, t, nullptr, -1, -2);
    EXPECT_TRUE(Same(Get(t, 0, 0), Get(o.surface, 1, 2)));
    EXPECT_TRUE(Same(Get(t, 2, 1), Get(o.surface, 3, 3)));
    EXPECT_TRUE(Same(Get(t, 3, 0), {0, 0, 0}));
    EXPECT_TRUE(Same(Get(t, 0, 2), {0, 0, 0}));
}

// The screen is smaller than the target, and the target smaller than the screen: the
// smaller of both limits the draw (never a write outside the target).
TEST(DrawCell, ClipsToScreenAndTarget) {
    std::mt19937 rng(5);
    ImageObject o = Object(Picture24(6, 6, rng), TransMode::Copy);
    {
        ScreenSize screen(3, 3);
        Surface t = Solid(6, 6, {0, 0, 0});
        DrawCell(o, t, nullptr, 0, 0);
        EXPECT_TRUE(Same(Get(t, 2, 2), Get(o.surface, 2, 2)));
        EXPECT_TRUE(Same(Get(t, 3, 2), {0, 0, 0}));
    }
    {
        ScreenSize screen(640, 480);
        Surface t = Solid(4, 4, {0, 0, 0});
        DrawCell(o, t, nullptr, 1, 1);
        EXPECT_TRUE(Same(Get(t, 3, 3), Get(o.surface, 2, 2)));
    }
}

TEST(DrawCell, PalettesOtherThan256DrawNothing) {
    ScreenSize screen(640, 480);
    std::mt19937 rng(9);
    Surface s = Picture8(4, 4, rng);
    s.paletteCount = 16;
    // Four bytes for each of the 16 entries, so that the palette fits the count.
    s.palette.resize(64);
    ImageObject o = Object(std::move(s), TransMode::Copy);
    Surface t = Solid(4, 4, {5, 5, 5});
    Surface before = t;
    DrawCell(o, t, nullptr, 0, 0);
    EXPECT_EQ(t.pixels, before.pixels);
    // Pixel (0, 0) is compared with itself in left-up mode and would count as transparent, so
    // false shows that the palette size is checked here too.
    EXPECT_TRUE(IsTransparentAt(Object(o.surface, TransMode::LeftUp), 0, 0) == false);
}

// The fast loops against the reference over random pictures, modes, alphas, cells and
// clip rectangles, seeded so that a failure repeats.
TEST(DrawCell, FastMatchesReference) {
    std::mt19937 rng(20240601);
    const TransMode modes[] = {TransMode::LeftUp, TransMode::Alpha, TransMode::KeyColour,
                               TransMode::Copy, TransMode::RightUp};
    const int alphas[] = {-1, 0, 1, 127, 128, 254, 255};
    for (int round = 0; round < 600; ++round) {
        ScreenSize screen(int(20 + rng() % 30), int(20 + rng() % 30));
        bool indexed = rng() % 4 == 0;
        int cells = int(1 + rng() % 3);
        // A multiple of the cell count with at least 2 columns per cell, so that an Alpha cell has
        // at least one column of colour and one of mask.
        int w = int(cells * (2 + rng() % 40)), h = int(1 + rng() % 30);
        Surface s = indexed ? Picture8(w, h, rng) : Picture24(w, h, rng);
        if (!indexed) SprinkleCorner(s, rng);
        ImageObject o = Object(std::move(s), modes[rng() % 5], alphas[rng() % 7], cells);
        // One value past the last cell is included, to exercise the limiting and storing back.
        o.cell = int(rng() % (cells + 1));
        o.isTextImage = rng() % 3 == 0;
        // The key is taken from the picture itself; a random colour would hardly ever match a
        // pixel.
        Px k = Get(o.surface, int(rng() % w), int(rng() % h));
        o.keyBlue = k.b;
        o.keyGreen = k.g;
        o.keyRed = k.r;
        o.keyIndex = int(rng() % 8);
        Surface t = Picture24(int(10 + rng() % 50), int(10 + rng() % 50), rng);
        Surface want = t;
        // Copied before the first draw, because both draws may write the cell back and the
        // reference has to start from the original one.
        ImageObject ref = o;
        int x = int(rng() % 60) - 30, y = int(rng() % 60) - 30;
        // The rectangle can start outside the target or have its right end before its left; an
        // empty result must draw nothing.
        ClipRect clip{int(rng() % 20) - 5, int(rng() % 20) - 5, int(rng() % 60), int(rng() % 60)};
        const ClipRect* c = rng() % 2 ? &clip : nullptr;
        DrawCell(o, t, c, x, y);
        RefDrawCell(ref, want, c, x, y);
        // Comparing whole buffers also catches pixels changed outside the picture's place.
        ASSERT_EQ(t.pixels, want.pixels) << "round " << round << " mode " << int(o.transMode)
                                         << " alpha " << o.alpha << " indexed " << indexed;
        ASSERT_EQ(o.cell, ref.cell);
    }
}

TEST(Kernels, MatchTheTableForEveryPair) {
    // Every (target, weight) pair once, with an odd pixel count for the tail.
    const size_t pixels = 65536 + 7;
    std::vector<uint8_t> d(pixels * 3), s(pixels * 3), w(pixels), m(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        for (int k = 0; k < 3; ++k) {
            // The target takes the high byte of i and the weight the low byte, so 65536 pixels
            // cover all pairs in each channel; 85 only shifts the channels apart. The mask's
            // factor 11 is odd, so it too runs through all 256 values for each target value.
            d[i * 3 + k] = uint8_t((i >> 8) + k * 85);
            s[i * 3 + k] = uint8_t(i * 37 + k);
        }
        w[i] = uint8_t(i);
        m[i] = uint8_t(i * 11);
    }
    // The kernels work in place, so each gets its own copy and d keeps the values for the check.
    std::vector<uint8_t> blend = d, add = d, constant = d;
    BlendPixels(blend.data(), s.data(), w.data(), pixels);
    AddPixels(add.data(), s.data(), m.data(), 200, pixels);
    // This kernel counts bytes, whereas the other two count pixels.
    BlendBytesConst(constant.data(), s.data(), 77, constant.size());
    for (size_t j = 0; j < d.size(); ++j) {
        // Weights and masks are one per pixel and shared by its three channels, hence the division
        // by 3.
        size_t i = j / 3;
        ASSERT_EQ(blend[j], T(d[j], 255 - w[i]) + T(s[j], w[i])) << j;
        ASSERT_EQ(add[j], std::min(255, T(d[j], m[i]) + T(s[j], 200))) << j;
        ASSERT_EQ(constant[j], T(d[j], 178) + T(s[j], 77)) << j;
    }
}

// ---- Rotated and matrix draws. ----

TEST(DrawRotated, AngleZeroReproducesTheCell) {
    std::mt19937 rng(11);
    ImageObject o = Object(Picture24(6, 4, rng), TransMode::Copy);
    for (int angle : {0, 360, -360, 720}) {
        SCOPED_TRACE(angle);
        Surface t = Solid(20, 20, {0, 0, 0});
        DrawRotated(o, t, 10, 10, 100, 100, angle, false);
        // A 6 × 4 cell centred on (10, 10) starts at 10 - 3 = 7 and 10 - 2 = 8. The two checks
        // after the loop look at the columns on either side, 6 and 13.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) ASSERT_TRUE(Same(Get(t, 7 + x, 8 + y), Get(o.surface, x, y)));
        EXPECT_TRUE(Same(Get(t, 6, 8), {0, 0, 0}));
        EXPECT_TRUE(Same(Get(t, 13, 8), {0, 0, 0}));
    }
}

TEST(DrawRotated, QuarterTurnsGoOppositeWays) {
    std::mt19937 rng(13);
    ImageObject o = Object(Picture24(4, 4, rng), TransMode::Copy);
    Surface plus = Solid(20, 20, {0, 0, 0}), minus = plus;
    DrawRotated(o, plus, 10, 10, 100, 100, 90, false);
    DrawRotated(o, minus, 10, 10, 100, 100, -90, false);
    EXPECT_NE(plus.pixels, minus.pixels);
    // One is the other turned twice: compare the drawn square's corners.
    auto corner = [&](const Surface& s, int i) {
        // Clockwise from the top left, so corner i + 2 lies diagonally opposite corner i, which is
        // where a half turn moves it.
        const int xs[] = {8, 11, 11, 8}, ys[] = {8, 8, 11, 11};
        return Get(s, xs[i], ys[i]);
    };
    int hits = 0;
    for (int i = 0; i < 4; ++i) hits += Same(corner(plus, i), corner(minus, (i + 2) % 4));
    EXPECT_EQ(hits, 4);
    // The source's top-left ends up at one of the corners in both.
    Px tl = Get(o.surface, 0, 0);
    bool found = false;
    for (int i = 0; i < 4; ++i) found |= Same(corner(plus, i), tl);
    EXPECT_TRUE(found);
}

TEST(DrawRotated, ScaleTwoDoublesEachPixel) {
    std::mt19937 rng(17);
    ImageObject o = Object(Picture24(4, 4, rng), TransMode::Copy);
    Surface t = Solid(30, 30, {0, 0, 0});
    DrawRotated(o, t, 15, 15, 200, 200, 0, false);
    // The cell grows to 8 × 8 and starts at 15 - 4 = 11. The source position moves by half a pixel
    // per target pixel, so each source pixel is read twice in both directions.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_TRUE(Same(Get(t, 11 + x, 11 + y), Get(o.surface, x / 2, y / 2)));
}

// Small pictures reach every edge case cheaply; large ones cross the column and band
// boundaries the fast draw works in and fill whole vector steps.
struct SizeClass {
    // Limits for the random part of the sizes: a cell is 2 to maxPicture + 1 wide, a target side
    // 10 to maxTarget + 9.
    int maxPicture, maxTarget;
};
constexpr SizeClass kSizeClasses[] = {{30, 60}, {160, 220}};

TEST(DrawRotated, FastMatchesReference) {
    std::mt19937 rng(4242);
    const TransMode modes[] = {TransMode::LeftUp, TransMode::Alpha, TransMode::KeyColour,
                               TransMode::Copy, TransMode::RightUp};
    const int alphas[] = {-1, 0, 64, 128, 255};
    const int angles[] = {0, 1, 30, 45, 89, 90, -90, 135, 180, 200, 270, 271, 359, 360, -725};
    // Negative scales mirror the picture; 99 and 101 sit next to the unscaled case, where a
    // shortcut could wrongly apply.
    const int scales[] = {100, 50, 150, 200, 333, 25, 90, 99, 101, -100, -50, -150};
    for (int round = 0; round < 600; ++round) {
        const SizeClass size = kSizeClasses[round % 2];
        int cells = int(1 + rng() % 2);
        int w = int(cells * (2 + rng() % size.maxPicture)), h = int(1 + rng() % size.maxPicture);
        bool indexed = rng() % 4 == 0;
        Surface s = indexed ? Picture8(w, h, rng) : Picture24(w, h, rng);
        if (!indexed) SprinkleCorner(s, rng);
        ImageObject o = Object(std::move(s), modes[rng() % 5], alphas[rng() % 5], cells);
        // Kept within the cells, since the reference for rotated draws does not limit it.
        o.cell = int(rng() % cells);
        Px k = Get(o.surface, int(rng() % w), int(rng() % h));
        o.keyBlue = k.b;
        o.keyGreen = k.g;
        o.keyRed = k.r;
        Surface t = Picture24(int(10 + rng() % size.maxTarget), int(10 + rng() % size.maxTarget), rng);
        Surface want = t;
        // Centres from beyond the left and top edges to beyond the right and bottom ones.
        int cx = int(rng() % (2 * t.width)) - t.width / 2, cy = int(rng() % (2 * t.height)) - t.height / 2;
        int xs = scales[rng() % 12], ys = scales[rng() % 12], angle = angles[rng() % 15];
        bool additive = rng() % 2;
        DrawRotated(o, t, cx, cy, xs, ys, angle, additive);
        // The reference leaves the object unchanged, so no copy is needed as in the cell and
        // matrix tests.
        RefDrawRotated(o, want, cx, cy, xs, ys, angle, additive);
        ASSERT_EQ(t.pixels, want.pixels) << "round " << round << " mode " << int(o.transMode) << " angle " << angle
                                         << " scales " << xs << " " << ys;
    }
}

TEST(DrawMatrix, IdentityDrawsTheAlphaCellUnscaled) {
    std::mt19937 rng(19);
    Surface s = Picture24(8, 4, rng);
    for (int y = 0; y < 4; ++y) {
        // The picture's one cell is 8 wide, so columns 4 and 5 are the masks of columns 0 and 1.
        Set(s, 4, y, {0, 0, 0});     // opaque column
        Set(s, 5, y, {255, 0, 0});   // transparent column
    }
    ImageObject o = Object(std::move(s), TransMode::Copy);
    Surface t = Solid(20, 20, {9, 9, 9});
    // The object was made as Copy on purpose: the draw has to switch it to Alpha. The visible 4 ×
    // 4 half then lands on columns 8 to 11 and rows 8 to 11.
    DrawMatrix(o, t, 10, 10, 1000, 0, 0, 1000);
    EXPECT_EQ(o.transMode, TransMode::Alpha);
    for (int y = 0; y < 4; ++y) {
        EXPECT_TRUE(Same(Get(t, 8, 8 + y), Get(o.surface, 0, y)));
        EXPECT_TRUE(Same(Get(t, 9, 8 + y), {9, 9, 9}));
    }
    EXPECT_TRUE(Same(Get(t, 7, 8), {9, 9, 9}));
    EXPECT_TRUE(Same(Get(t, 12, 8), {9, 9, 9}));
}

TEST(DrawMatrix, ZeroDeterminantDrawsNothing) {
    std::mt19937 rng(23);
    ImageObject o = Object(Picture24(8, 4, rng), TransMode::Alpha);
    Surface t = Solid(20, 20, {9, 9, 9});
    Surface before = t;
    DrawMatrix(o, t, 10, 10, 1000, 2000, 500, 1000);
    EXPECT_EQ(t.pixels, before.pixels);
}

TEST(DrawMatrix, FastMatchesReference) {
    std::mt19937 rng(777);
    const int alphas[] = {-1, 0, 100, 255};
    // Turns, shears, mirrors and scales on either side of 1, in thousandths.
    const int entries[] = {1000, -1000, 0, 500, -500, 866, -866, 1500, -2000, 333, 123, 2500};
    for (int round = 0; round < 300; ++round) {
        const SizeClass size = kSizeClasses[round % 2];
        int cells = int(1 + rng() % 2);
        // An even width per cell, so that colour and mask halves are equally wide.
        int w = int(cells * 2 * (1 + rng() % size.maxPicture)), h = int(1 + rng() % size.maxPicture);
        ImageObject o = Object(Picture24(w, h, rng), TransMode::Copy, alphas[rng() % 4], cells);
        o.cell = int(rng() % cells);
        Surface t = Picture24(int(10 + rng() % size.maxTarget), int(10 + rng() % size.maxTarget), rng);
        Surface want = t;
        // A separate copy, since a matrix draw changes the object's mode.
        ImageObject ref = o;
        int x = int(rng() % (2 * t.width)) - t.width / 2, y = int(rng() % (2 * t.height)) - t.height / 2;
        // Independent picks also produce determinants of 0, such as a and b both 0, where both
        // sides must leave the target alone.
        int a = entries[rng() % 12], b = entries[rng() % 12], c = entries[rng() % 12], d = entries[rng() % 12];
        DrawMatrix(o, t, x, y, a, b, c, d);
        RefDrawMatrix(ref, want, x, y, a, b, c, d);
        ASSERT_EQ(t.pixels, want.pixels) << "round " << round << " matrix " << a << " " << b << " " << c << " " << d;
    }
}

TEST(IsTransparentAt, ByMode) {
    Surface s = Solid(4, 1, {10, 20, 30});
    // 241 and 240 sit on either side of the limit: a mask of 240 still counts as visible although
    // it is nearly transparent.
    Set(s, 2, 0, {241, 0, 0});   // the mask of column 0 when drawn as Alpha
    Set(s, 3, 0, {240, 0, 0});
    ImageObject alpha = Object(s, TransMode::Alpha);
    EXPECT_TRUE(IsTransparentAt(alpha, 0, 0));
    EXPECT_FALSE(IsTransparentAt(alpha, 1, 0));
    ImageObject leftUp = Object(s, TransMode::LeftUp);
    // Column 1 has the corner's colour and column 2 does not. In this mode columns 2 and 3 are
    // ordinary picture pixels, not masks.
    EXPECT_TRUE(IsTransparentAt(leftUp, 1, 0));
    EXPECT_FALSE(IsTransparentAt(leftUp, 2, 0));
    EXPECT_FALSE(IsTransparentAt(Object(s, TransMode::Copy), 0, 0));
    ImageObject keyed = Object(s, TransMode::KeyColour);
    keyed.keyRed = 0;
    keyed.keyGreen = 0;
    // Together with red and green 0 this is exactly the colour of column 3.
    keyed.keyBlue = 240;
    EXPECT_TRUE(IsTransparentAt(keyed, 3, 0));
    EXPECT_FALSE(IsTransparentAt(keyed, 0, 0));
}

}  // namespace
