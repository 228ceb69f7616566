// Click waits, timed waits, skip and auto modes, and the script timer.
#pragma once
#include <cstdint>
#include <string>

#include "engine/module.h"
#include "graphics/surface.h"

struct WaitRequest {
    int32_t waitCursor = 0;    // 0 none, 1 cursor 0 (click wait), 2 cursor 1 (page wait)
    int32_t waitCursorX = 0, waitCursorY = 0;
    int32_t waitIsPage = 0;    // 0 a click wait, 1 a page wait, 2 a selection
    // Where a right-click subroutine returns: the wait's own `@` or `\`, so that the wait
    // comes again and the rest of the line follows; -1: after the statement.
    int32_t resumePosition = -1;
};

struct WaitState {
    WaitRequest request;
    bool pageSkipLatch = false;
    bool clickSkipPage = false;
    int32_t autoStatementLength = 0;
    bool autoClickOn = false;  // autoclick is in force
    int32_t autoClickMs = 0;
    int32_t autoSpeedMin = 0, autoSpeedMax = 0;   // automode_time2, for the auto-speed dialog
    std::string clickVoice[2];
    uint32_t timerBase = 0;    // the last resettimer
    bool waitInterrupted = false;
    bool stateReplaced = false;
    bool rightClickMenuOff = false;   // click and clickpos switch the right-click mode off
};
extern WaitState waitState;

// The two wait cursors: 0 for click waits, 1 for page waits.
struct WaitCursor {
    ImageObject image;
    std::string name;        // the image given to setcursor
    int32_t offsetX = 0, offsetY = 0;
    bool relative = true;    // the offset is added to the next text cell's position
};
extern WaitCursor waitCursors[2];

// The defaults of a new run of the script (a restart).
void ResetWaitDefaults();
// The wait request for cursor n at the text cell (x, y).
void PlaceWaitCursor(int n, int32_t x, int32_t y);
// The default cursor pictures, loaded when they are there; names empty, offsets 0, 0.
void ResetWaitCursorsForGame();
// autoclick off.
void ResetAutoclickForGame();

// The click wait; uses and clears the wait request.
void ClickWait();
// The shell: what a right click (or Esc) in a click wait or a selection does, by the
// right-click mode: the menu, the backlog, the script's subroutine or nothing (code -1);
// a code of 0 or more runs that system call.
inline Role<void(int32_t code)> runSystemMenu{"the right-click menu"};
// Waits ms milliseconds; an interruptible wait (delay, !d) also ends on a click,
// the skip key or skip mode. Enter pressed and released ends both kinds.
void TimedWait(int32_t ms, bool interruptible);

extern const CommandTable waitCommands;
