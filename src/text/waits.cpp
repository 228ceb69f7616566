#include "text/waits.h"

#include <algorithm>
#include <climits>

#include "archive/resource.h"
#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/environment_settings.h"
#include "engine/error.h"
#include "engine/game_reset.h"
#include "engine/input.h"
#include "engine/labels.h"
#include "engine/modal_loop.h"
#include "engine/query_commands.h"
#include "engine/readers.h"
#include "engine/save_data.h"
#include "engine/variables.h"
#include "graphics/image_load.h"
#include "graphics/sprites.h"
#include "sound/sound.h"
#include "text/backlog_viewer.h"
#include "text/text_window.h"
#include "text/wait_cursor.h"

WaitState waitState;
WaitCursor waitCursors[2];

namespace {

bool IsClickOrChar(const Message& m) { return m.type == MsgType::LButtonUp || m.type == MsgType::Char; }

bool Reached(uint32_t deadline) { return int32_t(host->NowMs() - deadline) >= 0; }

// What the turn's message and the input say of a timed wait: true when it should end.
bool TimedWaitEnds(const ModalLoop& loop, bool interruptible, bool* enterMark) {
    if (loop.handled) {
        const Message& m = loop.seen;
        if (m.type == MsgType::LButtonUp && interruptible) return true;
        if (m.type != MsgType::LButtonUp && interruptible && SkipKeyHeld()) return true;
        if (KeyDown(Key::Enter)) *enterMark = true;
        else if (*enterMark) return true;
    }
    return input.skipMode && interruptible;
}

// The auto-mode rule: the time has passed and no voice is playing.
bool AutoModeDone(uint32_t t0) {
    int64_t wait = env.autoModeTime;
    int64_t span = wait >= 0 ? wait : int64_t(waitState.autoStatementLength) * -wait;
    return Reached(t0 + uint32_t(std::min<int64_t>(span, INT32_MAX))) && !VoiceStillPlaying();
}

// A numeric-variable operand: `%` and a number.
int32_t ReadVariableOperand(const char* message) {
    SkipBlanks();
    if (engine.scriptText[engine.scriptPos] != '%') ReportError("構文エラー", Utf8ToCp932(message));
    ++engine.scriptPos;
    int32_t n = ReadNumber();
    NumVar(n);
    return n;
}

void FinishClickCommand() {
    if (engine.resetAtNextCommand) GameStartReset();
    waitState.stateReplaced = false;
}

// The click wait with the right-click mode switched off for the call.
void PlainClickWait() {
    bool saved = waitState.rightClickMenuOff;
    waitState.rightClickMenuOff = true;
    ClickWait();
    waitState.rightClickMenuOff = saved;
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
    ModalLoop loop;
    loop.Turn(2);
    while (!Reached(deadline) && loop.Turn(5)) loop.Animate();
}

// gettimer %var
void CmdGettimer() {
    int32_t n = ReadVariableOperand("gettimerの引数は数字変数です。");
    NumVar(n) = int32_t(host->NowMs() - waitState.timerBase);
}

// click
void CmdClick() {
    PlainClickWait();
    FinishClickCommand();
}

// clickpos %x, %y
void CmdClickpos() {
    int32_t x = ReadVariableOperand("clickposの第一引数は数字変数です。");
    ExpectComma();
    int32_t y = ReadVariableOperand("clickposの第ニ引数は数字変数です。");
    PlainClickWait();
    NumVar(x) = input.clickX;
    NumVar(y) = input.clickY;
    FinishClickCommand();
}

// clickclear
void CmdClickclear() { input.clickX = input.clickY = -1; }

// lrclick
void CmdLrclick() {
    input.leftClicked = input.rightClicked = false;
    int result = 0;
    ModalLoop loop(true);
    while (loop.Turn(5)) {
        if (loop.handled && input.leftClicked) { result = 1; break; }
        if (input.rightClicked) break;
        // A reset asked for from the menu ends the wait too, before the sprites move; the
        // click then counts as none.
        if (ModalLoopMustEnd()) break;
        loop.Animate();
    }
    input.leftClicked = input.rightClicked = false;
    lastResult.number = result;
    FinishClickCommand();
}

// skipoff
void CmdSkipoff() { input.skipMode = input.autoMode = false; }

// isskip %var
void CmdIsskip() {
    int32_t n = ReadVariableOperand("isskipの引数は数字変数です。");
    NumVar(n) = input.autoMode ? 2 : input.skipMode ? 1 : 0;
}

// automode_time ms
void CmdAutomodeTime() { env.autoModeTime = ReadExpression(); }

// automode_time2 min, ms, max
void CmdAutomodeTime2() {
    waitState.autoSpeedMin = ReadExpression();
    ExpectComma();
    env.autoModeTime = ReadExpression();
    ExpectComma();
    waitState.autoSpeedMax = ReadExpression();
}

// automode / mode_ext: auto mode is always offered.
void CmdAutomode() {}

// autoclick ms
void CmdAutoclick() {
    PostToWindow({MsgType::Command, MenuId::ClickDef, 0, 0});
    waitState.autoClickMs = ReadExpression();
    waitState.autoClickOn = waitState.autoClickMs != 0;
}

// clickvoice normal, page
void CmdClickvoice() {
    ReadStringExpr(&waitState.clickVoice[0]);
    ExpectComma();
    ReadStringExpr(&waitState.clickVoice[1]);
}

// clickskippage
void CmdClickskippage() { waitState.clickSkipPage = true; }

void LoadCursorPicture(WaitCursor& cursor, const std::string& spec) {
    LoadImage(cursor.image, spec);
}

void SetCursor(bool relative) {
    int32_t n = ReadExpression();
    ExpectComma();
    std::string picture;
    ReadStringExpr(&picture);
    ExpectComma();
    int32_t x = ReadExpression();
    ExpectComma();
    int32_t y = ReadExpression();
    if (n != 0 && n != 1) ReportError("エラー", Utf8ToCp932("カーソルは０（通常）と１（クリック消去用）です。"));
    WaitCursor& cursor = waitCursors[n];
    cursor.relative = relative;
    cursor.name = picture;
    LoadCursorPicture(cursor, picture);
    cursor.offsetX = x;
    cursor.offsetY = y;
}

// spwait waits on the sprite's own animation; one that can never reach the cell it waits
// for (a single cell, no animation, hidden, a loop mode without an end) returns at once
// instead of hanging, and so does every wait once a reset or quit is asked for.
bool SpriteCanAnimate(const Sprite& s) {
    const ImageObject& o = s.image;
    return !s.name.empty() && s.visible && o.cellCount > 1 && o.cellInterval != kNoAnimation &&
           o.loopMode >= 0 && o.loopMode <= 2;
}

int32_t CurrentCellTime(const ImageObject& o) {
    if (o.cellInterval >= 0) return o.cellInterval;
    if (o.cell >= 0 && size_t(o.cell) < o.cellIntervals.size()) return o.cellIntervals[size_t(o.cell)];
    return 0;
}

// The last cell is shown for one interval that the tick may not cut short; the next
// tick then starts the animation again at once.
void HoldLastCell(ImageObject& o) {
    int32_t kept = o.cellInterval;
    int32_t shown = CurrentCellTime(o);
    o.cellInterval = 99999;
    TimedWait(shown, false);
    o.cellInterval = kept;
    o.animStartTime = 0;
}

// spwait n
void CmdSpwait() {
    Sprite& s = SpriteAt(ReadExpression());
    ImageObject& o = s.image;
    if (!SpriteCanAnimate(s)) return;
    if (o.loopMode != 1)
        while (o.cell == 0 && SpriteCanAnimate(s) && !ModalLoopMustEnd()) TimedWait(1, false);
    while (SpriteCanAnimate(s) && !ModalLoopMustEnd()) {
        TimedWait(1, false);
        if (o.loopMode == 1 && o.cell == o.cellCount - 1) {
            TimedWait(CurrentCellTime(o), false);
            return;
        }
        if ((o.loopMode == 0 && o.cell == o.cellCount - 1) || (o.loopMode == 2 && o.cell == 0)) {
            HoldLastCell(o);
            return;
        }
    }
}

// setcursor n, picture, x, y
void CmdSetcursor() { SetCursor(true); }

// abssetcursor n, picture, x, y
void CmdAbssetcursor() { SetCursor(false); }

}  // namespace

