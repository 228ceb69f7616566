// The drawing primitives every other graphics module is built on. Sources are 24-bit
// surfaces or 8-bit ones with a 256-entry palette; targets are 24-bit. Drawing never
// reports errors: what cannot be drawn is not drawn.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/surface.h"

// The current cell with its top-left at (x, y); clip is inclusive, null for the whole target.
// A cell number past the last cell is stored back as the last cell.
void DrawCell(ImageObject& object, Surface& target, const ClipRect* clip, int32_t x, int32_t y);
// The current cell centred on (cx, cy), scaled in percent and turned by angle degrees.
void DrawRotated(ImageObject& object, Surface& target, int32_t cx, int32_t cy, int32_t xScale,
                 int32_t yScale, int32_t angle, bool additive);
// The current cell centred on (x, y) through the 2×2 matrix (a b; c d) in thousandths.
// The object becomes an Alpha picture and stays one.
void DrawMatrix(ImageObject& object, Surface& target, int32_t x, int32_t y, int32_t a, int32_t b,
                int32_t c, int32_t d);
// True when pixel (x, y) of the current cell would not be drawn.
bool IsTransparentAt(const ImageObject& object, int32_t x, int32_t y);

// Row kernels, exposed for the tests and the benchmark. w and m hold one byte per pixel,
// d and s three.
// d = T(d, 255 − w) + T(s, w)
void BlendPixels(uint8_t* d, const uint8_t* s, const uint8_t* w, size_t pixels);
// d = T(d, 255 − a) + T(s, a) for every byte
void BlendBytesConst(uint8_t* d, const uint8_t* s, uint8_t a, size_t n);
// d = s where w is 255, kept where w is 0
void SelectPixels(uint8_t* d, const uint8_t* s, const uint8_t* w, size_t pixels);
// d = min(255, T(d, m) + T(s, a))
void AddPixels(uint8_t* d, const uint8_t* s, const uint8_t* m, uint8_t a, size_t pixels);
