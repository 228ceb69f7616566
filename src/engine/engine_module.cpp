/*
 * Describes the engine core as a Module: its command tables, the defaults for a restart, the steps
 * of a reset and the fields to save. RestartDefaults also drops the user commands and settings,
 * while the reset steps clear play state and send the script to its start label.
 */
#include "engine/engine_module.h"

#include "engine/arithmetic.h"
#include "engine/dispatcher.h"
#include "engine/engine_save.h"
#include "engine/environment_settings.h"
#include "engine/error.h"
#include "engine/input.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "engine/query_commands.h"
#include "engine/save_data.h"
#include "engine/strings.h"
#include "engine/variables.h"

namespace {

void RestartDefaults() {
    engine.screenWidth = 640;
    engine.screenHeight = 480;
    engine.globalBorder = 200;
    engine.gameStarted = false;
    engine.restartRequested = false;
    engine.resetPending = false;
    engine.resetAtNextCommand = false;
    defsubNames.clear();
    control = ControlState{};
    lineReading = LineReading{};
    env.waveOn = true;
    env.cdAudioOn = true;
    env.kidokuMode = true;
    // This flag is held in both env and mainLoop, so the two are set together.
    mainLoop.kidokuMode = true;
    env.textSpeedIndex = 1;
    ResetSaveDefaults();
}

const CommandTable kCommands[] = {controlCommands, conditionCommands, variableCommands, arithmeticCommands,
                                  stringCommands,  queryCommands,     errorCommands,    saveCommands};

const ResetStep kResetSteps[] = {
    {10, [] { mainLoop.lineTagDone = false; }},
    {60,
     [] {
         // Dispatch calls GameStartReset instead of the command while resetAtNextCommand is set,
         // so it has to be cleared here or the next command would be dropped too.
         savePoint.on = true;
         engine.resetAtNextCommand = false;
         input.skipMode = false;
         input.autoMode = false;
     }},
    {130, ClearLocalVariables},
    {140, [] { JumpToLabel("start"); }},
    {150, [] { control.callDepth = 0; }},
};

}  // namespace

// Built on the first call and kept for the process, so the reference stays valid.
const Module& EngineModule() {
    static const Module module{
        .name = "engine",
        .commands = kCommands,
        .restartDefaults = RestartDefaults,
        .resetSteps = kResetSteps,
        .saveFields = EngineSaveFields(),
    };
    return module;
}
