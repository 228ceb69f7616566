/*
 * Keeps the text window's state and the text layer, a screen-sized picture of the page's glyphs
 * with a mask, and draws both into a target surface. Showing, hiding and starting a page change
 * the flags or the layer first, then recompose, then put the result on screen with an effect.
 * windowInComposition says the window should be part of the picture, while windowShown records
 * that it has been drawn. Window rectangles count their right and bottom edges as inside.
 */
#include "text/text_window.h"

#include <algorithm>
#include <cstring>

#include "engine/engine_state.h"
#include "engine/main_loop.h"
#include "graphics/blend.h"
#include "graphics/composition.h"
#include "graphics/effects.h"
#include "graphics/image_load.h"
#include "graphics/sprites.h"
#include "text/display.h"
#include "text/glyphs.h"
#include "text/ruby.h"
#include "text/waits.h"

namespace {
// "ＭＳ ゴシック" in CP932.
const char kDefaultFace[] = "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E";
}  // namespace

// The face names are filled in during static initialisation, so they are set even before
// InitTextWindow runs.
TextWindow textWindow = [] {
    TextWindow tw;
    tw.defaultFontName = kDefaultFace;
    tw.textFontName = kDefaultFace;
    tw.pageFontName = kDefaultFace;
    return tw;
}();
TextLayer textLayer;

void ShowWithEffect(const ClipRect& rect, bool windowEffect) {
    if (windowEffect) RunWindowEffect(&rect);
    else RunEffect(1, 0, "", &rect);
}

void ComposeDirty() {
    ClipRect r = DirtyClip();
    Compose(&r);
}

// The dirty rectangle is taken once, before composing, so the area shown is the same one that was
// composed.
void RefreshDirty(bool windowEffect) {
    ClipRect r = DirtyClip();
    Compose(&r);
    ShowWithEffect(r, windowEffect);
}

namespace {

// Leaves a layer of the right size untouched, page included. Otherwise it makes a new surface and
// a zeroed mask of one byte per screen pixel, so the page's glyphs are gone.
void EnsureTextLayer() {
    Surface& s = textLayer.surface;
    if (s.width == engine.screenWidth && s.height == engine.screenHeight && s.bitsPerPixel == 24) return;
    MakeSurface(&s, engine.screenWidth, engine.screenHeight, 24);
    textLayer.mask.assign(size_t(engine.screenWidth) * size_t(engine.screenHeight), 0);
}

// With eraseMode 0 the window stays up unless force is set. Both flags drop before the refresh,
// since TextWindowVisible must already say no when the picture is composed. A window not shown
// returns early and runs no effect.
void HideWindow(bool force) {
    TextWindow& tw = textWindow;
    if (!tw.windowShown || (!force && tw.eraseMode == 0)) return;
    tw.windowInComposition = 0;
    tw.windowShown = 0;
    AddDirty(tw.windowLeft, tw.windowTop, tw.windowRight, tw.windowBottom);
    RefreshDirty(true);
}

}  // namespace

// The extra pixels take in what is drawn just past the right and bottom edges, such as the glyph
// shadow. On a screen 640 wide, a right edge of 640 widened by 2 gives 642 and is cut to 639, the
// last column.
ClipRect WidenedWindowRect(int32_t by) {
    const TextWindow& tw = textWindow;
    ClipRect r{tw.windowLeft, tw.windowTop, tw.windowRight + by, tw.windowBottom + by};
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, engine.screenWidth - 1);
    r.bottom = std::min(r.bottom, engine.screenHeight - 1);
    return r;
}

void InitTextWindow() {
    textWindow = TextWindow{};
    textWindow.defaultFontName = kDefaultFace;
    textWindow.textFontName = kDefaultFace;
    textWindow.pageFontName = kDefaultFace;
    textWindow.windowRight = engine.screenWidth;
    textWindow.windowBottom = engine.screenHeight;
    // Emptying the surface first makes EnsureTextLayer allocate again, so the mask is cleared even
    // when the screen size is unchanged.
    textLayer.surface = Surface{};
    EnsureTextLayer();
    ResetGlyphScratch();
    rubySettings = RubySettings{};
}

