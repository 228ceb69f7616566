/*
 * Drives the script one step at a time. RunMainLoop enters at *define or goes on from the current
 * position, then alternates decoded steps with single full steps until the phase ends or a restart
 * is requested. Step chooses by the byte at engine.scriptPos: it passes separators and comments,
 * logs labels, calls the name tag subroutine, dispatches commands, or leaves the text to
 * RunDisplayStatement. mainLoop.lineTagDone links the last two, so that a line whose tag was
 * handled is shown without a second call.
 */
#include "engine/main_loop.h"

#include <algorithm>
#include <cstring>

#include "engine/decoded_steps.h"
#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/game_reset.h"
#include "engine/input.h"
#include "engine/labels.h"
#include "engine/read_logs.h"
#include "engine/readers.h"
#include "engine/save_data.h"
#include "engine/variables.h"
#include "platform/end_request.h"
#include "platform/host.h"
#include "platform/host_options.h"
#include "platform/process_environment.h"

MainLoopState mainLoop;
LineReading lineReading;
TextCursor textCursor;

namespace {

// The tag text runs to the next `]` on the same line.
void RunNameTag() {
    // The return position is the bracket itself, not the end of the tag. For `[[name]]` Step has
    // already moved to the second bracket, so the tag read below is `name`.
    PushReturn(engine.scriptPos);
    const char* s = engine.scriptText.data();
    int32_t p = engine.scriptPos + 1;
    std::string tag;
    while (s[p] != ']' && s[p] != '\n' && s[p] != '\0') tag += s[p++];
    setCurrentTag(tag);
    JumpToLabel(lineReading.pretextgosubLabel);
    savePoint.on = false;
    mainLoop.lineTagDone = true;
}

// 【 ... 】 become [[ ... ]] in place; the script keeps its length.
void RewriteFullWidthBrackets() {
    // Each full-width bracket takes two bytes in CP932, as do `[[` and `]]`, so label positions
    // and file ends stay valid.
    char* s = engine.scriptText.data();
    int32_t p = engine.scriptPos;
    s[p] = '[';
    s[p + 1] = '[';
    for (int32_t q = p + 2; s[q] != '\0'; ++q) {
        if (uint8_t(s[q]) == 0x81 && uint8_t(s[q + 1]) == 0x7A) {
            s[q] = ']';
            s[q + 1] = ']';
            break;
        }
        // Trail bytes are stepped over; otherwise a character ending in 0x81 and followed by `z`
        // (0x7A) would pass for the closing bracket.
        if (IsLeadByte(uint8_t(s[q])) && s[q + 1] != '\0') ++q;
    }
}

void AppendFullWidthNumber(std::string& line, int32_t value) {
    // Negating as unsigned keeps INT32_MIN correct. Digits are collected lowest first and written
    // in reverse: -12 gives 81 7C, 82 50, 82 51, and 0 still gives one digit.
    uint32_t magnitude = uint32_t(value);
    if (value < 0) {
        line += "\x81\x7C";
        magnitude = 0u - magnitude;
    }
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char(magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (n > 0) {
        line += '\x82';
        line += char(0x4F + digits[--n]);
    }
}

bool AtLineStart() {
    int32_t p = engine.scriptPos;
    if (p == 0) return true;
    char before = engine.scriptText[p - 1];
    return before == '\n' || before == '\r';
}

void RunDisplayStatement(bool definePhase) {
    // The first text of a line calls the tag subroutine with an empty tag and consumes nothing.
    // The pushed position is the start of the text, which is shown once control is back there with
    // lineTagDone set.
    if (!mainLoop.lineTagDone && lineReading.pretextgosub && AtLineStart()) {
        if (StepRecordsSavePoint(definePhase)) RecordSavePoint(engine.scriptPos);
        PushReturn(engine.scriptPos);
        setCurrentTag("");
        JumpToLabel(lineReading.pretextgosubLabel);
        savePoint.on = false;
        mainLoop.lineTagDone = true;
        return;
    }
    if (definePhase)
        ReportError("定義ブロックエラー", Utf8ToCp932("*defineブロックには、表示文はおけません。"));
    // Cleared for the next line, which needs its own tag call.
    mainLoop.lineTagDone = false;
    std::string& line = mainLoop.line;
    line.clear();
    const char* s = engine.scriptText.data();
    bool braced = false;
    bool cutAtWait = false;
    for (;;) {
        int32_t p = engine.scriptPos;
        unsigned char c = uint8_t(s[p]);
        if (c == '\n' || c == '\0') break;
        // Text in braces is copied as it stands, so `$`, `%` and wait marks inside it are not
        // acted on here.
        if (braced) {
            line += char(c);
            ++engine.scriptPos;
            if (c == '}') braced = false;
            continue;
        }
        // Both bytes go together, because a trail byte can equal `\` (0x5C) or another special
        // character.
        if (IsLeadByte(c) && s[p + 1] != '\0') {
            line += char(c);
            line += s[p + 1];
            engine.scriptPos += 2;
            continue;
        }
        if (c == '{') {
            line += char(c);
            ++engine.scriptPos;
            braced = true;
            continue;
        }
        // With textgosub the statement ends just after its wait mark: `ab@cd` shows `ab@` and
        // leaves `cd` for a later step.
        if (lineReading.textgosub && (c == '@' || c == '\\')) {
            line += char(c);
            ++engine.scriptPos;
            cutAtWait = true;
            break;
        }
        if (c == '$') {
            std::string text;
            ReadString(&text);
            line += text;
            continue;
        }
        // A `!` two bytes back, as in `!s%1`, keeps the `%` in the line unexpanded.
        if ((c == '%' || c == '?') && !(p >= 2 && s[p - 2] == '!')) {
            AppendFullWidthNumber(line, ReadNumber());
            continue;
        }
        line += char(c);
        ++engine.scriptPos;
    }
    // A line already cut at a wait mark gets no page mark added.
    if (!cutAtWait) {
        if (lineReading.linepage) line += '\\';
        if (lineReading.linepage2)
            line += pageNearlyFull(lineReading.linepage2Margin) ? '\\' : '@';
    }
    TakeSavePointSnapshot();   // the statement may wait, and a save from there needs it
    showDisplayStatement(line.c_str());
    // A reset requested by now runs here, before the loop takes another step.
    if (engine.resetAtNextCommand) GameStartReset();
}

// Passing an unread byte in read mode ends skip mode; then the byte is read.
void MarkRead() {
    std::vector<uint8_t>& flags = mainLoop.readFlags;
    // One bit per script byte: position 19 is bit 3 of byte 2. Positions beyond the table count as
    // unread and are not recorded.
    size_t index = size_t(engine.scriptPos / 8);
    uint8_t bit = uint8_t(1u << (engine.scriptPos % 8));
    bool inside = index < flags.size();
    if (mainLoop.kidokuMode && (!inside || !(flags[index] & bit))) input.skipMode = false;
    if (inside) flags[index] |= bit;
}

// Blank lines and comments are most of a script. With no trap armed and no read flags
// kept, the steps over them would only record a save point that the next step records
// again, so they are passed in one go.
void SkipSeparatorsAndComments() {
    engine.scriptPos = PassSeparatorsAndComments(engine.scriptText.data(), engine.scriptPos);
}

// One step: the next blank, label, comment, name tag, command or display statement.
void Step(bool definePhase, std::string& token) {
    // Done before the byte is fetched, since the reset moves the read position to *start.
    if (engine.resetPending) {
        GameStartReset();
        engine.resetPending = false;
    }
    RunStepDuties();
    const char* s = engine.scriptText.data();
    unsigned char c = uint8_t(s[engine.scriptPos]);
    if (StepRecordsSavePoint(definePhase)) RecordSavePoint(engine.scriptPos);
    if (!mainLoop.readFlags.empty()) MarkRead();
    switch (c) {
    case '\0':
        ReportError("スクリプトエラー", Utf8ToCp932("ファイルの終端に達しました。"));
    case '\t': case '\n': case ' ': case ':': case '~':
        ++engine.scriptPos;
        // With a duty armed or read flags kept, separators are passed one per step, so that each
        // byte gets its duties and its mark.
        if (AnyStepDutyArmed() || !mainLoop.readFlags.empty()) return;
        SkipSeparatorsAndComments();
        // A command right after the run: the next step would begin exactly like this
        // one (nothing can set a reset or arm a trap between two steps), so it runs now.
        c = uint8_t(s[engine.scriptPos]);
        if (!IsCommandStart(c)) return;
        if (StepRecordsSavePoint(definePhase)) RecordSavePoint(engine.scriptPos);
        break;
    case '*': {
        ReadLabel(&token);
        // Logged here because the script ran into the label; a jump lands past it and logs it
        // itself.
        AddToLabelLog(token);
        return;
    }
    case ';':
        // Stops on the line feed, which the next step passes as a separator. A comment on the last
        // line ends at the closing NUL.
        if (const void* lf = std::memchr(s + engine.scriptPos, '\n', size_t(engine.scriptLength - engine.scriptPos)))
            engine.scriptPos = int32_t(static_cast<const char*>(lf) - s);
        else
            engine.scriptPos = engine.scriptLength;
        return;
    default: break;
    }
    if (c == '[' && lineReading.pretextgosub) {
        if (s[engine.scriptPos + 1] == '[') ++engine.scriptPos;
        RunNameTag();
        return;
    }
    if (c == 0x81 && uint8_t(s[engine.scriptPos + 1]) == 0x79 && lineReading.pretextgosub &&
        lineReading.zenkakko) {
        // The rewrite is permanent, so a later visit to this line takes the `[[` branch above.
        RewriteFullWidthBrackets();
        ++engine.scriptPos;
        RunNameTag();
        return;
    }
    if (IsCommandStart(c)) {
        if (mainLoop.fullPathOnly) {
            ReadToken(&token);
            Dispatch(token, definePhase);
        } else if (!DispatchDecoded(definePhase)) {
            // Kept because ReadToken moves scriptPos, and the decoded form is remembered under the
            // command's start.
            int32_t start = engine.scriptPos;
            ReadToken(&token);
            DispatchAndRemember(start, token, definePhase);
        }
        if (debugState.windowOpen && debugState.stepChecked) ShowStepMessage();
        return;
    }
    RunDisplayStatement(definePhase);
}

}  // namespace

bool FullPathFromEnvironment() {
    // Read once; later changes to the environment have no effect in this run.
    static const bool on = EnvironmentSwitchOn("CORVANE_FULL_PATH");
    return on;
}

void ShowStepMessage() { host->MessageBox("ステップ実行", "ステップ実行中", BoxButtons::Ok, BoxIcon::None); }

void StepsDue() {
    // Without a handler the threshold goes to its maximum, so the count alone does not bring
    // control back here.
    if (stepCount.onDue) stepCount.onDue();
    else stepCount.due = UINT64_MAX;
    // Read after `due` is set again: a request noted since then makes the steps due anew.
    if (int status = EndRequested()) {
        engine.quitRequested = true;
        pluginsFinishing();
        EndRun(status);
    }
}

void ChargeCommandBudget(int64_t steps) {
    // A negative budget means no limit. The charge is capped at what is left, so the budget lands
    // on 0 and never turns negative: 5 left and a cost of 8 gives 0 and exit status 3.
    if (mainLoop.commandBudget >= 0) {
        mainLoop.commandBudget -= std::min(mainLoop.commandBudget, steps);
        if (mainLoop.commandBudget == 0) throw EngineExit{3};
    }
    stepCount.steps += uint64_t(steps);
    if (stepCount.steps >= stepCount.due.load(std::memory_order_relaxed)) StepsDue();
}

void RunMainLoop(bool definePhase) {
    mainLoop.definePhase = definePhase;
    if (definePhase) ChargeCommandBudget(kRestartCost);   // a restart reloads the whole script
    // Only the define phase picks its own entry; the game phase continues where scriptPos stands.
    if (definePhase) {
        JumpToLabel("define");
        engine.gameStarted = false;
    }
    SkipBlanks();
    if (engine.restartRequested) return;
    std::string token;
    token.reserve(256);
    while (!engine.restartRequested) {
        // A true result ends the loop; otherwise the next step is charged and taken the full way.
        if (!mainLoop.fullPathOnly && RunDecodedSteps(definePhase)) return;
        ChargeStep();
        Step(definePhase, token);
        if (PhaseEnds(definePhase)) return;
    }
}
