// The string commands: len, mid, cmp, itoa, itoa2, atoi, split, gettag.
#include "engine/strings.h"

#include <string>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/labels.h"
#include "engine/readers.h"
#include "engine/variables.h"

namespace {

inline char Byte() { return engine.scriptText[engine.scriptPos]; }

// Scratch operands shared by the commands here; each command overwrites them, so nothing may rely
// on them afterwards.
std::string text, other;

// One target of split or gettag: `$n` or `%n`.
struct Target {
    bool isString;
    int32_t number;
};
// On false the position stays at the byte that is neither `$` nor `%`.
bool ReadTarget(Target* t) {
    SkipBlanks();
    char c = Byte();
    if (c != '$' && c != '%') return false;
    ++engine.scriptPos;
    t->isString = c == '$';
    t->number = ReadNumber();
    // Called only for its range check, so a bad number is reported before a value is worked out.
    if (t->isString) StrVar(t->number);
    else NumVar(t->number);
    return true;
}

// After a target: true when a comma follows (and is consumed).
bool MoreTargets() {
    SkipBlanks();
    if (Byte() != ',') return false;
    ExpectComma();
    return true;
}

// len %n, text
void CmdLen() {
    int32_t& n = QueryNumTarget("構文エラー", "lenの第一引数は数字変数です。");
    ExpectComma();
    ReadStringExpr(&text);
    // Counts bytes, so a two-byte character adds 2.
    n = int32_t(text.size());
}

// mid $n, text, start, count
void CmdMid() {
    std::string& n = QueryStrTarget("midの第一引数は文字変数です。");
    ExpectComma();
    ReadStringExpr(&text);
    ExpectComma();
    int32_t start = ReadExpression();
    ExpectComma();
    int32_t count = ReadExpression();
    // Offsets are bytes. A negative start becomes 0, and assign stops at the end of the text:
    // "abcdef" with start 4 and count 10 gives "ef".
    if (start < 0) start = 0;
    if (size_t(start) >= text.size() || count <= 0) n.clear();
    else n.assign(text, size_t(start), size_t(count));
}

// cmp %n, text1, text2: 0, -1 or 1, byte-wise
void CmdCmp() {
    int32_t& n = QueryNumTarget("構文エラー", "cmpの第一引数は数字変数です。");
    ExpectComma();
    ReadStringExpr(&text);
    ExpectComma();
    ReadStringExpr(&other);
    int order = text.compare(other);
    n = order < 0 ? -1 : order > 0 ? 1 : 0;
}

// itoa $n, expr
void CmdItoa() {
    std::string& n = QueryStrTarget("itoaの第一引数は文字変数です。");
    ExpectComma();
    n = std::to_string(ReadExpression());
}

// itoa2 $n, expr: full-width digits and minus sign
void CmdItoa2() {
    std::string& n = QueryStrTarget("itoaの第一引数は文字変数です。");
    ExpectComma();
    std::string plain = std::to_string(ReadExpression());
    n.clear();
    for (char c : plain) {
        // A digit d becomes the bytes 0x82, 0x4F + d, so -12 turns into 81 7C 82 50 82 51.
        if (c == '-') n += "\x81\x7C";
        else n += {'\x82', char(0x4F + (c - '0'))};
    }
}

// atoi %n, text
void CmdAtoi() {
    int32_t& n = QueryNumTarget("構文エラー", "atoiの第一引数は数字変数です。");
    ExpectComma();
    ReadStringExpr(&text);
    n = DecimalValue(text);
}

// split text, delimiter, target, target, ...
void CmdSplit() {
    ReadStringExpr(&text);
    ExpectComma();
    ReadStringExpr(&other);
    // The length is checked before the first byte is taken, and it is in bytes, so a full-width
    // delimiter is refused.
    if (other.size() != 1) ReportError("エラー", Utf8ToCp932("splitの分割文字は一文字です"));
    char delimiter = other[0];
    ExpectComma();
    size_t pos = 0;
    bool usedUp = false;
    std::string field;
    // One field goes to each target. "a,b" split into three targets gives "a", "b" and an empty
    // field; with a single target, "b" is dropped.
    do {
        Target t;
        if (!ReadTarget(&t))
            ReportError("エラー", Utf8ToCp932("splitに指定できるのは数字変数か文字変数です（配列は現在のところ不可）"));
        field.clear();
        if (!usedUp) {
            while (pos < text.size() && text[pos] != delimiter) {
                // A two-byte character is stepped over whole, because its second byte may equal
                // the delimiter, as 0x5C does in 0x95 0x5C. A lead byte at the very end counts as
                // one.
                size_t width = IsLeadByte(uint8_t(text[pos])) && pos + 1 < text.size() ? 2 : 1;
                field.append(text, pos, width);
                pos += width;
            }
            if (pos < text.size()) ++pos;   // the delimiter
            else usedUp = true;
        }
        if (t.isString) StrVar(t.number) = field;
        else NumVar(t.number) = DecimalValue(field);
    } while (MoreTargets());
}

// gettag target, target, ...: the fields of the name tag at the top of the call stack
void CmdGettag() {
    const char* s = engine.scriptText.data();
    int32_t tag = -1;   // the read position in the tag; -1 when there is no tag
    if (control.callDepth > 0) {
        // The top entry is a script position; it is checked against the script's bounds before the
        // byte there is tested for `[`.
        int32_t top = control.callStack[control.callDepth - 1];
        if (top >= 0 && top < engine.scriptLength && s[top] == '[') tag = top + 1;
    }
    bool exhausted = tag < 0;
    do {
        Target t;
        if (!ReadTarget(&t)) ReportError("エラー", Utf8ToCp932("gettag指定が間違っています。"));
        if (exhausted) {
            if (t.isString) StrVar(t.number).clear();
            else NumVar(t.number) = 0;
            // In a do-while this jumps to the MoreTargets test, so the comma is still consumed and
            // the remaining targets are cleared too.
            continue;
        }
        if (t.isString) {
            while (IsBlank(s[tag])) ++tag;
            int32_t start = tag;
            // Lead bytes take their second byte along, since that one can be 0x5D, the code of
            // `]`.
            while (s[tag] != '/' && s[tag] != ']' && s[tag] != '\0')
                tag += IsLeadByte(uint8_t(s[tag])) && s[tag + 1] != '\0' ? 2 : 1;
            StrVar(t.number).assign(s + start, size_t(tag - start));
        } else {
            // ReadNumber works at the script position, so that is lent to the tag for one call and
            // then put back for the command's own operands.
            int32_t own = engine.scriptPos;
            engine.scriptPos = tag;
            int32_t value = ReadNumber();
            tag = engine.scriptPos;
            engine.scriptPos = own;
            NumVar(t.number) = value;
        }
        while (IsBlank(s[tag])) ++tag;
        if (s[tag] == ']' || s[tag] == '\0') {
            exhausted = true;
        } else {
            ++tag;   // the `/`
            while (IsBlank(s[tag])) ++tag;
        }
    } while (MoreTargets());
    if (tag < 0) return;
    while (s[tag] == ']') ++tag;
    // The stack entry moves on past what was read. For "[bob/3]" at offset 100, read into `$1,%2`,
    // the entry becomes 107.
    control.callStack[control.callDepth - 1] = tag;
}

}  // namespace

// A command is reachable by name only through its entry here.
const CommandEntry kStringCommandList[] = {
    {"len", CmdLen},
    {"mid", CmdMid},
    {"cmp", CmdCmp},
    {"itoa", CmdItoa},
    {"itoa2", CmdItoa2},
    {"atoi", CmdAtoi},
    {"split", CmdSplit},
    {"gettag", CmdGettag},
};
const CommandTable stringCommands{kStringCommandList};
