// The benchmarks' pictures: a pattern in every channel of every cell.
#pragma once
#include <cstdint>

#include "graphics/surface.h"

// A picture with a pattern in every channel; for Alpha pictures the right half of each
// cell is a mask running from opaque to clear.
inline void MakePicture(ImageObject& o, int32_t cellWidth, int32_t h, int32_t cells, TransMode mode, uint32_t seed) {
    int32_t full = mode == TransMode::Alpha ? cellWidth * 2 : cellWidth;
    MakeSurface(&o.surface, full * cells, h, 24);
    o.transMode = mode;
    o.cellCount = cells;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = RowAt(o.surface, y);
        for (int32_t x = 0; x < full * cells; ++x) {
            uint8_t* p = row + x * 3;
            bool mask = mode == TransMode::Alpha && x % full >= cellWidth;
            uint8_t v = uint8_t((x * 7 + y * 3 + seed) & 255);
            if (mask) p[0] = p[1] = p[2] = uint8_t((x % full - cellWidth) * 255 / cellWidth);
            else {
                p[0] = v;
                p[1] = uint8_t(v ^ 0x5A);
                p[2] = uint8_t(y + seed);
            }
        }
    }
    o.name = "bench";
}
