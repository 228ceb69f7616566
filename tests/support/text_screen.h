// The text window of a 640 × 480 game as after the game-start reset, on the real screen
// of the headless host, for tests and benchmarks that draw text without running a game.
#pragma once
#include <algorithm>
#include <cstdint>

#include "engine/engine_state.h"
#include "graphics/composition.h"
#include "graphics/surface.h"
#include "platform/headless_host.h"
#include "platform/host_options.h"
#include "text/glyphs.h"
#include "text/text_window.h"

// The window and its layer reset and cleared; the display, the background and the
// composition all of one grey, so that composing a cell gives the grey the display had.
inline void ResetTextScreen(uint8_t grey) {
    static HostOptions options;
    options.headless = true;
    options.maxTimeMs = 0xFFFFFFFF;
    host = OpenHeadlessHost(options);
    engine.screenWidth = 640;
    engine.screenHeight = 480;
    ResetGraphicsForRestart();   // no sprite, standing picture or filter left from before
    EnsureScreenSurfaces();
    for (Surface* s : {&DisplaySurface(), &screen.background.surface, &CompositionSurface()})
        std::fill(s->pixels.begin(), s->pixels.end(), grey);
    InitTextWindow();
    ResetTextWindowForGame();
    ClearTextPixelsForGame();
}
