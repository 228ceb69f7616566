// What the composition asks of subsystems built elsewhere: the text window, the bars and
// numbers, the right-click menu and the plug-in layers. The bodies in composition_hooks.cpp
// are weak stand-ins that do nothing; the subsystem that owns a hook defines it for real
// (same name and signature) in its own file, and the linker takes that definition.
#pragma once
#include <cstdint>

#include "graphics/surface.h"

// The text window is shown and drawn by the composition.
bool TextWindowVisible();
// Window background and text into target, limited to clip.
void DrawTextWindowInto(Surface& target, ClipRect clip);
// When the window is shown and erasetextwindow is in force: hide it and refresh with the
// window effect. Run by graphics commands before they change anything.
void HideTextWindowFirst();
// erasetextwindow 2: ld, cl and tal leave the window alone.
bool KeepWindowOnStandingChange();
// spreload -1: the text-window picture loaded again from its specification.
void ReloadTextWindowPicture();
// The bars and numbers over rect.
void DrawBarsAndNumbers(ClipRect rect);
// The right-click menu is hiding the text window (with mode_veyl sprites 0..9, the bars
// and the numbers are left out).
bool MenuHidesTextWindow();
// A plug-in layer sprite ("*" and the layer number) drawn into CompositionSurface.
void DrawPluginLayer(int32_t layer, Surface& target, ClipRect rect);
// The layer's timer; true when the whole screen must be redrawn.
bool TickPluginLayer(int32_t layer, uint32_t now);
