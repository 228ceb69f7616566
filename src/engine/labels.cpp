// The label table, JumpToLabel and the call stack's subroutine frames.
#include "engine/labels.h"

#include "engine/decode_cache.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/read_logs.h"
#include "engine/readers.h"

ControlState control;

namespace {

// The folded name of the label looked up last; reused, so a jump allocates nothing.
std::string folded;

// Returns the shared buffer, so the result holds only until the next call; RememberJump relies on
// it still holding the name of the last jump.
const std::string& Folded(std::string_view name) {
    folded.assign(name.data(), name.size());
    for (char& c : folded) c = FoldLower(c);
    return folded;
}

}  // namespace

uint32_t labelTableGeneration = 0;

struct DecodedJump {
    DecodedSpan span;
    int32_t end = 0;
    uint32_t generation = 0;
    int32_t target = 0;
    const std::string* name = nullptr;   // the key in labelIndex (nodes never move)
};

namespace {
constexpr uint32_t kDecodedJumpMask = 1023;
DecodedJump decodedJumps[kDecodedJumpMask + 1];
}  // namespace

// A hit needs both the same script text and the current generation. The generation test also keeps
// `name` from being used after a rescan has destroyed the keys it points to.
const DecodedJump* FindDecodedJump() {
    int32_t pos = engine.scriptPos;
    const DecodedJump& d = decodedJumps[DecodeSlot(pos, kDecodedJumpMask)];
    if (!d.span.Matches(engine.scriptText.data(), int32_t(engine.scriptText.size()), pos) || d.generation != labelTableGeneration) return nullptr;
    return &d;
}

int32_t DecodedJumpEnd(const DecodedJump* d) { return d->end; }

void TakeDecodedJump(const DecodedJump* d) {
    engine.scriptPos = d->target;
    AddToLabelLog(*d->name);
}

// Call it right after JumpToLabel: another lookup by LabelExists or JumpToLabel in between would
// replace the folded name and tie this operand to the wrong label.
void RememberJump(int32_t start, int32_t end) {
    auto it = control.labelIndex.find(folded);   // the name JumpToLabel just looked up
    if (it == control.labelIndex.end()) return;
    DecodedJump& d = decodedJumps[DecodeSlot(start, kDecodedJumpMask)];
    if (!d.span.Remember(engine.scriptText.data(), start, end)) return;
    d.end = end;
    d.generation = labelTableGeneration;
    d.target = it->second;
    d.name = &it->first;
}

// Unlike JumpToLabel, this neither folds the name nor reports a missing label; `out` is left
// untouched on failure.
bool FindLabelTarget(const std::string& lowerName, LabelTarget* out) {
    auto it = control.labelIndex.find(lowerName);
    if (it == control.labelIndex.end()) return false;
    out->position = it->second;
    out->name = &it->first;
    out->generation = labelTableGeneration;
    return true;
}

// label-line := blanks '*' token blanks [line feed]
void ScanLabels() {
    // Raising the generation invalidates every remembered jump and label target at once, without
    // walking the caches.
    ++labelTableGeneration;
    control.labels.clear();
    control.labelIndex.clear();
    const char* s = engine.scriptText.data();
    // ReadLabel and SkipBlanks work on engine.scriptPos, so the scan borrows it and puts it back
    // at the end.
    int32_t saved = engine.scriptPos;
    int32_t pos = 0;
    std::string name;
    while (s[pos] != '\0') {
        char c = s[pos];
        if (c == '\t' || c == '\n' || c == ' ') {
            ++pos;
            continue;
        }
        // A `*` counts as a label only as the first non-blank byte of a line; the rest of any
        // other line is passed over.
        if (c != '*') {
            while (s[pos] != '\n' && s[pos] != '\0') ++pos;
            continue;
        }
        engine.scriptPos = pos;
        ReadLabel(&name);
        if (control.labelIndex.count(name))
            ReportError("エラー", Utf8ToCp932("ラベル*") + name + Utf8ToCp932("の多重定義です。"));
        if (control.labels.size() >= size_t(kMaxLabels))
            ReportError("エラー", Utf8ToCp932("ラベルが5000を超えました。"));
        SkipBlanks();
        // The stored position lies after the label and one line feed: `*start` at offset 0
        // followed by a line feed gives 7. Text on the label's own line is kept as the target
        // instead.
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
        ReportError("ラベルエラー", Utf8ToCp932("ラベル*") + std::string(name) + Utf8ToCp932("は存在しません"));
    engine.scriptPos = it->second;
    AddToLabelLog(it->first);
}

void PushReturn(int32_t position) {
    if (control.callDepth >= kCallStackSize)
        ReportError("スタックエラー", Utf8ToCp932("gosub文のせいでスタックが溢れました。"));
    control.callStack[control.callDepth++] = position;
}

void CallUserCommand(const std::string& name) {
    // Checked here although PushReturn checks too, so that an overflow is reported as a defsub
    // error and not as a gosub one.
    if (control.callDepth >= kCallStackSize)
        ReportError("スタックエラー", Utf8ToCp932("defsub文のせいでスタックが溢れました。"));
    // Pushed before the jump, because JumpToLabel overwrites scriptPos.
    PushReturn(engine.scriptPos);
    JumpToLabel(name);
}

void StackMismatch(const char* message) { ReportError("スタックエラー", Utf8ToCp932(message)); }
