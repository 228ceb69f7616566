/*
 * Keeps the layered screen: callers change the shared ScreenState and widen its dirty rectangle,
 * and a refresh redraws that rectangle into the composition surface, back to front, then hands it
 * to the effect engine. Presenting is a separate step that sends the display surface to the host.
 * Both surfaces and the background are made on demand for the current screen size, so Compose and
 * the present functions check them first. The reset functions return the layer records to their
 * starting state in larger or smaller steps. Rectangles here are inclusive on all four sides.
 */
#include "graphics/composition.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>

#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/readers.h"
#include "graphics/blend.h"
#include "graphics/effects.h"
#include "graphics/filters.h"
#include "graphics/screen_roles.h"
#include "graphics/sprites.h"
#include "platform/host.h"

ScreenState screen;

namespace {

// The screen size the surfaces were last made for. Setting both to 0 makes the next
// EnsureScreenSurfaces see a mismatch and build them again.
int32_t surfacesWidth = 0, surfacesHeight = 0;

// Takes colour as 0xRRGGBB and stores it blue first: 0x102030 becomes the bytes 30, 20, 10 (hex).
// The rectangle is cut to the surface, and an empty remainder or a surface that is not 24-bit is
// left alone.
void FillSurface(Surface& s, const ClipRect& r, int32_t colour) {
    uint8_t b = uint8_t(colour), g = uint8_t(colour >> 8), red = uint8_t(colour >> 16);
    int32_t left = std::max(r.left, 0), right = std::min(r.right, s.width - 1);
    int32_t top = std::max(r.top, 0), bottom = std::min(r.bottom, s.height - 1);
    if (left > right || top > bottom || s.bitsPerPixel != 24) return;
    for (int32_t y = top; y <= bottom; ++y) {
        uint8_t* p = RowAt(s, y) + size_t(left) * 3;
        // Greys have three equal bytes, so a row can be filled as one run of bytes.
        if (b == g && g == red) {
            std::fill(p, p + size_t(right - left + 1) * 3, b);
            continue;
        }
        for (int32_t x = left; x <= right; ++x, p += 3) {
            p[0] = b;
            p[1] = g;
            p[2] = red;
        }
    }
}

// Cuts r in place; false means nothing of it is on the screen, and r may then be inverted.
bool ClipToScreen(ClipRect* r) {
    r->left = std::max(r->left, 0);
    r->top = std::max(r->top, 0);
    r->right = std::min(r->right, engine.screenWidth - 1);
    r->bottom = std::min(r->bottom, engine.screenHeight - 1);
    return r->left <= r->right && r->top <= r->bottom;
}

// Copy mode is required because other modes may let what lies behind show through. The sums are
// 64-bit so that a far-off position cannot overflow.
bool Covers(const ImageObject& o, int32_t x, int32_t y) {
    return HasPicture(o) && o.transMode == TransMode::Copy && x <= 0 && y <= 0 &&
           int64_t(x) + CellWidth(o) >= engine.screenWidth &&
           int64_t(y) + o.surface.height >= engine.screenHeight;
}

bool StandingDrawn() { return !spriteState.allSpritesHidden || screen.keepStandingPictures; }

// A picture that will be drawn opaque over the whole screen makes the background copy
// useless. Only pictures that the composition really draws count, so that a hidden
// cover never leaves the old composition showing.
bool BackgroundCovered(bool menuHide) {
    for (int32_t n = 0; n < kSpriteCount; ++n) {
        const Sprite& s = spriteState.sprites[n];
        // A layer sprite is drawn by its plugin, not from s.image, so its image proves nothing
        // about coverage.
        if (s.name.empty() || s.image.alpha != 255 || !SpriteDrawn(n) || IsLayerSprite(s)) continue;
        // DrawSprites leaves out sprites 0 to 9 under menuHide, so they must not count as covers
        // here either.
        if (menuHide && n < 10) continue;
        if (Covers(s.image, s.x, s.y)) return true;
    }
    if (!StandingDrawn()) return false;
    for (int i = 0; i < 3; ++i) {
        const ImageObject& o = screen.standing[i];
        // For standing pictures an alpha of -1 counts as opaque, as does 255 or more.
        if (screen.standingName[i].empty() || (o.alpha != -1 && o.alpha < 255)) continue;
        if (Covers(o, screen.standingX[i], screen.standingY[i])) return true;
    }
    return false;
}

void DrawBackground(const ClipRect& r) {
    Surface& comp = CompositionSurface();
    const Surface& bg = screen.background.surface;
    const BackgroundAlias& a = screen.backgroundAlias;
    if (a.x == -1) {
        // A background smaller than the screen would leave old composition pixels around it, so
        // the area is blackened first.
        if (bg.width < engine.screenWidth || bg.height < engine.screenHeight) FillSurface(comp, r, 0);
        CopyRect(comp, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, bg, r.left, r.top);
        return;
    }
    FillSurface(comp, r, 0);
    // Screen point (px, py) shows background point (px - x, py - y), within w × h.
    int64_t left = std::max<int64_t>(r.left, a.x), top = std::max<int64_t>(r.top, a.y);
    // The visible width is the smaller of the alias's and the picture's: x = 100, w = 200 over a
    // 640-wide background ends at column 299.
    int64_t right = std::min<int64_t>(r.right, int64_t(a.x) + std::min(a.w, bg.width) - 1);
    int64_t bottom = std::min<int64_t>(r.bottom, int64_t(a.y) + std::min(a.h, bg.height) - 1);
    if (left > right || top > bottom) return;
    // Subtracting the alias position turns screen points into background points: with x = 100, a
    // clip starting at column 150 reads from background column 50.
    CopyRect(comp, int32_t(left), int32_t(top), int32_t(right - left + 1), int32_t(bottom - top + 1), bg,
             int32_t(left - a.x), int32_t(top - a.y));
}

// Runs from the high number down to the low one, so a lower-numbered sprite lands on top of a
// higher one.
void DrawSprites(int32_t from, int32_t to, const ClipRect& r, bool menuHide) {
    Surface& comp = CompositionSurface();
    for (int32_t n = from; n >= to; --n) {
        if (menuHide && n < 10) break;
        if (!SpriteDrawn(n)) continue;
        Sprite& s = spriteState.sprites[n];
        if (IsLayerSprite(s)) {
            // The layer number is read from the name after its first character.
            drawPluginLayer(std::atoi(s.name.c_str() + 1), comp, r);
            continue;
        }
        DrawCell(s.image, comp, &r, s.x, s.y);
    }
}

void DrawStandingPictures(const ClipRect& r) {
    Surface& comp = CompositionSurface();
    auto draw = [&](int i) {
        if (i < 0 || screen.standingName[i].empty()) return;
        DrawCell(screen.standing[i], comp, &r, screen.standingX[i], screen.standingY[i]);
    };
    if (screen.humanOrder.empty()) {
        for (int i = 0; i < 3; ++i) draw(i);
        return;
    }
    // Drawn from the last letter to the first, so the first letter ends up on top: "lcr" draws
    // right, centre, left. Letters past the third are ignored, and an unknown one gives slot -1,
    // which draw skips.
    for (int k = std::min<int>(int(screen.humanOrder.size()), 3) - 1; k >= 0; --k)
        draw(StandingSlot(screen.humanOrder[size_t(k)]));
}

// Rotated sprites are drawn whole; one whose box misses rect cannot change rect and is
// passed over, so a small dirty rectangle stays cheap.
void DrawRotatedSprites(const ClipRect& r) {
    if (spriteState.allSprite2Hidden) return;
    Surface& comp = CompositionSurface();
    for (int32_t n = kSprite2Count - 1; n >= 0; --n) {
        Sprite2& s = spriteState.sprites2[n];
        if (s.name.empty() || !s.visible || !HasPicture(s.image)) continue;
        double w = CellWidth(s.image) * s.xScale * 0.01, h = s.image.surface.height * s.yScale * 0.01;
        // Half the diagonal reaches the corners at any angle, so the angle need not be looked at;
        // 2 pixels are added as margin. A 300 × 400 cell at 100% gives 250 + 2 = 252.
        double half = 0.5 * std::sqrt(w * w + h * h) + 2;
        if (s.cx + half < r.left || s.cx - half > r.right || s.cy + half < r.top || s.cy - half > r.bottom)
            continue;
        DrawRotated(s.image, comp, s.cx, s.cy, s.xScale, s.yScale, s.angle, s.blend == 1);
    }
}

}  // namespace

