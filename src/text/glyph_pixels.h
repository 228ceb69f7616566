// Pixel steps shared by the glyph drawings: 24-bit pixels, blue, green, red.
#pragma once
#include <algorithm>
#include <cstdint>

#include "graphics/surface.h"

inline uint8_t* PixelAt(Surface& s, int32_t x, int32_t y) { return RowAt(s, y) + size_t(x) * 3; }
inline bool Inside(const Surface& s, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < s.width && y < s.height;
}
// colour is 0xRRGGBB, pixels blue, green, red.
inline void BlendPixel(uint8_t* p, uint8_t a, const uint8_t bgr[3]) {
    for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::min(255, T(p[k], 255 - a) + T(bgr[k], a)));
}
inline void ColourBytes(int32_t colour, uint8_t bgr[3]) {
    bgr[0] = uint8_t(colour & 0xFF);
    bgr[1] = uint8_t(colour >> 8 & 0xFF);
    bgr[2] = uint8_t(colour >> 16 & 0xFF);
}
