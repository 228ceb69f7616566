// The text window of a 640 × 480 game as after the game-start reset, for tests and
// benchmarks that draw text without running a game.
#pragma once
#include "engine/engine_state.h"
#include "graphics/surface.h"
#include "text/glyphs.h"
#include "text/text_window.h"

// The window and its layer reset and cleared, drawing onto `display`.
inline void ResetTextScreen(Surface* display) {
    engine.screenWidth = 640;
    engine.screenHeight = 480;
    InitTextWindow();
    ResetTextWindowForGame();
    ClearTextPixelsForGame();
    textScreen = TextScreen{};
    textScreen.display = display;
}
