// The window's message queue and the one loop under every wait, selection, menu, effect
// and fade: each of those is a small body around a ModalLoop.
#pragma once
#include <cstdint>

#include "engine/engine_state.h"
#include "engine/input.h"
#include "engine/roles.h"
#include "platform/host.h"

// Queues a message for the window procedure, as posting to the window does.
void PostToWindow(const Message& m);
// The next pending message, posted ones first; false when there is none.
bool TakeMessage(Message* m);
// Removes the pending messages that `match` picks; the others stay in their order.
void DiscardPendingMessages(bool (*match)(const Message&));
// Takes the first pending message of this type out of the queue, unhandled, the others
// keeping their order; false when there is none.
bool TakePendingMessage(MsgType type);

// What every modal loop leaves for: a reset due now, a restart or the end of the run.
inline bool ModalLoopMustEnd() { return engine.resetPending || engine.restartRequested || engine.quitRequested; }

// One modal loop. The body puts the three parts of its turn where its order needs them:
// Turn() where it waits for a message, then its own checks of the message, the time and
// the input, and Animate() before or after the checks that end the loop.
//
// Turn(pauseMs) is false, and does nothing, when the loop must end (ModalLoopMustEnd).
// Otherwise it charges one step of the command budget, so that a run with a budget
// cannot hang in a wait; on the first turn of a player wait it takes a due save-point
// snapshot, so that a save made from the wait has the page's state; then it waits
// pauseMs and hands at most one message to the window procedure (`handled`, `seen`).
// Animate() runs every room's wait duty: the sprite animation and its refresh. Effects
// and fades do not animate.
// Rest(ms) waits without handing on a message: the pacing inside an effect's frame, and
// the loops that show frames without taking input (shakes, the CD fade).
struct ModalLoop {
    // A player wait (a click may end it) takes autoplay input and the snapshot.
    explicit ModalLoop(bool playerWait = false);
    ~ModalLoop();
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;

    bool Turn(int pauseMs);
    void Animate();
    void Rest(int ms);

    bool handled = false;   // the last turn handed a message to the window procedure
    Message seen;           // ... and this was it; empty when none was
    bool playerWait;
    int turns = 0;
};
