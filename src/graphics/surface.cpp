/*
 * Creates, clears and measures picture surfaces, and copies or fills rectangles in them.
 * MakeSurface sets the size and depth from which Stride and RowAt later find each row, so those
 * fields and the pixel buffer must change together. CopyRect and FillRect write only to 24-bit
 * targets and clip first, because the row loops do no bounds checks of their own.
 */
#include "graphics/surface.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr MultiplyTable BuildMultiplyTable() {
    MultiplyTable t{};
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) t.v[a << 8 | b] = uint8_t(a * b / 255);
    return t;
}

}  // namespace

// Built by the compiler, so that no draw can run before it is filled.
alignas(64) constinit const MultiplyTable multiplyTable = BuildMultiplyTable();

uint32_t DefaultPaletteCount(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

void MakeSurface(Surface* s, int32_t width, int32_t height, int bitsPerPixel) {
    *s = Surface();
    // The surface was emptied just before, so a refused size leaves no picture rather than the old
    // one.
    if (width < 1 || height < 1) return;
    s->width = width;
    s->height = height;
    s->bitsPerPixel = uint16_t(bitsPerPixel);
    s->paletteCount = DefaultPaletteCount(bitsPerPixel);
    s->palette.assign(size_t(s->paletteCount) * 4, 0);
    // Rows take the padded stride, not width times bytes per pixel: 5 pixels at 24 bits need 15
    // bytes and occupy 16.
    s->pixels.assign(size_t(Stride(*s)) * size_t(height), 0);
}

void CreateSurface(ImageObject& object, int32_t width, int32_t height, int bitsPerPixel) {
    MakeSurface(&object.surface, width, height, bitsPerPixel);
}

void FreeImage(ImageObject& object) {
    object.surface = Surface();
    object.isTextImage = 0;
    object.name.clear();
}

void ResetImage(ImageObject& object) {
    FreeImage(object);
    object = ImageObject();
}

bool HasPicture(const ImageObject& object) { return HasPicture(object.surface); }

int32_t CellWidth(const ImageObject& object) {
    // An Alpha cell holds colour and mask side by side, so a 400 pixel wide picture of two cells
    // has 200 pixel cells and draws 100.
    int32_t cells = std::max(object.cellCount, 1);
    int32_t w = object.surface.width / cells;
    return object.transMode == TransMode::Alpha ? w / 2 : w;
}

void CopyRect(Surface& target, int32_t x, int32_t y, int32_t w, int32_t h, const Surface& source,
              int32_t sx, int32_t sy) {
    if (target.bitsPerPixel != 24 || !HasPicture(target) || !HasPicture(source)) return;
    bool indexed = source.bitsPerPixel == 8 && source.paletteCount == 256;
    if (source.bitsPerPixel != 24 && !indexed) return;
    // Clip against the source, then the target, moving both origins together.
    auto clip = [](int32_t& pos, int32_t& other, int32_t& size, int32_t limit) {
        // Cutting the near edge shifts the other origin by the same amount: x = -10 with w = 50
        // becomes x = 0, w = 40 and sx 10 further right, so the remaining pixels stay aligned.
        if (pos < 0) { size += pos; other -= pos; pos = 0; }
        if (pos + size > limit) size = limit - pos;
    };
    clip(sx, x, w, source.width);
    clip(sy, y, h, source.height);
    clip(x, sx, w, target.width);
    clip(y, sy, h, target.height);
    if (w <= 0 || h <= 0) return;
    for (int32_t j = 0; j < h; ++j) {
        uint8_t* d = RowAt(target, y + j) + size_t(x) * 3;
        const uint8_t* s = RowAt(source, sy + j);
        if (!indexed) {
            std::memcpy(d, s + size_t(sx) * 3, size_t(w) * 3);
            continue;
        }
        for (int32_t i = 0; i < w; ++i) {
            // Palette entries are four bytes long; only blue, green and red are copied.
            std::memcpy(d + i * 3, &source.palette[size_t(s[sx + i]) * 4], 3);
        }
    }
}

void FillRect(ImageObject& object, int32_t left, int32_t top, int32_t right, int32_t bottom,
              int32_t colour) {
    object.name.clear();
    Surface& s = object.surface;
    if (s.bitsPerPixel != 24) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, s.width);
    bottom = std::min(bottom, s.height);
    if (left >= right || top >= bottom) return;
    // The low byte is blue and goes first, so 0xFF8000 is stored as 00, 80, FF.
    const uint8_t bgr[3] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
    for (int32_t y = top; y < bottom; ++y) {
        uint8_t* row = RowAt(s, y) + size_t(left) * 3;
        for (int32_t x = 0; x < right - left; ++x) std::memcpy(row + x * 3, bgr, 3);
    }
}
