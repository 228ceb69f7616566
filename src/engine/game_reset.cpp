// The game-start reset: one ordered routine that returns every room to the state in
// which *start begins, without reloading the script. Each room lists its steps in its
// Module record under the step's number (× 10, plus its place in the step); they run in
// that order, so the rooms' steps interleave as the list below has them:
//  1 line tag, kinsoku, hidden sprite range     9 the default wait cursors
//  2 the CSV file closed                       10 text cursor home, text buttons, wait
//  3 the archive index built                      request; DirtyRect emptied
//  4 screen and sprite flags                   11 the screen black; composition surfaces;
//  5 all sound stopped, nothing fades              the text pixels
//  6 save point, reset request, skip, auto,    12 sprite tables, standing names, the
//    autoclick, right clicks on, effect           menu's mark of the erased window
//    speed, recorded sound                     13 local variables
//  7 the backlog emptied                       14 the jump to *start
//  8 trap labels, the text window's fields     15 the call stack; the screen filters
#include "engine/game_reset.h"

#include "engine/main_loop.h"
#include "engine/module.h"

void GameStartReset() {
    ChargeCommandBudget(kResetCost);
    RunResetSteps();
}
