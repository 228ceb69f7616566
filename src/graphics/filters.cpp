#include "graphics/filters.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "graphics/composition.h"

FilterState filters;

namespace {

void Invert(uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = uint8_t(255 - p[i]);
}

}  // namespace

void FilterRow(uint8_t* row, int32_t pixels, const FilterState& f) {
    size_t n = size_t(pixels) * 3;
    if (f.negaMode == 1) Invert(row, n);
    if (f.monoOn) {
        const uint8_t* tb = multiplyTable.v + (size_t(f.monoBlue & 255) << 8);
        const uint8_t* tg = multiplyTable.v + (size_t(f.monoGreen & 255) << 8);
        const uint8_t* tr = multiplyTable.v + (size_t(f.monoRed & 255) << 8);
        for (uint8_t* p = row; p < row + n; p += 3) {
            int a = (p[0] + p[1] + p[2]) / 3;
            p[0] = tb[a];
            p[1] = tg[a];
            p[2] = tr[a];
        }
    }
    if (f.negaMode == 2) Invert(row, n);
}

void ApplyScreenFilters(const ClipRect& r) {
    if (!filters.monoOn && filters.negaMode != 1 && filters.negaMode != 2) return;
    Surface& s = CompositionSurface();
    int32_t left = std::max(r.left, 0), right = std::min(r.right, s.width - 1);
    int32_t top = std::max(r.top, 0), bottom = std::min(r.bottom, s.height - 1);
    if (left > right) return;
    for (int32_t y = top; y <= bottom; ++y) FilterRow(RowAt(s, y) + size_t(left) * 3, right - left + 1, filters);
}

void ResetFilters() {
    filters.monoOn = false;
    filters.negaMode = 0;
}
