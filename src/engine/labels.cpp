// The label table, JumpToLabel and the call stack's subroutine frames.
#include "engine/labels.h"

#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/read_logs.h"
#include "engine/readers.h"

ControlState control;

namespace {

// The folded name of the label looked up last; reused, so a jump allocates nothing.
std::string folded;

const std::string& Folded(std::string_view name) {
    folded.assign(name.data(), name.size());
    for (char& c : folded) c = FoldLower(c);
    return folded;
}

}  // namespace

// label-line := blanks '*' token blanks [line feed]
void ScanLabels() {
    control.labels.clear();
    control.labelIndex.clear();
    const char* s = engine.scriptText.data();
    int32_t saved = engine.scriptPos;
    int32_t pos = 0;
    std::string name;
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
        ReadLabel(&name);
        if (control.labelIndex.count(name))
            ReportError("エラー", Sjis("ラベル*") + name + Sjis("の多重定義です。"));
        if (control.labels.size() >= size_t(kMaxLabels))
            ReportError("エラー", Sjis("ラベルが5000を超えました。"));
        SkipBlanks();
        if (s[engine.scriptPos] == '\n') ++engine.scriptPos;
        pos = engine.scriptPos;
        control.labelIndex.emplace(name, pos);
        control.labels.push_back(Label{pos, name});
    }
    engine.scriptPos = saved;
}

bool LabelExists(std::string_view name) { return control.labelIndex.count(Folded(name)) != 0; }

void JumpToLabel(std::string_view name) {
    auto it = control.labelIndex.find(Folded(name));
    if (it == control.labelIndex.end())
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

int32_t StackPosition(int32_t entry, const char* message) {
    if (entry < 0 || entry > engine.scriptLength) ReportError("スタックエラー", Sjis(message));
    return entry;
}