// Does nothing while size and composition still match. Otherwise all three surfaces are replaced,
// and the loaded background's pixels are lost with them.
void EnsureScreenSurfaces() {
    if (surfacesWidth == engine.screenWidth && surfacesHeight == engine.screenHeight &&
        HasPicture(screen.composition))
        return;
    surfacesWidth = engine.screenWidth;
    surfacesHeight = engine.screenHeight;
    CreateSurface(screen.composition, surfacesWidth, surfacesHeight, 24);
    CreateSurface(screen.display, surfacesWidth, surfacesHeight, 24);
    ResetImage(screen.background);
    CreateSurface(screen.background, surfacesWidth, surfacesHeight, 24);
    screen.background.transMode = TransMode::Copy;
}

int32_t StandingCentre(int i) {
    if (screen.standingCentre[i] != kScreenDefault) return screen.standingCentre[i];
    int32_t w = engine.screenWidth;
    // The division comes before the multiplication: a width of 1366 gives 341, 683 and 1023, not
    // 1024.
    return i == 0 ? w / 4 : i == 1 ? w / 2 : 3 * (w / 4);
}

int32_t StandingBase() {
    return screen.standingBase != kScreenDefault ? screen.standingBase : engine.screenHeight;
}

void ResetGraphicsForRestart() {
    for (int i = 0; i < 3; ++i) ResetImage(screen.standing[i]);
    ResetImage(screen.background);
    screen.backgroundName = "black";
    for (std::string& name : screen.standingName) name.clear();
    screen.humanZ = 499;
    screen.humanOrder.clear();
    screen.dirty = DirtyRectangle();
    screen.backgroundAlias = BackgroundAlias();
    screen.windowBack = false;
    screen.keepStandingPictures = false;
    screen.menuHideMode = false;
    for (int32_t& c : screen.standingCentre) c = kScreenDefault;
    screen.standingBase = kScreenDefault;
    surfacesWidth = surfacesHeight = 0;   // made again, black, at the new screen size
    for (Sprite& s : spriteState.sprites) {
        s.name.clear();
        s.visible = 0;
        s.x = s.y = 0;
        ResetImage(s.image);
    }
    for (Sprite2& s : spriteState.sprites2) s = Sprite2();
    ResetSpriteFlags();
    ResetHiddenSpriteRange();
    ResetEffectTable();
    ResetFilters();
}

