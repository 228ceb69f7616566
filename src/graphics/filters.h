// The colour filters applied to the composed screen (monochrome tint and negative), and
// the shakes and zooms that animate the window directly.
#pragma once
#include <cstdint>

#include "graphics/surface.h"

struct FilterState {
    bool monoOn = false;
    int32_t monoRed = 0, monoGreen = 0, monoBlue = 0;
    int32_t negaMode = 0;   // 0 off, 1 before the tint, 2 after it
};
extern FilterState filters;

// The filters over rect of CompositionSurface.
void ApplyScreenFilters(const ClipRect& rect);
// Reference and fast forms of one row, for the tests and the benchmark.
void FilterRow(uint8_t* row, int32_t pixels, const FilterState& f);
void ResetFilters();

void RegisterFilterCommands();
