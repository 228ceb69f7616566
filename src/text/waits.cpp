#include "text/waits.h"

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "shell/window.h"

WaitState waitState;

namespace {

bool IsClickOrChar(const Message& m) { return m.type == MsgType::LButtonUp || m.type == MsgType::Char; }

// Runs one pass: a message if one is pending; true when the wait should end.
bool TimedWaitPass(bool interruptible, bool* enterMark) {
    host->Sleep(2);
    Message m;
    if (TakeMessage(&m)) {
        WindowProc(m);
        if (m.type == MsgType::LButtonUp && interruptible) return true;
        if (m.type != MsgType::LButtonUp && interruptible && SkipKeyHeld()) return true;
        if (KeyDown(Key::Enter)) *enterMark = true;
        else if (*enterMark) return true;
    }
    return input.skipMode && interruptible;
}

// wait ms
void CmdWait() { TimedWait(ReadExpression(), false); }

// delay ms
void CmdDelay() { TimedWait(ReadExpression(), true); }

// resettimer
void CmdResettimer() { waitState.timerBase = host->NowMs(); }

// waittimer ms
void CmdWaittimer() {
    uint32_t deadline = waitState.timerBase + uint32_t(ReadExpression());
    PumpOne(2);
    while (int32_t(host->NowMs() - deadline) < 0) PumpOne(5);
}

// gettimer %var
void CmdGettimer() {
    SkipBlanks();
    if (engine.scriptText[engine.scriptPos] != '%')
        ReportError("構文エラー", Sjis("gettimerの引数は数字変数です。"));
    ++engine.scriptPos;
    int32_t n = ReadNumber();
    NumVar(n) = int32_t(host->NowMs() - waitState.timerBase);
}

}  // namespace

void TimedWait(int32_t ms, bool interruptible) {
    DiscardPendingMessages(IsClickOrChar);
    uint32_t deadline = host->NowMs() + uint32_t(ms);
    if (engine.resetPending) return;
    // Only a wait that a click may end waits for the player.
    int playerWait = interruptible ? 1 : 0;
    playerWaitDepth += playerWait;
    bool enterMark = false;
    for (;;) {
        if (TimedWaitPass(interruptible, &enterMark)) break;
        if (int32_t(host->NowMs() - deadline) >= 0 || engine.resetPending) break;
    }
    playerWaitDepth -= playerWait;
}

void RegisterWaitCommands() {
    SetCommandHandler("wait", CmdWait);
    SetCommandHandler("delay", CmdDelay);
    SetCommandHandler("resettimer", CmdResettimer);
    SetCommandHandler("waittimer", CmdWaittimer);
    SetCommandHandler("gettimer", CmdGettimer);
}
