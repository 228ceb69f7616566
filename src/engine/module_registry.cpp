#include "engine/module_registry.h"

#include "engine/error.h"
#include "engine/labels.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/window.h"
#include "text/waits.h"

void RegisterAllCommands() {
    RegisterControlCommands();
    RegisterErrorCommands();
    RegisterWindowCommands();
    RegisterDialogCommands();
    RegisterEnvironmentCommands();
    RegisterWaitCommands();
}
