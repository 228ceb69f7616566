// The game-start reset of Part 1.6: one ordered routine that returns every subsystem to
// the state in which *start begins, without reloading the script. The steps are the
// Part's, in its order. A step whose subsystem is not built yet is named in a comment
// (Part, step); its subsystem's issue puts the call in that place.
#include "engine/game_reset.h"

#include "archive/archive.h"
#include "engine/engine_state.h"
#include "engine/file_commands.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "engine/save_data.h"
#include "engine/variables.h"
#include "shell/window.h"
#include "sound/sound.h"
#include "text/traps.h"

void GameStartReset() {
    // 1. Line tag, kinsoku, hidden sprite range.
    mainLoop.lineTagDone = false;
    // Part 4.3: kinsokuOff cleared.
    // Part 3.4: hiddenSpriteRange becomes empty (9999 to -9999).

    // 2. Part 1.7 (CSV): an open CSV file is closed, and deleted when it was fetched
    //    from the archives.
    CloseCsvFile();

    // 3. Parts 2.1, 2.2: the archive index is built if the archives are enabled and it
    //    is not built yet (before any picture below is loaded).
    if (archiveSettings.enabled && !ArchiveIndexBuilt()) BuildArchiveIndex();

    // 4. Flags and names cleared:
    //    Part 1.7: the CSV file name. Part 4.7: the lr_trap_value arming.
    //    Part 4.1: indent and textHidden. Parts 3.3, 3.4: humanOrder, allSpritesHidden,
    //    allSprite2Hidden. Part 3.7: the btndef picture specification, the button
    //    timeout (-1). Part 5.1: musicSaved. Part 4.5: lookbackOn set.

    // 5. Sound: everything stops, nothing fades (Part 5.1: the CD and music fade-out
    //    times are 0 for the call); Part 5.2: the music thread is started if it is not
    //    running; Part 5.3: the CD audio device is closed.
    StopSoundForGameStart();

    // 6. Save point, right click, waits and modes.
    savePoint.on = true;
    // Part 6.3: rightClickEnabled set.
    engine.resetAtNextCommand = false;
    input.skipMode = false;
    input.autoMode = false;
    // Part 4.4: autoclick cleared. Part 4.6: the exit marks of the selection loop cleared.
    // Part 3.5: effectSpeed 0. Parts 5.1, 5.3: the recorded MP3, MIDI and wave names
    // emptied, the CD track -1.
    ForgetRecordedSound();

    // 7. Part 4.5: the backlog's lists and current page emptied, committed cleared and
    //    the page committed, then the current tag emptied.

    // 8. Traps and the text window.
    ClearTrapLabels();   // Part 4.7: the click-trap and timer-trap labels
    // Part 4.1: textFontName copied into pageFontName; the other text window fields to
    // their values after the reset (the text colour white).

    // 9. Parts 3.2, 4.4: the wait cursors ":l/3,160,2;cursor0.bmp" and
    //    ":l/3,160,2;cursor1.bmp" loaded with optional load; names empty, offsets 0, 0,
    //    relative flags 1.

    // 10. Part 3.3: DirtyRect emptied. Part 4.3: the text cursor to column 0, line 0,
    //     the text-button table emptied. Part 4.4: the wait request to none.

    // 11. DisplaySurface black and copied to the window.
    PresentBlackScreen();
    // Parts 3.3, 4.1, 4.2: CompositionSurface, BackgroundObject, the glyph scratch
    // surface and TextLayer black, their file names forgotten, the TextLayer mask zero;
    // backgroundName "black".

    // 12. Part 3.4: the 1000 sprites' names cleared and positions 0, 0; the 256 rotated
    //     sprites' names cleared and blend normal. Parts 3.3, 6.3: the mark that the
    //     right-click menu hides the text window cleared; the three standingName
    //     entries cleared. Part 3.8: every bar and number entry free.

    // 13. Local variables.
    ClearLocalVariables();

    // 14. The jump to *start.
    JumpToLabel("start");

    // 15. The call stack; Part 3.6: the monochrome and negative filters off.
    control.callDepth = 0;
}
