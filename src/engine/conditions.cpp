// The conditions of `if` and `notif`: comparisons of numbers or strings,
// fchk and lchk, joined by `&`.
#include <cstring>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "engine/read_logs.h"
#include "engine/readers.h"

namespace {

inline char Byte() { return engine.scriptText[engine.scriptPos]; }

// ReportError does not return, so the functions here may end in this call without a result.
[[noreturn]] void BadCondition() { ReportError("エラー", Utf8ToCp932("if条件式が間違っています。")); }

enum class Compare { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

// op := '=' | '==' | '!=' | '<>' | '<=' | '>=' | '<' | '>'
Compare ReadComparison() {
    SkipBlanks();
    const char* s = engine.scriptText.data() + engine.scriptPos;
    switch (s[0]) {
    case '=':
        engine.scriptPos += s[1] == '=' ? 2 : 1;
        return Compare::Equal;
    case '!':
        if (s[1] != '=') BadCondition();
        engine.scriptPos += 2;
        return Compare::NotEqual;
    case '<':
        // Two-byte operators are tried first; otherwise `<=` would be taken as `<` and leave `=`
        // for the right operand.
        if (s[1] == '>') {
            engine.scriptPos += 2;
            return Compare::NotEqual;
        }
        if (s[1] == '=') {
            engine.scriptPos += 2;
            return Compare::LessEqual;
        }
        engine.scriptPos += 1;
        return Compare::Less;
    case '>':
        if (s[1] == '=') {
            engine.scriptPos += 2;
            return Compare::GreaterEqual;
        }
        engine.scriptPos += 1;
        return Compare::Greater;
    default:
        BadCondition();
    }
}

// `order` is the sign of left against right: 3 and 5 give -1, which satisfies NotEqual, Less and
// LessEqual.
bool Holds(Compare op, int order) {
    switch (op) {
    case Compare::Equal: return order == 0;
    case Compare::NotEqual: return order != 0;
    case Compare::Less: return order < 0;
    case Compare::LessEqual: return order <= 0;
    case Compare::Greater: return order > 0;
    case Compare::GreaterEqual: return order >= 0;
    }
    return false;
}

// condition := 'fchk' string-expr | 'lchk' label | string-expr op string-expr | expr op expr
bool ReadCondition() {
    static std::string word, left, right;
    SkipBlanks();
    char c = Byte();
    // The first byte picks the form, so a numeric condition cannot begin with `f` or `l`: any word
    // but `fchk` or `lchk` there is an error.
    if (c == 'f') {
        ReadToken(&word);
        if (word != "fchk") BadCondition();
        if (mainLoop.definePhase) ReportError("エラー", Utf8ToCp932("fchk条件式は、定義ブロックでは使えません。"));
        ReadStringExpr(&left);
        return InFileLog(left);
    }
    if (c == 'l') {
        ReadToken(&word);
        if (word != "lchk") BadCondition();
        if (mainLoop.definePhase) ReportError("エラー", Utf8ToCp932("lchk条件式は、定義ブロックでは使えません。"));
        ReadLabel(&left);
        return InLabelLog(left);
    }
    if (c == '"' || c == '$') {
        ReadStringExpr(&left);
        Compare op = ReadComparison();
        ReadStringExpr(&right);
        // Compares bytes, not dictionary order: `"10"` is less than `"9"`, and a string is greater
        // than its own prefix.
        int order = left.compare(right);
        return Holds(op, order < 0 ? -1 : order > 0 ? 1 : 0);
    }
    int32_t a = ReadExpression();
    Compare op = ReadComparison();
    int32_t b = ReadExpression();
    return Holds(op, a < b ? -1 : a > b ? 1 : 0);
}

// Moves past the line feed that ends the line (or to the end of the script).
void SkipRestOfLine() {
    const char* s = engine.scriptText.data();
    // With the line feed at offset 40 the script continues at 41. The search starts at the current
    // position, so the rest of a partly read condition is skipped as well.
    const void* lf = std::memchr(s + engine.scriptPos, '\n', size_t(engine.scriptLength - engine.scriptPos));
    engine.scriptPos = lf ? int32_t(static_cast<const char*>(lf) - s) + 1 : engine.scriptLength;
}

// The rest of the line runs when every condition equals `wanted`.
void RunConditions(bool wanted) {
    for (;;) {
        // The first mismatch drops the line, and later conditions are neither evaluated nor
        // checked for syntax. For `notif`, every condition must be false: with one true and one
        // false the line is skipped, so it is not the opposite of `if`.
        if (ReadCondition() != wanted) {
            SkipRestOfLine();
            return;
        }
        // Without another `&`, the position stays just after the condition, where the line's
        // statements follow.
        if (Byte() != '&') return;
        ++engine.scriptPos;
        // A doubled `&&` is accepted and means the same as `&`.
        if (Byte() == '&') ++engine.scriptPos;
    }
}

// if condition [& condition ...] statements
void CmdIf() { RunConditions(true); }

// notif condition [& condition ...] statements
void CmdNotif() { RunConditions(false); }

}  // namespace

// Both commands share RunConditions and differ only in the truth value they want.
const CommandEntry kConditionCommandList[] = {
    {"if", CmdIf},
    {"notif", CmdNotif},
};
const CommandTable conditionCommands{kConditionCommandList};
