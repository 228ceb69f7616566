// What the composition and the graphics commands ask of the rooms built above graphics:
// the text window (the text room), the bars and numbers, the right-click menu and the
// plug-in layers. Each is filled through its room's Module record; unfilled, a call does
// nothing and answers false.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/module.h"
#include "graphics/surface.h"

// The text window is shown and drawn by the composition.
inline Role<bool()> textWindowVisible{"the text window is visible"};
// Window background and text into target, limited to clip.
inline Role<void(Surface& target, ClipRect clip)> drawTextWindowInto{"draw the text window"};
// When the window is shown and erasetextwindow is in force: hide it and refresh with the
// window effect. Run by graphics commands before they change anything.
inline Role<void()> hideTextWindowFirst{"hide the text window first"};
// erasetextwindow 2: ld, cl and tal leave the window alone.
inline Role<bool()> keepWindowOnStandingChange{"keep the window on a standing change"};
// spreload -1: the text-window picture loaded again from its specification.
inline Role<void()> reloadTextWindowPicture{"reload the text-window picture"};
// The text-window picture, for the commands that paint into a picture (sprite -1).
inline Role<ImageObject*()> textWindowPicture{"the text-window picture"};
// The text window's rectangle on the screen.
inline Role<ClipRect()> textWindowRect{"the text-window rectangle"};

// The parsed ":s" image tag.
struct StringPictureSpec {
    std::vector<int32_t> colours;   // 0xRRGGBB, one cell each
    std::string text;               // CP932
    bool sized = false;             // the "/" part was given
    int32_t fontWidth = 0, fontHeight = 0, pitch = 0;
    int32_t textType = -1;          // -1: the mojitype setting
};
// The picture of a ":s" image tag: the text drawn in the text window's style.
inline Role<void(ImageObject& object, const StringPictureSpec& spec)> renderStringPicture{"render a string picture"};

// The bars and numbers over rect.
inline Role<void(ClipRect rect)> drawBarsAndNumbers{"draw the bars and numbers"};
// The right-click menu is hiding the text window (with mode_veyl sprites 0..9, the bars
// and the numbers are left out).
inline Role<bool()> menuHidesTextWindow{"the menu hides the text window"};
// A plug-in layer sprite ("*" and the layer number) drawn into CompositionSurface.
inline Role<void(int32_t layer, Surface& target, ClipRect rect)> drawPluginLayer{"draw a plug-in layer"};
// The layer's timer; true when the whole screen must be redrawn.
inline Role<bool(int32_t layer, uint32_t now)> tickPluginLayer{"tick a plug-in layer"};
