#include "engine/dispatcher.h"

#include <cstdint>
#include <cstring>

#include "engine/command_table.h"
#include "engine/decode_cache.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/game_reset.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "engine/readers.h"
#include "engine/roles.h"
#include "engine/variables.h"

std::vector<std::string> defsubNames;

namespace {

struct CommandSlot {
    const char* name = nullptr;
    uint8_t length = 0;
    bool defineOnly = false;
    CommandHandler handler = nullptr;
};

// Open addressing over a power of two: one hash and usually one compare per command.
constexpr uint32_t kSlotCount = 2048;
CommandSlot slots[kSlotCount];

inline uint32_t Hash(const char* s, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ uint8_t(s[i])) * 16777619u;
    return h;
}

CommandSlot* Find(std::string_view name, uint32_t hash);

CommandSlot* Find(std::string_view name) {
    if (name.empty() || name.size() > 255) return nullptr;
    return Find(name, Hash(name.data(), name.size()));
}

CommandSlot* Find(std::string_view name, uint32_t hash) {
    for (uint32_t i = hash & (kSlotCount - 1);; i = (i + 1) & (kSlotCount - 1)) {
        CommandSlot& s = slots[i];
        if (!s.name) return nullptr;
        if (s.length == name.size() && std::memcmp(s.name, name.data(), name.size()) == 0) return &s;
    }
}

void Insert(const CommandName& c) {
    size_t n = std::strlen(c.name);
    for (uint32_t i = Hash(c.name, n) & (kSlotCount - 1);; i = (i + 1) & (kSlotCount - 1)) {
        if (!slots[i].name) {
            slots[i] = CommandSlot{c.name, uint8_t(n), c.defineOnly, nullptr};
            return;
        }
    }
}

// The defsub names in their own open-addressing table, hashed like the built-ins, so
// that a command costs one hash whether or not user commands exist. It follows
// defsubNames: names appended to the list are added; an emptied list (a restart) is
// noticed at the next command, which is always dispatched before a new defsub.
std::vector<int32_t> userSlots;   // index into defsubNames, -1 when free
size_t userCount = 0;
uint32_t userGeneration = 0;      // changes with every defsub added

void InsertUser(int32_t index) {
    const std::string& name = defsubNames[size_t(index)];
    uint32_t mask = uint32_t(userSlots.size() - 1);
    for (uint32_t i = Hash(name.data(), name.size()) & mask;; i = (i + 1) & mask) {
        if (userSlots[i] < 0) {
            userSlots[i] = index;
            return;
        }
        if (defsubNames[size_t(userSlots[i])] == name) return;   // the first definition stands
    }
}

void SyncUserCommands() {
    if (userCount == 0 || defsubNames.size() < userCount || defsubNames.size() * 2 >= userSlots.size()) {
        size_t slots = 64;
        while (slots <= defsubNames.size() * 2) slots *= 2;
        userSlots.assign(slots, -1);
        userCount = 0;
    }
    for (; userCount < defsubNames.size(); ++userCount) InsertUser(int32_t(userCount));
}

const std::string* FindUser(std::string_view name, uint32_t hash) {
    uint32_t mask = uint32_t(userSlots.size() - 1);
    for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
        int32_t index = userSlots[i];
        if (index < 0) return nullptr;
        if (defsubNames[size_t(index)] == name) return &defsubNames[size_t(index)];
    }
}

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
    // if / notif whose line goes on with `goto *label`: when the line runs, the jump is
    // taken at once, as the next step would take it.
    bool thenGoto = false;
    int32_t conditionEnd = 0;
    LabelTarget gotoTarget;
};

