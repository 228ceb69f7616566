#include "text/traps.h"

#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/input.h"
#include "engine/labels.h"
#include "engine/modal_loop.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "platform/text_conv.h"

TrapState trapState;

namespace {

// Only one kind of trap is examined; the other's label stays stored.
void UpdateArmed() {
    TrapState& t = trapState;
    t.armed = t.timerTrapSelected ? !t.timerTrapLabel.empty() : !t.clickTrapLabel.empty();
}

// A trap fires once: the jump empties its label, and the script must set it again.
void Fire(std::string& label) {
    std::string target = std::move(label);
    label.clear();
    UpdateArmed();
    JumpToLabel(target);
}

// A trigger: the jump when armed, only remembered when stopped, nothing once remembered.
void Trigger(std::string& label, int32_t& state) {
    if (state == 0) Fire(label);
    else if (state == 1) state = 2;
}

// `resume`: a trigger remembered while stopped jumps now; in every case the trap is armed.
void Resume(std::string& label, int32_t& state) {
    bool pending = state == 2;
    state = 0;
    if (pending) Fire(label);
}

bool IsClickOrChar(const Message& m) { return m.type == MsgType::LButtonUp || m.type == MsgType::Char; }

// The operand of the click-trap commands, after their flags are set.
void ClickTrapOperand() {
    TrapState& t = trapState;
    SkipBlanks();
    if (engine.scriptText[engine.scriptPos] == '*') {
        ReadLabel(&t.clickTrapLabel);
        t.timerTrapSelected = false;
        t.clickTrapState = 0;
        // A click made before the trap was set is not one that it catches.
        DiscardPendingMessages(IsClickOrChar);
        UpdateArmed();
        return;
    }
    std::string word;
    ReadToken(&word);
    if (word == "off") {
        t.clickTrapLabel.clear();
    } else if (word == "stop") {
        t.clickTrapState = 1;
    } else if (word == "resume") {
        Resume(t.clickTrapLabel, t.clickTrapState);
    } else {
        ReportError("エラー", Utf8ToCp932("trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"));
    }
    UpdateArmed();
}

// trap *label | off | stop | resume
void CmdTrap() {
    trapState.rightClickTraps = trapState.skipTraps = false;
    ClickTrapOperand();
}

// lr_trap *label | off | stop | resume
void CmdLrTrap() {
    trapState.rightClickTraps = true;
    ClickTrapOperand();
}

// lr_trap2 *label | off | stop | resume
void CmdLrTrap2() {
    trapState.rightClickTraps = trapState.skipTraps = true;
    ClickTrapOperand();
}

// trap2 *label | off | stop | resume
void CmdTrap2() {
    trapState.skipTraps = true;
    ClickTrapOperand();
}

// timertrap *label, ms | off | stop | resume
void CmdTimertrap() {
    TrapState& t = trapState;
    SkipBlanks();
    if (engine.scriptText[engine.scriptPos] == '*') {
        ReadLabel(&t.timerTrapLabel);
        t.timerTrapSelected = true;
        t.timerTrapState = 0;
        ExpectComma();
        t.timerTrapDeadline = host->NowMs() + uint32_t(ReadExpression());
        UpdateArmed();
        return;
    }
    std::string word;
    ReadToken(&word);
    if (word == "off") {
        t.timerTrapLabel.clear();
    } else if (word == "stop") {
        t.timerTrapState = 1;
    } else if (word == "resume") {
        Resume(t.timerTrapLabel, t.timerTrapState);
    } else {
        ReportError("エラー",
                    Utf8ToCp932("timertrap命令の第一パラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"));
    }
    UpdateArmed();
}

// lr_trap_value %var | off
void CmdLrTrapValue() {
    SkipBlanks();
    if (engine.scriptText[engine.scriptPos] == '%') {
        ++engine.scriptPos;
        int32_t n = ReadNumber();
        NumVar(n) = 0;
        input.lrTrapVariable = n;
        return;
    }
    std::string word;
    ReadToken(&word);
    if (word != "off") ReportError("エラー", Utf8ToCp932("getclick命令の引数は数字変数です"));
    input.lrTrapVariable = -1;
}

}  // namespace

void RunTrapCheck() {
    TrapState& t = trapState;
    if (t.timerTrapSelected) {
        if (!t.timerTrapLabel.empty() && int32_t(host->NowMs() - t.timerTrapDeadline) >= 0)
            Trigger(t.timerTrapLabel, t.timerTrapState);
        return;
    }
    if (t.clickTrapLabel.empty()) return;
    // A release waiting between commands is the trap's own: the window never sees it.
    if (TakePendingMessage(MsgType::LButtonUp)) {
        int32_t before = t.clickTrapState;
        Trigger(t.clickTrapLabel, t.clickTrapState);
        if (before == 1) input.leftClicked = input.rightClicked = false;
        return;
    }
    bool triggered = (t.skipTraps && input.skipMode) || input.leftClicked || (input.rightClicked && t.rightClickTraps);
    if (!triggered) return;
    if (t.clickTrapState != 2) input.leftClicked = input.rightClicked = false;
    Trigger(t.clickTrapLabel, t.clickTrapState);
}

void ClearTrapLabels() {
    trapState.clickTrapLabel.clear();
    trapState.timerTrapLabel.clear();
    input.lrTrapVariable = -1;
    UpdateArmed();
}

const CommandEntry kTrapCommandList[] = {
    {"trap", CmdTrap},
    {"trap2", CmdTrap2},
    {"r_trap", CmdLrTrap},
    {"lr_trap", CmdLrTrap},
    {"lr_trap2", CmdLrTrap2},
    {"lr_trap_value", CmdLrTrapValue},
    {"timertrap", CmdTimertrap},
};
const CommandTable trapCommands{kTrapCommandList};
