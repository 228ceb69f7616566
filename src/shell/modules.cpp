/*
 * Describes the shell to the engine as one Module and joins it after the other modules. The tables
 * gather the shell's script commands, its restart defaults, its reset steps and the functions that
 * other modules reach through hooks. RunEngine joins everything before it builds the menu or
 * starts a run.
 */
#include "shell/modules.h"

#include "archive/archive_module.h"
#include "engine/engine_module.h"
#include "engine/roles.h"
#include "graphics/graphics_module.h"
#include "graphics/screen_roles.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/save_menu.h"
#include "shell/system_menu.h"
#include "shell/window.h"
#include "sound/sound_module.h"
#include "text/backlog_viewer.h"
#include "text/text_module.h"
#include "text/waits.h"

namespace {

const CommandTable kCommands[] = {windowCommands, dialogCommands, environmentCommands, systemMenuCommands,
                                  saveMenuCommands};

// Also drops what savename and savenumber set, so a restarted game begins with the default titles
// and slot count.
void RestartDefaults() {
    ResetEnvironmentDefaults();
    LoadSaveDirFromEnvironment();
    ResetSystemMenuDefaults();
    ResetSaveMenuDefaults();
}

const ResetStep kResetSteps[] = {
    {63, EnableRightClickForGame},
    {122, ClearWindowErasedForGame},   // the mark that the right-click menu hides the window
};

const Provision kProvides[] = {
    Provide(windowProc, WindowProc),
    Provide(finishWindowForGame, FinishWindowForGame),
    Provide(pluginsFinishing, NotifyPluginsFinishing),
    Provide(endRun, +[](int status) { DestroyMainWindow(status); }),
    Provide(runSystemMenu, RunSystemMenu),
    Provide(playMenuVoice, PlayMenuVoice),
    Provide(menuHidesTextWindow, +[] { return systemMenu.windowErased; }),
};

// Built at the first call and kept until the process ends, so references to it stay good. The
// single save field is passed as a span of one.
const Module& ShellModule() {
    static const Module module{
        .name = "shell",
        .commands = kCommands,
        .restartDefaults = RestartDefaults,
        .resetSteps = kResetSteps,
        .saveFields = std::span(&systemMenuSaveField, 1),
        .provides = kProvides,
    };
    return module;
}

}  // namespace

void JoinAllModules() {
    static bool joined = false;
    if (joined) return;
    joined = true;
    for (const Module* m : {&EngineModule(), &ArchiveModule(), &GraphicsModule(), &SoundModule(), &TextModule(),
                            &ShellModule()})
        JoinEngine(*m);
}
