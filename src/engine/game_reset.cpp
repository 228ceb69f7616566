#include "engine/game_reset.h"

#include "engine/engine_state.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "engine/save_data.h"
#include "engine/variables.h"
#include "shell/window.h"
#include "sound/sound.h"

// The steps run in this order; a subsystem not built yet has nothing to reset.
void GameStartReset() {
    mainLoop.lineTagDone = false;
    StopAllSound();
    savePoint.on = true;
    engine.resetAtNextCommand = false;
    input.skipMode = false;
    input.autoMode = false;
    PresentBlackScreen();
    ClearLocalVariables();
    JumpToLabel("start");
    control.callDepth = 0;
}