// The text area becomes 23 x 26 = 598 pixels wide and 16 x 28 = 448 high. The shadow offset,
// textFontName and defaultFontName are not reset; textFontName is read here for the page font.
void ResetTextWindowForGame() {
    TextWindow& tw = textWindow;
    tw.textLeft = 21;
    tw.textTop = 16;
    tw.columns = 23;
    tw.rows = 16;
    tw.glyphWidth = tw.glyphHeight = 26;
    tw.pitchX = 26;
    tw.pitchY = 28;
    tw.textSpeed = 20;
    tw.bold = tw.shadow = 1;
    tw.windowColour = 0x999999;
    tw.windowLeft = tw.windowTop = 0;
    tw.windowRight = engine.screenWidth;
    tw.windowBottom = engine.screenHeight;
    tw.windowImageName.clear();
    FreeImage(tw.windowImage);
    textCursor.column = textCursor.line = 0;
    tw.pageFontName = tw.textFontName;
    tw.textRed = tw.textGreen = tw.textBlue = 255;
    tw.indent = 0;
    tw.textMode = 1;
    tw.eraseMode = 1;
    tw.textHidden = 0;
    tw.windowShown = 0;
    tw.windowInComposition = 0;
    tw.glyphMode = 0;
}

void ClearTextPixelsForGame() {
    ClearTextLayer();
    ResetGlyphsForGame();
}

// The mask must be cleared with the pixels: DrawTextWindow goes by the mask, and would still treat
// the old glyph shapes as text.
void ClearTextLayer() {
    EnsureTextLayer();
    std::fill(textLayer.surface.pixels.begin(), textLayer.surface.pixels.end(), 0);
    std::fill(textLayer.mask.begin(), textLayer.mask.end(), 0);
}

// Sets the page font as well, so the current page changes too; otherwise textFontName reaches the
// page only at a new page or a reset.
void ApplyDefaultFont() {
    textWindow.textFontName = textWindow.defaultFontName;
    textWindow.pageFontName = textWindow.defaultFontName;
}

// Respects eraseMode; HideTextWindow below hides the window whatever that mode is.
void HideTextWindowFirst() { HideWindow(false); }
void HideTextWindow() { HideWindow(true); }

// The flag goes up before composing so that TextWindowVisible lets the window in. windowShown is
// left to DrawTextWindow.
void ShowTextWindow() {
    textWindow.windowInComposition = 1;
    Compose(nullptr);
    ShowWithEffect(WidenedWindowRect(2), true);
}

// The layer is cleared before composing, or the old page would be drawn again. A window that is
// not shown stays so, and only the page state changes.
void StartNewPage() {
    TextWindow& tw = textWindow;
    textCursor.column = textCursor.line = 0;
    ResetPageButtons();
    ClearTextLayer();
    tw.pageFontName = tw.textFontName;
    if (tw.windowShown) {
        ClipRect r = WidenedWindowRect(2);
        Compose(&r);
        ShowWithEffect(r, false);
        tw.windowShown = 1;
        tw.windowInComposition = 1;
    }
}

ClipRect WindowRect() {
    const TextWindow& tw = textWindow;
    return ClipRect{tw.windowLeft, tw.windowTop, tw.windowRight, tw.windowBottom};
}

ClipRect ClampedWindowRect() { return WidenedWindowRect(0); }

bool TextWindowVisible() { return textWindow.windowInComposition != 0 && textWindow.textMode != 0; }

// A windowColour of -1 means the window is a picture; with a plain colour the name is ignored.
void ReloadTextWindowPicture() {
    if (textWindow.windowColour == -1 && !textWindow.windowImageName.empty())
        LoadImage(textWindow.windowImage, textWindow.windowImageName);
}