// `goto *label` at pos, with the label in the table; `end` is after the operand.
bool DecodeGoto(const char* s, int32_t pos, LabelTarget* target, int32_t* end) {
    if (std::strncmp(s + pos, "goto", 4) != 0 || !IsBlank(s[pos + 4])) return false;
    if (!defsubNames.empty() && FindUser("goto", Hash("goto", 4))) return false;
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
    return uint64_t(userGeneration) << 32 | (uint64_t(defsubNames.size()) & 0x7FFFFFFF) << 1 | uint64_t(definePhase);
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

void RunCondition(const DecodedCommand& d, const char* s) {
    bool holds = Compare(d.comparison, ValueOf(d.left), ValueOf(d.operand));
    if (holds != (d.operation == Operation::If)) {
        SkipLine(s, d.conditionEnd);
        return;
    }
    // The goto is the next step's command; with no trap to check and no read flags to
    // set, that step would only record a save point and jump.
    if (d.thenGoto && !AnyStepDutyArmed() && mainLoop.readFlags.empty() && LabelTargetValid(d.gotoTarget))
        TakeLabelTarget(d.gotoTarget);
    else
        engine.scriptPos = d.conditionEnd;   // the rest of the line runs
}

// Every decoded form but a handler: these read no more text and change nothing but
// variables, the loop frames and the read position. Always inlined: it is the body of
// the step loop.
[[gnu::always_inline]] inline void RunStatement(const DecodedCommand& d, const char* s) {
    switch (d.operation) {
    case Operation::Handler: break;
    case Operation::Next:
        engine.scriptPos = d.end;
        NextIteration();
        return;
    case Operation::If:
    case Operation::Notif: RunCondition(d, s); return;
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

[[noreturn]] void NotBuilt(std::string_view name) {
    ReportError("命令エラー", Utf8ToCp932("命令\"") + std::string(name) + Utf8ToCp932("\"はまだ実装されていません。"));
}

[[noreturn]] void UnknownCommand(std::string_view name) {
    ReportError("構文エラー", Utf8ToCp932("不正な命令\"") + std::string(name) + Utf8ToCp932("\"です。"));
}

}  // namespace

void SetCommandHandler(std::string_view name, CommandHandler handler) {
    CommandSlot* s = Find(name);
    if (s) s->handler = handler;
}

void BuildCommandTable() {
    static bool built = false;
    if (built) return;
    built = true;
    for (int i = 0; i < kCommandNameCount; ++i) Insert(kCommandNames[i]);
}

void AddUserCommand(const std::string& name) {
    defsubNames.push_back(name);
    ++userGeneration;
}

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
    if (d.operation == Operation::Handler) RunHandler(d);
    else RunStatement(d, context.script);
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
            RunStatement(d, context.script);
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
        std::string_view builtin = forceBuiltin ? name.substr(1) : name;
        uint32_t hash = Hash(builtin.data(), builtin.size());
        if (!defsubNames.empty() && defsubNames.size() != userCount) SyncUserCommands();
        bool user = !forceBuiltin && !defsubNames.empty() && FindUser(builtin, hash);
        CommandSlot* slot = Find(builtin, hash);
        if (!user && slot && slot->handler && (definePhase || !slot->defineOnly)) {
            DecodedCommand& d = decodedCommands[DecodeSlot(start, kDecodedCommandMask)];
            const char* s = engine.scriptText.data();
            d.operation = Operation::Handler;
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
                d.handler = slot->handler;
            }
        }
    }
    Dispatch(token, definePhase);
}

void Dispatch(const std::string& token, bool definePhase) {
    if (engine.resetAtNextCommand) {
        GameStartReset();
        return;
    }
    if (debugState.windowOpen) TraceCommand(token);
    std::string_view name = token;
    if (name.empty() || name.size() > 255) UnknownCommand(name);
    bool forceBuiltin = name[0] == '_';
    if (forceBuiltin) name.remove_prefix(1);
    uint32_t hash = Hash(name.data(), name.size());
    if (defsubNames.empty()) {
        userCount = 0;
    } else if (!forceBuiltin) {
        if (defsubNames.size() != userCount) SyncUserCommands();
        if (const std::string* user = FindUser(name, hash)) {
            CallUserCommand(*user);
            return;
        }
    }
    if (CommandSlot* s = Find(name, hash); s && (definePhase || !s->defineOnly)) {
        if (!s->handler) NotBuilt(name);
        s->handler();
        return;
    }
    if (!name.empty() && playVoiceShortcut(name)) return;
    UnknownCommand(name);
}
