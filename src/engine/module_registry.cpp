/*
 * Attaches the script commands by calling one registration function per group, in a fixed order
 * that starts with control and variables and ends with the text window. The functions take no
 * arguments and give no result to check.
 */
#include "engine/module_registry.h"

#include "archive/resource.h"
#include "engine/arithmetic.h"
#include "engine/error.h"
#include "archive/file_commands.h"
#include "engine/labels.h"
#include "engine/query_commands.h"
#include "engine/strings.h"
#include "engine/variables.h"
#include "graphics/composition.h"
#include "graphics/effects.h"
#include "graphics/filters.h"
#include "graphics/sprites.h"
#include "graphics/image_load.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/window.h"
#include "sound/sound.h"
#include "text/text_window.h"
#include "text/display.h"
#include "text/waits.h"

// A new group needs two additions in this file: the header that declares its function, and the
// call in this list.
void RegisterAllCommands() {
    RegisterControlCommands();
    RegisterVariableCommands();
    RegisterArithmeticCommands();
    RegisterStringCommands();
    RegisterErrorCommands();
    RegisterWindowCommands();
    RegisterDialogCommands();
    RegisterEnvironmentCommands();
    RegisterWaitCommands();
    RegisterDisplayCommands();
    RegisterArchiveCommands();
    RegisterQueryCommands();
    RegisterFileCommands();
    RegisterCsvCommands();
    RegisterSoundCommands();
    RegisterScreenCommands();
    RegisterSpriteCommands();
    RegisterEffectCommands();
    RegisterFilterCommands();
    RegisterImageCommands();
    RegisterTextWindowCommands();
}
