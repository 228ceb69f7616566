// Weak stand-ins for the hooks of composition_hooks.h: each does nothing until its
// subsystem defines the function for real.
#include "graphics/composition_hooks.h"

[[gnu::weak]] bool TextWindowVisible() { return false; }
[[gnu::weak]] void DrawTextWindowInto(Surface&, ClipRect) {}
[[gnu::weak]] void HideTextWindowFirst() {}
[[gnu::weak]] bool KeepWindowOnStandingChange() { return false; }
[[gnu::weak]] void ReloadTextWindowPicture() {}
[[gnu::weak]] void DrawBarsAndNumbers(ClipRect) {}
[[gnu::weak]] bool MenuHidesTextWindow() { return false; }
[[gnu::weak]] void DrawPluginLayer(int32_t, Surface&, ClipRect) {}
[[gnu::weak]] bool TickPluginLayer(int32_t, uint32_t) { return false; }