void ResetScreenFlags() { screen.humanOrder.clear(); }

void EmptyDirtyRect() { screen.dirty = DirtyRectangle(); }

// The surfaces must exist before the fill. The display surface is not blackened here, so the reset
// does not show until something is composed and presented.
void ResetCompositionSurfaces() {
    EnsureScreenSurfaces();
    FillSurface(CompositionSurface(), WholeScreen(), 0);
    screen.composition.name.clear();
    ResetImage(screen.background);
    CreateSurface(screen.background, engine.screenWidth, engine.screenHeight, 24);
    screen.background.transMode = TransMode::Copy;
    screen.backgroundName = "black";
}

void ClearStandingNames() {
    for (std::string& name : screen.standingName) name.clear();
}

void AddDirty(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    DirtyRectangle& d = screen.dirty;
    // An empty rectangle is replaced, not merged, since a union with its zeros would stretch the
    // area to the top left corner.
    if (d.Empty()) {
        d = {left, top, right, bottom};
    } else {
        d.left = std::min(d.left, left);
        d.top = std::min(d.top, top);
        d.right = std::max(d.right, right);
        d.bottom = std::max(d.bottom, bottom);
    }
    d.left = std::max(d.left, 0);
    d.top = std::max(d.top, 0);
    d.right = std::min(d.right, engine.screenWidth - 1);
    d.bottom = std::min(d.bottom, engine.screenHeight - 1);
}

void AddDirtyWholeScreen() { AddDirty(0, 0, engine.screenWidth - 1, engine.screenHeight - 1); }