void PlaceWaitCursor(int n, int32_t x, int32_t y) {
    const WaitCursor& cursor = waitCursors[n];
    WaitRequest& req = waitState.request;
    req.waitCursor = n + 1;
    req.waitCursorX = cursor.offsetX + (cursor.relative ? x : 0);
    req.waitCursorY = cursor.offsetY + (cursor.relative ? y : 0);
    req.waitIsPage = n == 1;
}

void ResetWaitCursorsForGame() {
    static const char* const kDefaults[2] = {":l/3,160,2;cursor0.bmp", ":l/3,160,2;cursor1.bmp"};
    static const char* const kFiles[2] = {"cursor0.bmp", "cursor1.bmp"};
    for (int n = 0; n < 2; ++n) {
        WaitCursor& cursor = waitCursors[n];
        // The defaults are optional: a game without them simply shows no cursor.
        if (ResourceExists(kFiles[n])) LoadCursorPicture(cursor, kDefaults[n]);
        else FreeImage(cursor.image);
        cursor.name.clear();
        cursor.offsetX = cursor.offsetY = 0;
        cursor.relative = true;
    }
}

void ResetWaitDefaults() {
    waitState = WaitState{};
    for (WaitCursor& cursor : waitCursors) cursor = WaitCursor{};
}

void ResetAutoclickForGame() {
    waitState.autoClickOn = false;
    waitState.autoClickMs = 0;
}

