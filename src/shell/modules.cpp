#include "shell/modules.h"

#include "archive/archive_module.h"
#include "engine/engine_module.h"
#include "engine/roles.h"
#include "graphics/graphics_module.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/window.h"
#include "sound/sound_module.h"
#include "text/text_module.h"

namespace {

const CommandTable kCommands[] = {windowCommands, dialogCommands, environmentCommands};

void RestartDefaults() {
    ResetEnvironmentDefaults();
    LoadSaveDirFromEnvironment();
}

const Provision kProvides[] = {
    Provide(windowProc, WindowProc),
    Provide(finishWindowForGame, FinishWindowForGame),
    Provide(pluginsFinishing, NotifyPluginsFinishing),
    Provide(endRun, +[](int status) { DestroyMainWindow(status); }),
};

const Module& ShellModule() {
    static const Module module{
        .name = "shell",
        .commands = kCommands,
        .restartDefaults = RestartDefaults,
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