void AddPictureDirty(const ImageObject& object, int32_t x, int32_t y) {
    // The far edges go two pixels past the picture's last column and row: 100 wide at x = 10
    // covers 10 to 109 and marks up to 111. The sums are 64-bit and capped before narrowing.
    int64_t right = int64_t(x) + CellWidth(object) + 1, bottom = int64_t(y) + object.surface.height + 1;
    AddDirty(x, y, int32_t(std::min<int64_t>(right, INT32_MAX)), int32_t(std::min<int64_t>(bottom, INT32_MAX)));
}

ClipRect WholeScreen() { return {0, 0, engine.screenWidth - 1, engine.screenHeight - 1}; }

// An empty dirty rectangle comes out as the single pixel (0, 0), because the edges are inclusive;
// a refresh with nothing marked still handles that pixel.
ClipRect DirtyClip() {
    const DirtyRectangle& d = screen.dirty;
    return {d.left, d.top, d.right, d.bottom};
}

void Compose(const ClipRect* rect) {
    EnsureScreenSurfaces();
    ClipRect r = rect ? *rect : WholeScreen();
    if (!ClipToScreen(&r)) return;
    bool menuHide = screen.menuHideMode && menuHidesTextWindow();
    bool allHidden = spriteState.allSpritesHidden;
    // Skipping the background is allowed only when an opaque picture that will really be drawn
    // hides it; otherwise old pixels would remain.
    if (!BackgroundCovered(menuHide)) DrawBackground(r);
    // humanZ splits the sprites around the standing pictures: at 499, sprites from 500 up go
    // behind them and 499 to 0 in front.
    if (!allHidden) DrawSprites(kSpriteCount - 1, screen.humanZ + 1, r, menuHide);
    if (StandingDrawn()) DrawStandingPictures(r);
    // With windowBack the text window goes beneath the front sprites. Filters then run before the
    // rotated sprites, the window and the front sprites, which therefore stay unfiltered.
    if (screen.windowBack) {
        ApplyScreenFilters(r);
        DrawRotatedSprites(r);
        if (textWindowVisible()) drawTextWindowInto(CompositionSurface(), r);
    }
    if (!allHidden) DrawSprites(screen.humanZ, 0, r, menuHide);
    // Here the filters come after the rotated sprites, so they change these and all sprites below,
    // but not the bars or the text window.
    if (!screen.windowBack) {
        DrawRotatedSprites(r);
        ApplyScreenFilters(r);
    }
    if (!menuHide) drawBarsAndNumbers(r);
    if (!screen.windowBack && textWindowVisible()) drawTextWindowInto(CompositionSurface(), r);
}

void Refresh(int32_t kind, int32_t duration, const std::string& mask) {
    // One copy of the rectangle serves both steps, so the effect covers the area just asked of
    // Compose.
    ClipRect r = DirtyClip();
    Compose(&r);
    RunEffect(kind, duration, mask, &r);
}

// effect := n | kind "," duration ["," mask]
void ApplyEffectOperand() {
    int32_t n = ReadExpression();
    if (!NextIsComma()) {
        // A lone 0 returns before Refresh: nothing is composed, and the dirty rectangle is left
        // for a later refresh.
        if (n == 0) return;
        const EffectEntry& e = EffectTableEntry(n);
        Refresh(e.kind, e.duration, e.mask);
        return;
    }
    ExpectComma();
    int32_t duration = ReadExpression();
    std::string mask;
    if (NextIsComma()) {
        ExpectComma();
        ReadStringExpr(&mask);
    }
    // With a comma the first number is the effect kind itself, not a table entry: "10,500" runs
    // kind 10 with duration 500. A 0 in this form does refresh.
    Refresh(n, duration, mask);
}

void PresentSurface(const Surface& frame) {
    host->Present(FrameView{frame.width, frame.height, Stride(frame), frame.pixels.data()});
}

void PresentDisplay() {
    EnsureScreenSurfaces();
    PresentSurface(DisplaySurface());
}

int StandingSlot(char letter) {
    switch (FoldLower(letter)) {
    case 'l': return 0;
    case 'c': return 1;
    case 'r': return 2;
    default: return -1;
    }
}

// Blackens the display surface alone; the composition and the dirty rectangle are not cleared.
void PresentBlackScreen() {
    EnsureScreenSurfaces();
    std::fill(DisplaySurface().pixels.begin(), DisplaySurface().pixels.end(), 0);
    PresentDisplay();
}
