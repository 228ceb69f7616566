#include "engine/decoded_steps.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/decode_cache.h"
#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/game_reset.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "engine/module.h"
#include "engine/readers.h"
#include "engine/save_data.h"
#include "engine/variables.h"

namespace {

// Decoded commands: a command name at a position and what it resolved to (a built-in
// handler), valid for the same phase and the same defsub list.
// For `mov`, `add` and `sub` with a `%n` target and a simple operand the whole
// statement is decoded, and running it is the handler's work without the reading.
// Likewise `if` and `notif` with one comparison of two simple operands, and `next`,
// which reads nothing.
enum class Operation : uint8_t { Handler, Mov, Add, Sub, If, Notif, Next };
enum class Comparison : uint8_t { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

struct DecodedCommand {
    DecodedSpan span;
    int32_t end = 0;   // after the name and its blanks, or after the whole statement
    uint64_t key = 0;   // DispatchKey when it was decoded
    CommandHandler handler = nullptr;
    Operation operation = Operation::Handler;
    int32_t nameEnd = 0;   // after the name and its blanks
    int32_t target = 0;
    SimpleOperand operand;
    Comparison comparison = Comparison::Equal;
    SimpleOperand left;    // if / notif: left comparison right
    // if / notif whose line goes on with `goto *label`: when the line runs, the goto's
    // step is taken at once, as the next step would take it.
    bool thenGoto = false;
    int32_t conditionEnd = 0;
    LabelTarget gotoTarget;
};

// `goto *label` at pos, with the label in the table; `end` is after the operand.
bool DecodeGoto(const char* s, int32_t pos, LabelTarget* target, int32_t* end) {
    if (std::strncmp(s + pos, "goto", 4) != 0 || !IsBlank(s[pos + 4])) return false;
    if (IsUserCommand("goto")) return false;
    int32_t p = pos + 4;
    while (IsBlank(s[p])) ++p;
    if (s[p] != '*') return false;
    ++p;
    std::string name;
    for (;; ++p) {
        char c = FoldLower(s[p]);
        bool letter = (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(!name.empty() && c >= '0' && c <= '9')) break;
        name += c;
        if (name.size() > size_t(kMaxToken)) return false;
    }
    while (IsBlank(s[p])) ++p;
    if (!FindLabelTarget(name, target)) return false;
    *end = p;
    return true;
}

// `simple op simple` not followed by `&`, as the condition reader reads it.
bool DecodeComparison(const char* s, int32_t pos, SimpleOperand* left, Comparison* op, SimpleOperand* right) {
    if (!DecodeSimpleOperand(s, pos, left)) return false;
    int32_t p = left->end;
    switch (s[p]) {
    case '=': *op = Comparison::Equal; p += s[p + 1] == '=' ? 2 : 1; break;
    case '!':
        if (s[p + 1] != '=') return false;
        *op = Comparison::NotEqual;
        p += 2;
        break;
    case '<':
        if (s[p + 1] == '>') *op = Comparison::NotEqual, p += 2;
        else if (s[p + 1] == '=') *op = Comparison::LessEqual, p += 2;
        else *op = Comparison::Less, p += 1;
        break;
    case '>':
        if (s[p + 1] == '=') *op = Comparison::GreaterEqual, p += 2;
        else *op = Comparison::Greater, p += 1;
        break;
    default: return false;
    }
    while (IsBlank(s[p])) ++p;
    if (!DecodeSimpleOperand(s, p, right)) return false;
    return s[right->end] != '&';
}

bool Compare(Comparison op, int32_t a, int32_t b) {
    switch (op) {
    case Comparison::Equal: return a == b;
    case Comparison::NotEqual: return a != b;
    case Comparison::Less: return a < b;
    case Comparison::LessEqual: return a <= b;
    case Comparison::Greater: return a > b;
    case Comparison::GreaterEqual: return a >= b;
    }
    return false;
}

inline int32_t ValueOf(const SimpleOperand& o) { return o.variable ? vars.num[o.value] : o.value; }

// `%digits , operand` after mov, add or sub: the statement as the handlers read it.
bool DecodeAssignment(const char* s, int32_t pos, int32_t* target, SimpleOperand* operand) {
    if (s[pos] != '%') return false;
    int32_t p = pos + 1, first = p;
    uint32_t n = 0;
    while (s[p] >= '0' && s[p] <= '9') n = n * 10 + uint32_t(s[p++] - '0');
    if (p == first || p - first > kMaxNumberDigits || n >= uint32_t(kVariableCount)) return false;
    while (IsBlank(s[p])) ++p;
    if (s[p] != ',') return false;
    ++p;
    while (IsBlank(s[p])) ++p;
    if (!DecodeSimpleOperand(s, p, operand)) return false;
    *target = int32_t(n);
    return true;
}
constexpr uint32_t kDecodedCommandMask = 4095;
DecodedCommand decodedCommands[kDecodedCommandMask + 1];

// The phase and the user-command list, on which a name's meaning depends, in one word.
// A script shorter than 2^31 bytes cannot define 2^31 user commands.
inline uint64_t DispatchKey(bool definePhase) {
    return uint64_t(UserCommandGeneration()) << 32 | (uint64_t(defsubNames.size()) & 0x7FFFFFFF) << 1 | uint64_t(definePhase);
}

// What a decoded command depends on besides its bytes.
struct DecodeContext {
    const char* script;
    int32_t size;   // readable bytes of the script
    uint64_t key;
};

inline DecodeContext CurrentContext(bool definePhase) {
    return DecodeContext{engine.scriptText.data(), int32_t(engine.scriptText.size()), DispatchKey(definePhase)};
}

inline bool IsCurrent(const DecodedCommand& d, const DecodeContext& c, int32_t pos) {
    return d.span.Matches(c.script, c.size, pos) && d.key == c.key;
}

// The rest of the line after a condition that fails.
inline void SkipLine(const char* s, int32_t from) {
    const void* lf = std::memchr(s + from, '\n', size_t(engine.scriptLength - from));
    engine.scriptPos = lf ? int32_t(static_cast<const char*>(lf) - s) + 1 : engine.scriptLength;
}

// `quiet`: no step duty armed and no read flags kept.
void RunCondition(const DecodedCommand& d, const char* s, bool savePoints, bool quiet) {
    bool holds = Compare(d.comparison, ValueOf(d.left), ValueOf(d.operand));
    if (holds != (d.operation == Operation::If)) {
        SkipLine(s, d.conditionEnd);
        return;
    }
    engine.scriptPos = d.conditionEnd;   // the rest of the line runs
    // The goto is the next step's command; with no trap to check and no read flags to
    // set, that step would only be counted, record a save point and jump.
    if (d.thenGoto && quiet && LabelTargetValid(d.gotoTarget)) {
        ChargeStep();
        if (savePoints) RecordSavePoint(d.conditionEnd);
        TakeLabelTarget(d.gotoTarget);
    }
}

// Every decoded form but a handler: these read no more text and change nothing but
// variables, the loop frames and the read position. Always inlined: it is the body of
// the step loop.
[[gnu::always_inline]] inline void RunStatement(const DecodedCommand& d, const char* s, bool savePoints, bool quiet) {
    switch (d.operation) {
    case Operation::Handler: break;
    case Operation::Next:
        engine.scriptPos = d.end;
        NextIteration();
        return;
    case Operation::If:
    case Operation::Notif: RunCondition(d, s, savePoints, quiet); return;
    case Operation::Mov: vars.num[d.target] = ValueOf(d.operand); break;
    case Operation::Add: vars.num[d.target] = int32_t(uint32_t(vars.num[d.target]) + uint32_t(ValueOf(d.operand))); break;
    case Operation::Sub: vars.num[d.target] = int32_t(uint32_t(vars.num[d.target]) - uint32_t(ValueOf(d.operand))); break;
    }
    ApplyIntLimits();
    engine.scriptPos = d.end;
}

inline void RunHandler(const DecodedCommand& d) {
    engine.scriptPos = d.end;
    d.handler();
}

// No part of a step but its command has work to do.
inline bool StepsAreQuiet(bool definePhase) {
    return !engine.resetPending && !engine.resetAtNextCommand && !AnyStepDutyArmed() && !debugState.windowOpen &&
           mainLoop.readFlags.empty() && !PhaseEnds(definePhase);
}

}  // namespace

bool DispatchDecoded(bool definePhase) {
    if (debugState.windowOpen) return false;   // the trace wants the name
    DecodeContext context = CurrentContext(definePhase);
    int32_t pos = engine.scriptPos;
    const DecodedCommand& d = decodedCommands[DecodeSlot(pos, kDecodedCommandMask)];
    if (!IsCurrent(d, context, pos)) return false;
    if (engine.resetAtNextCommand) {   // the command is not run; its name was read
        engine.scriptPos = d.nameEnd;
        GameStartReset();
        return true;
    }
    if (d.operation == Operation::Handler) {
        RunHandler(d);
    } else {
        bool quiet = !AnyStepDutyArmed() && mainLoop.readFlags.empty();
        RunStatement(d, context.script, StepRecordsSavePoint(definePhase), quiet);
    }
    return true;
}

bool RunDecodedSteps(bool definePhase) {
    while (StepsAreQuiet(definePhase)) {
        // Only a handler can change the script, the user commands, the flags of the
        // step or the save point's conditions, so they are taken once until one runs.
        const DecodeContext context = CurrentContext(definePhase);
        const bool savePoints = StepRecordsSavePoint(definePhase);
        for (;;) {
            int32_t pos = engine.scriptPos;
            if (IsStepSeparator(context.script[pos])) pos = PassSeparatorsAndComments(context.script, pos + 1);
            const DecodedCommand& d = decodedCommands[DecodeSlot(pos, kDecodedCommandMask)];
            if (!IsCurrent(d, context, pos)) return false;
            ChargeStep();
            if (savePoints) RecordSavePoint(pos);
            if (d.operation == Operation::Handler) {
                RunHandler(d);
                break;
            }
            RunStatement(d, context.script, savePoints, true);   // quiet until a handler runs
        }
        if (debugState.windowOpen && debugState.stepChecked) ShowStepMessage();
        if (PhaseEnds(definePhase)) return true;
    }
    return false;
}

void DispatchAndRemember(int32_t start, const std::string& token, bool definePhase) {
    std::string_view name = token;
    if (!engine.resetAtNextCommand && !debugState.windowOpen && !name.empty() && name.size() < 16) {
        bool forceBuiltin = name[0] == '_';
        if (CommandHandler handler = BuiltinHandler(name, definePhase)) {
            // Decoded apart and stored whole: a statement too long to remember leaves
            // the one in its slot as it was.
            DecodedCommand d;
            const char* s = engine.scriptText.data();
            int32_t end = engine.scriptPos;
            if (!forceBuiltin && (name == "mov" || name == "add" || name == "sub") &&
                DecodeAssignment(s, end, &d.target, &d.operand)) {
                d.operation = name == "mov" ? Operation::Mov : name == "add" ? Operation::Add : Operation::Sub;
                end = d.operand.end;
            } else if (!forceBuiltin && name == "next") {
                d.operation = Operation::Next;
            } else if (!forceBuiltin && (name == "if" || name == "notif") &&
                       DecodeComparison(s, end, &d.left, &d.comparison, &d.operand)) {
                d.operation = name == "if" ? Operation::If : Operation::Notif;
                end = d.operand.end;
                d.conditionEnd = end;
                int32_t gotoEnd = 0;
                d.thenGoto = DecodeGoto(s, end, &d.gotoTarget, &gotoEnd);
                if (d.thenGoto) end = gotoEnd;
            }
            d.nameEnd = engine.scriptPos;
            if (d.span.Remember(s, start, end)) {
                d.end = end;
                d.key = DispatchKey(definePhase);
                d.handler = handler;
                decodedCommands[DecodeSlot(start, kDecodedCommandMask)] = d;
            }
        }
    }
    Dispatch(token, definePhase);
}

