/*
 * Joins the text code to the engine as one Module record: its commands, restart defaults, numbered
 * reset and load steps, a step duty, save fields and the functions it offers to other modules.
 * Most entries only name functions and tables defined elsewhere; the few lambdas adapt a signature
 * or expose a field. TextModule builds the record and hands out a reference to it.
 */
#include "text/text_module.h"

#include "engine/main_loop.h"
#include "engine/roles.h"
#include "graphics/screen_roles.h"
#include "text/backlog.h"
#include "text/display.h"
#include "text/glyphs.h"
#include "text/ruby.h"
#include "text/selection.h"
#include "text/string_pictures.h"
#include "text/text_input.h"
#include "text/text_load.h"
#include "text/text_save.h"
#include "text/text_window.h"
#include "text/traps.h"
#include "text/waits.h"

namespace {

// A command table counts as part of this module only when listed here; defining and exporting one
// is not enough.
const CommandTable kCommands[] = {textWindowCommands, rubyCommands, textSpriteCommands, displayCommands,
                                  waitCommands, backlogCommands, selectionCommands, trapCommands,
                                  inputQueryCommands, textInputCommands, textButtonCommands};

void RestartDefaults() {
    ResetDisplayDefaults();
    ResetWaitDefaults();
    ResetBacklogDefaults();
    ResetSelectionDefaults();
    ClearTrapLabels();
}

// Listed by ascending number. Step 81 copies textFontName into pageFontName and sizes the window
// from the screen, while 112 blanks the layer the page is drawn on.
const ResetStep kResetSteps[] = {
    {11, ResetKinsokuForGame},
    {42, [] { backlog.lookbackOn = true; }},
    {61, ResetAutoclickForGame},
    {62, ClearSelectionExitMarks},
    {70, ResetBacklogForGame},
    {80, ClearTrapLabels},           // the click-trap and timer-trap labels
    {81, ResetTextWindowForGame},    // textFontName into pageFontName, the window fields
    {90, ResetWaitCursorsForGame},   // ":l/3,160,2;cursor0.bmp" and cursor1, if they are there
    {91, LoadDefaultScrollPictures},
    {100, ResetDisplayForGame},
    {112, ClearTextPixelsForGame},   // the glyph scratch surfaces and TextLayer black, mask zero
};

// Holds the address of the armed flag, not its value, so a trap armed later needs no new
// registration.
const StepDuty kStepDuties[] = {{&trapState.armed, RunTrapCheck}};

const Provision kProvides[] = {
    Provide(showDisplayStatement, +[](const char* line) { ShowDisplayStatement(line, 0); }),
    Provide(pageNearlyFull, +[](int32_t margin) { return textCursor.line >= textWindow.rows - margin; }),
    Provide(setCurrentTag, SetCurrentTag),
    Provide(writeBacklogLists, WriteBacklogLists),
    Provide(readBacklogLists, ReadBacklogLists),
    // What graphics asks of the text window.
    Provide(textWindowVisible, TextWindowVisible),
    Provide(drawTextWindowInto, +[](Surface& target, ClipRect clip) { DrawTextWindow(target, &clip); }),
    Provide(hideTextWindowFirst, HideTextWindowFirst),
    Provide(keepWindowOnStandingChange, +[] { return textWindow.keepOnStandingChange != 0; }),
    Provide(reloadTextWindowPicture, ReloadTextWindowPicture),
    Provide(textWindowPicture, +[] { return &textWindow.windowImage; }),
    Provide(textWindowRect, WindowRect),
    Provide(renderStringPicture, RenderStringPicture),
    Provide(drawSelectionTextButton, DrawSelectionTextButton),
    Provide(selectionTextButtonsChosen, FinishSelectionByButtons),
    Provide(findTextButton, FindTextButton),
    Provide(drawTextButton, DrawTextButton),
    Provide(drawTextButtonsNormal, DrawTextButtonsNormal),
    Provide(buttonWaitKeepsTextWindow, +[] { return textWindow.buttonWaitKeepsWindow != 0; }),
};

}  // namespace

const Module& TextModule() {
    // Built on the first call and shared by later ones. The arrays it refers to have static
    // storage, so the record stays usable for the whole run.
    static const Module module{
        .name = "text",
        .commands = kCommands,
        .restartDefaults = RestartDefaults,
        .resetSteps = kResetSteps,
        .loadSteps = TextLoadSteps(),
        .stepDuties = kStepDuties,
        .saveFields = TextSaveFields(),
        .provides = kProvides,
    };
    return module;
}
