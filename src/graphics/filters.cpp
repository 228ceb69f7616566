/*
 * Clips a rectangle to the composed screen and hands its rows one at a time to FilterRow, under
 * the shared filter settings.
 */
#include "graphics/filters.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "graphics/composition.h"

FilterState filters;

void ApplyScreenFilters(const ClipRect& r) {
    if (!filters.monoOn && filters.negaMode != 1 && filters.negaMode != 2) return;
    Surface& s = CompositionSurface();
    // Both edges are inclusive: left 0 and right 639 make 640 pixels.
    int32_t left = std::max(r.left, 0), right = std::min(r.right, s.width - 1);
    int32_t top = std::max(r.top, 0), bottom = std::min(r.bottom, s.height - 1);
    if (left > right) return;
    for (int32_t y = top; y <= bottom; ++y) FilterRow(RowAt(s, y) + size_t(left) * 3, right - left + 1, filters);
}

void ResetFilters() {
    filters.monoOn = false;
    filters.negaMode = 0;
}
