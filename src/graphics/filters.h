// The colour filters applied to the composed screen (monochrome tint and negative), and
// the shakes and zooms that animate the window directly.
#pragma once
#include <cstdint>

#include "engine/module.h"
#include "graphics/surface.h"

struct FilterState {
    bool monoOn = false;
    int32_t monoRed = 0, monoGreen = 0, monoBlue = 0;
    int32_t negaMode = 0;   // 0 off, 1 before the tint, 2 after it
};
extern FilterState filters;

// The filters over rect of CompositionSurface.
void ApplyScreenFilters(const ClipRect& rect);
// The filters over one row of pixels.
void FilterRow(uint8_t* row, int32_t pixels, const FilterState& f);
void ResetFilters();

// sp_rgb_gradation: a vertical gradient from (r1, g1, b1) to (r2, g2, b2) over the rows
// of the first cell that hold the key colour; the pixel a cell width to the right of each
// painted one (the mask half) gets maskValue.
void PaintGradient(ImageObject& image, int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2,
                   int32_t keyR, int32_t keyG, int32_t keyB, int32_t maskValue);

extern const CommandTable filterCommands;
