// The window's message queue and the one loop under every wait, selection, menu and
// effect: each of those is a small body around ModalTurn or PumpOne.
#pragma once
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

// Waits pauseMs, then hands at most one message to the window procedure; true when one
// was handled, and then *seen (when given) is that message.
bool PumpOne(int pauseMs, Message* seen = nullptr);

// What every modal loop leaves for: a reset due now, a restart or the end of the run.
inline bool ModalLoopMustEnd() { return engine.resetPending || engine.restartRequested || engine.quitRequested; }

// One turn of a modal loop: PumpOne, then every room's wait duty (sprite animation) and
// one step of the command budget. False when the loop must end now (ModalLoopMustEnd).
bool ModalTurn(int pauseMs, Message* seen = nullptr);
