/*
 * Gathers the graphics commands, reset and load steps, saved fields and provided functions into
 * one Module record for the engine.
 */
#include "graphics/graphics_module.h"

#include "graphics/buttons.h"
#include "graphics/composition.h"
#include "graphics/effects.h"
#include "graphics/filters.h"
#include "graphics/graphics_load.h"
#include "graphics/graphics_save.h"
#include "graphics/image_load.h"
#include "graphics/sprites.h"

namespace {

const CommandTable kCommands[] = {screenCommands, spriteCommands, effectCommands, filterCommands, imageCommands,
                                  buttonCommands};

// ResetImageLoadSettings also drops the registered picture plug-ins, so a restarted script has to
// declare them again with spi.
void RestartDefaults() {
    ResetGraphicsForRestart();
    ResetImageLoadSettings();
    ResetButtonDefaults();
}

// ResetFilters turns the tint and the negative off but leaves the tint colours as they were.
const ResetStep kResetSteps[] = {
    {12, ResetHiddenSpriteRange},
    {40, ResetScreenFlags},
    {41, ResetSpriteFlags},
    {42, ResetButtonsForGame},
    {62, ResetEffectSpeed},
    {101, EmptyDirtyRect},
    {110, PresentBlackScreen},
    {111, ResetCompositionSurfaces},
    {120, ClearSpriteTables},
    {121, ClearStandingNames},
    {151, ResetFilters},
};

}  // namespace

const Module& GraphicsModule() {
    // Built on the first call and kept afterwards, so the returned reference stays valid.
    static const Module module{
        .name = "graphics",
        .commands = kCommands,
        .restartDefaults = RestartDefaults,
        .resetSteps = kResetSteps,
        .loadSteps = GraphicsLoadSteps(),
        .waitTurn = AnimateSprites,
        .saveFields = GraphicsSaveFields(),
        .provides = GraphicsSaveProvisions(),
    };
    return module;
}
