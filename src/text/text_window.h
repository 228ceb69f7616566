// The one text window: its geometry, fonts, colours and cursor, the page's text pixels
// (TextLayer), and showing, hiding, clearing and drawing the window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/module.h"
#include "graphics/surface.h"

struct SpriteFont {
    int32_t glyphWidth = -1;   // -1: no sprite font
    int32_t glyphHeight = 0;
    int32_t pitchX = 0, pitchY = 0;
    int32_t bold = 0, shadow = 0;
    std::string faceName;      // CP932
};

struct TextWindow {
    int32_t textLeft = 21, textTop = 16;
    int32_t columns = 23, rows = 16;
    int32_t glyphWidth = 26, glyphHeight = 26;
    int32_t pitchX = 26, pitchY = 28;
    int32_t textSpeed = 20;    // ms per character; -1 the menu's speed; 0 none
    int32_t bold = 1, shadow = 1;
    int32_t windowColour = 0x999999;   // -1: the background is windowImage
    int32_t windowLeft = 0, windowTop = 0, windowRight = 640, windowBottom = 480;   // inclusive
    std::string windowImageName;
    ImageObject windowImage;
    int32_t vertical = 0, verticalRequested = 0;
    std::string textFontName;     // CP932; font, setfont, the font menu
    std::string pageFontName;     // the face of the current page
    std::string defaultFontName;  // defaultfont
    int32_t textRed = 255, textGreen = 255, textBlue = 255;
    int32_t shadowOffsetSet = 0, shadowDx = 0, shadowDy = 0;
    int32_t indent = 0;
    int32_t textMode = 1;
    int32_t eraseMode = 1;
    int32_t keepOnStandingChange = 0;
    int32_t textHidden = 0;
    int32_t windowShown = 0;
    int32_t windowInComposition = 0;
    std::vector<int32_t> windowChips;
    int32_t colourTable[256] = {};
    int32_t glyphMode = 0;   // 0 smoothed, 1 plain, 2 outlined
    SpriteFont spriteFont;
    // Flags other subsystems read.
    int32_t buttonWaitKeepsWindow = 0;   // btnnowindowerase
    int32_t backlogHidesText = 0;        // the backlog viewer hides the page text
};
extern TextWindow textWindow;

// The page's text: the colour already multiplied by the coverage, and the coverage.
struct TextLayer {
    Surface surface;              // 24-bit, screen size, bottom-up as every Surface
    std::vector<uint8_t> mask;    // screenWidth bytes per row, rows in the surface's order
};
extern TextLayer textLayer;

inline uint8_t* MaskRowAt(int32_t y) {
    return textLayer.mask.data() + size_t(textLayer.surface.width) * size_t(textLayer.surface.height - 1 - y);
}

// The window effect (or effect 1) from DisplaySurface to CompositionSurface over rect.
void ShowWithEffect(const ClipRect& rect, bool windowEffect);
// Compose(DirtyRect); RefreshDirty also shows it with the window effect (or effect 1).
void ComposeDirty();
void RefreshDirty(bool windowEffect);

// Start-up: TextLayer at screen size and black, the start-up values of the window.
void InitTextWindow();
// The game-start reset's steps for the window: its fields, then (later) its pixels.
void ResetTextWindowForGame();
void ClearTextPixelsForGame();
// TextLayer black, its mask zero.
void ClearTextLayer();

void HideTextWindowFirst();
// The same with eraseMode taken as 1 (setwindow, textoff).
void HideTextWindow();
void ShowTextWindow();
void StartNewPage();
// Background and text into target, limited to clip (null: the whole window).
void DrawTextWindow(Surface& target, const ClipRect* clip);
ClipRect WindowRect();
// The window rectangle clamped to the screen; left > right when nothing is left.
ClipRect ClampedWindowRect();
// The window rectangle grown by `by` to the right and below, clamped to the screen.
ClipRect WidenedWindowRect(int32_t by);

// The composition draws the window (windowInComposition and textMode).
bool TextWindowVisible();
// spreload -1: the window picture loaded again from its specification.
void ReloadTextWindowPicture();
// What the game command does with defaultfont: textFontName and pageFontName.
void ApplyDefaultFont();

extern const CommandTable textWindowCommands;
