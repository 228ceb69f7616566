// The game-start reset: one ordered routine that returns every subsystem to the state
// in which *start begins, without reloading the script. The numbered steps keep their
// order. A step whose subsystem is not built yet is named in a comment (subsystem:
// step); that subsystem puts its call in that place.
#include "engine/game_reset.h"

#include "archive/archive.h"
#include "engine/engine_state.h"
#include "archive/file_commands.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "engine/save_data.h"
#include "engine/variables.h"
#include "graphics/composition.h"
#include "graphics/effects.h"
#include "graphics/filters.h"
#include "graphics/sprites.h"
#include "shell/window.h"
#include "sound/sound.h"
#include "text/text_window.h"
#include "text/display.h"
#include "text/traps.h"
#include "text/waits.h"

void GameStartReset() {
    ChargeCommandBudget(kResetCost);

    // 1. Line tag, kinsoku, hidden sprite range.
    mainLoop.lineTagDone = false;
    ResetKinsokuForGame();
    ResetHiddenSpriteRange();

    // 2. CSV files: an open CSV file is closed, and deleted when it was fetched
    //    from the archives.
    CloseCsvFile();

    // 3. Archives: the archive index is built if the archives are enabled and it
    //    is not built yet (before any picture below is loaded).
    if (archiveSettings.enabled && !ArchiveIndexBuilt()) BuildArchiveIndex();

    // 4. Flags and names cleared:
    //    CSV files: the file name. Input traps: the lr_trap_value arming.
    //    Text window: indent and textHidden. Composition, sprites: humanOrder, allSpritesHidden,
    //    allSprite2Hidden (below). Buttons: the btndef picture specification, the button
    //    timeout (-1). Sound: musicSaved. Backlog: lookbackOn set.
    ResetScreenFlags();
    ResetSpriteFlags();

    // 5. Sound: everything stops, nothing fades (the CD and music fade-out
    //    times are 0 for the call); the music thread is started if it is not
    //    running; the CD audio device is closed.
    StopSoundForGameStart();

    // 6. Save point, right click, waits and modes.
    savePoint.on = true;
    // Right-click menu: rightClickEnabled set.
    engine.resetAtNextCommand = false;
    input.skipMode = false;
    input.autoMode = false;
    ResetAutoclickForGame();
    // Selections: the exit marks of the selection loop cleared.
    ResetEffectSpeed();
    // Sound, CD audio: the recorded MP3, MIDI and wave names
    // emptied, the CD track -1.
    ForgetRecordedSound();

    // 7. Backlog: its lists and current page emptied, committed cleared and
    //    the page committed, then the current tag emptied.

    // 8. Traps and the text window.
    ClearTrapLabels();   // the click-trap and timer-trap labels
    ResetTextWindowForGame();   // textFontName into pageFontName, the window fields

    // 9. The wait cursors ":l/3,160,2;cursor0.bmp" and ":l/3,160,2;cursor1.bmp" loaded
    //    with optional load; names empty, offsets 0, 0, relative flags 1.
    ResetWaitCursorsForGame();

    // 10. Composition: DirtyRect emptied. The text cursor to column 0, line 0, the
    //     text-button table emptied, the wait request to none.
    ResetDisplayForGame();
    EmptyDirtyRect();

    // 11. DisplaySurface black and copied to the window.
    PresentBlackScreen();
    ResetCompositionSurfaces();
    ClearTextPixelsForGame();   // the glyph scratch surfaces and TextLayer black, mask zero
    // Composition: CompositionSurface, BackgroundObject black, their file names forgotten;
    // backgroundName "black".

    // 12. Sprites: the 1000 sprites' names cleared and positions 0, 0; the 256 rotated
    //     sprites' names cleared and blend normal. Composition, right-click menu: the mark that
    //     the right-click menu hides the text window cleared; the three standingName
    //     entries cleared. Bars and numbers: every bar and number entry free.
    ClearSpriteTables();
    ClearStandingNames();

    // 13. Local variables.
    ClearLocalVariables();

    // 14. The jump to *start.
    JumpToLabel("start");

    // 15. The call stack; screen filters: the monochrome and negative filters off.
    control.callDepth = 0;
    ResetFilters();
}