// Draws from back to front: background, offset shadow, glyphs. The clip only narrows the area, and
// null means the whole window.
void DrawTextWindow(Surface& target, const ClipRect* clip) {
    TextWindow& tw = textWindow;
    if (tw.textMode == 0) return;
    ClipRect r = WindowRect();
    if (clip) {
        r.left = std::max(r.left, clip->left);
        r.top = std::max(r.top, clip->top);
        r.right = std::min(r.right, clip->right);
        r.bottom = std::min(r.bottom, clip->bottom);
    }
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    // Both limits are needed: the mask and layer have the screen's size, but the target may be
    // smaller.
    r.right = std::min({r.right, engine.screenWidth - 1, target.width - 1});
    r.bottom = std::min({r.bottom, engine.screenHeight - 1, target.height - 1});
    if (r.left > r.right || r.top > r.bottom || target.bitsPerPixel != 24) return;

    if (tw.windowColour == -1) {
        ClipRect wide{r.left, r.top, r.right + 2, r.bottom + 2};
        // Placed from the window's own corner, not the clipped one, so a partial redraw lines up
        // with the rest of the picture.
        DrawCell(tw.windowImage, target, &wide, tw.windowLeft, tw.windowTop);
    } else if ((tw.windowColour & 0xFFFFFF) != 0xFFFFFF) {
        // Lowest byte first, to match the order of bytes in a pixel: 0x336699 gives 0x99, 0x66,
        // 0x33. A colour of 0xFFFFFF skips this step.
        const uint8_t k[3] = {uint8_t(tw.windowColour & 0xFF), uint8_t(tw.windowColour >> 8 & 0xFF),
                              uint8_t(tw.windowColour >> 16 & 0xFF)};
        for (int32_t y = r.top; y <= r.bottom; ++y) {
            uint8_t* p = RowAt(target, y) + size_t(r.left) * 3;
            for (int32_t x = r.left; x <= r.right; ++x, p += 3) {
                p[0] = T(p[0], k[0]);
                p[1] = T(p[1], k[1]);
                p[2] = T(p[2], k[2]);
            }
        }
    }
    // Set before the return below, so a window whose text is hidden still counts as shown and can
    // be hidden later.
    tw.windowShown = 1;
    if (tw.backlogHidesText || tw.textHidden) return;
    EnsureTextLayer();

    const Surface& layer = textLayer.surface;
    auto inTarget = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < target.width && y < target.height; };
    const bool offsetShadow = tw.shadowOffsetSet && tw.shadow;
    // A pass of its own, finished before any glyph is drawn, so a shadow cannot fall on top of a
    // neighbouring glyph.
    if (offsetShadow) {
        for (int32_t y = r.top; y <= r.bottom; ++y) {
            const uint8_t* mask = MaskRowAt(y);
            for (int32_t x = r.left; x <= r.right; ++x) {
                uint8_t a = mask[x];
                int32_t sx = x + tw.shadowDx, sy = y + tw.shadowDy;
                // The shifted point may lie outside the clipped area, so it is tested against the
                // target itself.
                if (!a || !inTarget(sx, sy)) continue;
                uint8_t* p = RowAt(target, sy) + size_t(sx) * 3;
                p[0] = T(p[0], 255 - a);
                p[1] = T(p[1], 255 - a);
                p[2] = T(p[2], 255 - a);
            }
        }
    }
    const bool rightShadow = tw.shadow && !offsetShadow;
    for (int32_t y = r.top; y <= r.bottom; ++y) {
        const uint8_t* mask = MaskRowAt(y);
        const uint8_t* l = RowAt(layer, y);
        uint8_t* row = RowAt(target, y);
        for (int32_t x = r.left; x <= r.right; ++x) {
            uint8_t a = mask[x];
            if (!a) continue;
            uint8_t* p = row + size_t(x) * 3;
            const uint8_t* c = l + size_t(x) * 3;
            // The layer's colour is added as it stands, not scaled by the mask, so the layer must
            // hold colours already weighted by coverage. The cap matters because a sum of 300
            // would wrap to 44 in a byte.
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::min(255, T(p[k], 255 - a) + c[k]));
            // Shades the pixel to the right before the loop reaches it, so a glyph pixel there is
            // drawn over the shadow.
            if (rightShadow && x + 1 < target.width)
                for (int k = 0; k < 3; ++k) p[3 + k] = T(p[3 + k], 255 - a);
        }
    }
}
