#include "engine/labels.h"

#include <unordered_map>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/game_reset.h"
#include "engine/read_logs.h"
#include "engine/readers.h"
#include "shell/window.h"
#include "sound/sound.h"

ControlState control;

namespace {

// The first label of each name; built with the table.
std::unordered_map<std::string, int32_t> labelIndex;

std::string Folded(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return s;
}

// goto label
void CmdGoto() {
    std::string label;
    ReadLabel(&label);
    JumpToLabel(label);
}

// gosub label
void CmdGosub() {
    if (control.callDepth >= kCallStackSize)
        ReportError("スタックエラー", Sjis("gosub文のせいでスタックが溢れました。"));
    std::string label;
    ReadLabel(&label);
    PushReturn(engine.scriptPos);
    JumpToLabel(label);
}

// return [label]
void CmdReturn() {
    if (control.callDepth == 0)
        ReportError("スタックエラー", Sjis("returnとgosub文が正しく対応していません。"));
    SkipBlanks();
    char c = engine.scriptText[engine.scriptPos];
    if (c != '\n' && c != ':' && c != ';' && c != '\0') {
        std::string label;
        ReadLabel(&label);
        --control.callDepth;
        JumpToLabel(label);
        return;
    }
    int32_t top = control.callStack[--control.callDepth];
    if (top < 0)
        ReportError("スタックエラー", Sjis("おそらくfor文中からreturnしています。for文中からreturnでループの外に出ないようにしてください。"));
    engine.scriptPos = top;
}

// end
void CmdEnd() {
    NotifyPluginsFinishing();
    DestroyMainWindow(0);
}

// reset
void CmdReset() { GameStartReset(); }

// definereset
void CmdDefinereset() {
    StopAllSound();
    engine.restartRequested = true;
}

// game
void CmdGame() {
    FinishWindowForGame();
    engine.gameStarted = true;
}

}  // namespace

void ScanLabels() {
    control.labels.clear();
    labelIndex.clear();
    const char* s = engine.scriptText.data();
    int32_t saved = engine.scriptPos;
    int32_t pos = 0;
    while (s[pos] != '\0') {
        char c = s[pos];
        if (c == '\t' || c == '\n' || c == ' ') {
            ++pos;
            continue;
        }
        if (c != '*') {
            while (s[pos] != '\n' && s[pos] != '\0') ++pos;
            continue;
        }
        engine.scriptPos = pos;
        std::string name;
        ReadLabel(&name);
        name = Folded(name);
        if (labelIndex.count(name))
            ReportError("エラー", Sjis("ラベル*") + name + Sjis("の多重定義です。"));
        if (control.labels.size() >= size_t(kMaxLabels))
            ReportError("エラー", Sjis("ラベルが5000を超えました。"));
        SkipBlanks();
        if (s[engine.scriptPos] == '\n') ++engine.scriptPos;
        pos = engine.scriptPos;
        labelIndex.emplace(name, pos);
        control.labels.push_back(Label{pos, std::move(name)});
    }
    engine.scriptPos = saved;
}

bool LabelExists(std::string_view name) { return labelIndex.count(Folded(name)) != 0; }

void JumpToLabel(std::string_view name) {
    auto it = labelIndex.find(Folded(name));
    if (it == labelIndex.end())
        ReportError("ラベルエラー", Sjis("ラベル*") + std::string(name) + Sjis("は存在しません"));
    engine.scriptPos = it->second;
    AddToLabelLog(it->first);
}

void PushReturn(int32_t position) {
    if (control.callDepth >= kCallStackSize)
        ReportError("スタックエラー", Sjis("gosub文のせいでスタックが溢れました。"));
    control.callStack[control.callDepth++] = position;
}

void CallUserCommand(const std::string& name) {
    if (control.callDepth >= kCallStackSize)
        ReportError("スタックエラー", Sjis("defsub文のせいでスタックが溢れました。"));
    PushReturn(engine.scriptPos);
    JumpToLabel(name);
}

void RegisterControlCommands() {
    SetCommandHandler("goto", CmdGoto);
    SetCommandHandler("gosub", CmdGosub);
    SetCommandHandler("return", CmdReturn);
    SetCommandHandler("end", CmdEnd);
    SetCommandHandler("reset", CmdReset);
    SetCommandHandler("definereset", CmdDefinereset);
    SetCommandHandler("game", CmdGame);
}