void TimedWait(int32_t ms, bool interruptible) {
    DiscardPendingMessages(IsClickOrChar);
    // A negative time would otherwise be a deadline some fifty days away.
    uint32_t deadline = host->NowMs() + uint32_t(ms > 0 ? ms : 0);
    // Only a wait that a click may end waits for the player.
    ModalLoop loop(interruptible);
    bool enterMark = false;
    while (loop.Turn(2)) {
        if (TimedWaitEnds(loop, interruptible, &enterMark)) break;
        loop.Animate();
        if (Reached(deadline)) break;
    }
}

void ClickWait() {
    WaitRequest& req = waitState.request;
    waitState.waitInterrupted = false;
    ModalLoop settle;   // one message before the wait begins
    settle.Turn(0);
    DiscardPendingMessages(IsClickOrChar);
    input.leftClicked = input.rightClicked = false;
    if (!waitState.autoClickOn && (SkipKeyHeld() || input.skipMode)) {
        req.waitCursor = 0;
        req.resumePosition = -1;
        return;
    }
    if (req.waitCursor != 0) SaveCursorBackground(req);
    uint32_t t0 = host->NowMs();
    if (engine.resetPending) {
        req.waitCursor = 0;
        req.resumePosition = -1;
        return;
    }
    ModalLoop loop(true);
    bool globalsWritten = false;
    bool reset = false;
    for (;;) {
        if (!globalsWritten && int32_t(host->NowMs() - t0) > 1000) {
            if (vars.globalOn) SaveGlobalVariables();   // so that a crash keeps them
            globalsWritten = true;
        }
        if (input.autoMode && AutoModeDone(t0)) break;
        if (waitState.autoClickOn && Reached(t0 + uint32_t(waitState.autoClickMs))) break;
        if (!loop.Turn(5)) {
            reset = true;
            break;
        }
        if (!waitState.autoClickOn) {
            if (input.leftClicked) {
                input.leftClicked = false;
                break;
            }
            if (SkipKeyHeld() || input.skipMode) break;
        }
        if (req.waitCursor != 0 && !waitState.autoClickOn && !waitState.rightClickMenuOff &&
            (input.rightClicked || KeyDown(Key::Escape))) {
            while (KeyDown(Key::Escape) && loop.Turn(0)) {}
            input.rightClicked = false;
            // The script's subroutine runs after the wait is left: the cursor goes first.
            bool subroutine = control.rightClickGosub;
            if (subroutine) {
                RestoreCursorBackground(req);
                req.waitCursor = 0;
            }
            runSystemMenu(-1);
            if (subroutine || engine.resetAtNextCommand || waitState.stateReplaced) {
                req.waitCursor = 0;
                req.resumePosition = -1;
                return;
            }
        }
        // The window procedure keeps a wheel step's delta where the pointer's x goes.
        if (req.waitCursor != 0 && input.lastMessage == MsgType::Wheel && input.pointerX > 0) RunBacklogViewer();
        loop.Animate();
        if (req.waitCursor != 0) AnimateWaitCursor(req);
        // A reset ends the wait after the cursor's frame, before the timers look again.
        if (ModalLoopMustEnd()) {
            reset = true;
            break;
        }
    }
    req.resumePosition = -1;
    if (reset) {
        RestoreCursorBackground(req);
        req.waitCursor = 0;
        return;
    }
    const std::string& voice = waitState.clickVoice[req.waitCursor == 2 ? 1 : 0];
    if (!voice.empty() && !input.skipMode) PlayInterfaceSound(voice, false);
    if (req.waitCursor != 0) RestoreCursorBackground(req);
    req.waitCursor = 0;
}

const CommandEntry kWaitCommandList[] = {
    {"wait", CmdWait},
    {"delay", CmdDelay},
    {"resettimer", CmdResettimer},
    {"waittimer", CmdWaittimer},
    {"gettimer", CmdGettimer},
    {"click", CmdClick},
    {"clickpos", CmdClickpos},
    {"clickclear", CmdClickclear},
    {"lrclick", CmdLrclick},
    {"skipoff", CmdSkipoff},
    {"isskip", CmdIsskip},
    {"automode_time", CmdAutomodeTime},
    {"automode_time2", CmdAutomodeTime2},
    {"automode", CmdAutomode},
    {"mode_ext", CmdAutomode},
    {"autoclick", CmdAutoclick},
    {"clickvoice", CmdClickvoice},
    {"clickskippage", CmdClickskippage},
    {"spwait", CmdSpwait},
    {"setcursor", CmdSetcursor},
    {"abssetcursor", CmdAbssetcursor},
};
const CommandTable waitCommands{kWaitCommandList};
