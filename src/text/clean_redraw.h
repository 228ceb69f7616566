// Text drawn again over its place on the screen (a highlight that comes and goes), over a
// clean picture of that place, so that redraws do not blend into one another.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/engine_state.h"
#include "graphics/composition.h"
#include "text/text_window.h"

// The screen's rows top..bottom of CompositionSurface into DisplaySurface, x from left
// to right (inclusive, clamped), and shown.
inline void CopyComposed(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, engine.screenWidth - 1);
    bottom = std::min(bottom, engine.screenHeight - 1);
    if (left > right || top > bottom) return;
    CopyRect(DisplaySurface(), left, top, right - left + 1, bottom - top + 1, CompositionSurface(), left, top);
    PresentDisplay();
}

// A pixel position as DrawStringAt takes it: negated. 0 or less would be a cell there,
// so such a position is drawn at pixel 1.
inline int32_t PixelOperand(int32_t pixel) { return -std::max(pixel, 1); }

// How far a glyph may reach below and beside its cell: its size, the shadow.
inline int32_t GlyphReachX(int32_t pitch, int32_t glyph) {
    const TextWindow& tw = textWindow;
    return std::max(pitch, glyph) + (tw.shadowOffsetSet ? std::abs(tw.shadowDx) : 1);
}
inline int32_t GlyphReachY(int32_t pitch, int32_t glyph) {
    const TextWindow& tw = textWindow;
    return std::max(pitch, glyph) + (tw.shadowOffsetSet ? std::abs(tw.shadowDy) : 0);
}

// Draws text with `draw` over a clean picture of `area`: drawing over the old text would
// blend each redraw into the last, and the text would grow bolder with every move of the
// highlight. Plain and outlined glyphs are drawn over a recomposed cell already.
template <class F>
void DrawOverCleanArea(ClipRect area, F draw) {
    ClipRect window = ClampedWindowRect();
    area.left = std::max(area.left, window.left);
    area.top = std::max(area.top, window.top);
    area.right = std::min(area.right, window.right);
    area.bottom = std::min(area.bottom, window.bottom);
    bool clean = textWindow.glyphMode == 0 && area.left <= area.right && area.top <= area.bottom;
    bool composedWithText = TextWindowVisible();
    // Without the window the composition has no text: it is the clean picture.
    if (clean && !composedWithText) CopyComposed(area.left, area.top, area.right, area.bottom);
    draw();
    // With it, TextLayer holds the text as just drawn, and the composition shows it.
    if (clean && composedWithText) {
        Compose(&area);
        CopyComposed(area.left, area.top, area.right, area.bottom);
    }
}
