// The operand readers. They read straight from scriptText at scriptPos;
// the script always ends with a NUL, which no reader steps over.
#include "engine/readers.h"

#include "engine/error.h"
#include "engine/nesting.h"
#include "engine/read_logs.h"
#include "engine/variables.h"

namespace {

inline char Byte() { return engine.scriptText[engine.scriptPos]; }

[[noreturn]] void StringTooLong() {
    ReportError("構文エラー", Utf8ToCp932("文字列が長すぎます。"));
}

// The result of a conditional string: A when the test holds, else B; both are read.
void ReadConditionalPair(bool first, std::string* out) {
    // The unchosen string still has to be read, so that scriptPos ends after B either way; a
    // syntax error in it is therefore reported too.
    std::string other;
    if (first) {
        ReadString(out);
        ReadString(&other);
    } else {
        ReadString(&other);
        ReadString(out);
    }
}

}  // namespace

int NestingGuard::depth = 0;

NestingGuard::NestingGuard() {
    if (++depth > kMaxNesting) {
        // A constructor left by an exception gets no destructor call, so the count is taken back
        // here before the report.
        --depth;
        ReportError("エラー", Utf8ToCp932("式の入れ子が深すぎます。"));
    }
}

void ExpectComma() {
    SkipBlanks();
    if (Byte() != ',')
        ReportError("構文エラー", Utf8ToCp932("コンマが必要なところにコンマが有りません。"));
    ++engine.scriptPos;
    SkipBlanks();
}

int32_t NextExpression() {
    ExpectComma();
    return ReadExpression();
}

bool NextIsComma() {
    SkipBlanks();
    return Byte() == ',';
}

// token := (letter | '_') (letter | '_' | digit)*
void ReadToken(std::string* out) {
    SkipBlanks();
    const char* s = engine.scriptText.data();
    int32_t pos = engine.scriptPos;
    // A name of 254 bytes is accepted; the 255th is stored at index 254 and then reported, so the
    // buffer is never overrun.
    char buffer[kMaxToken + 2];
    int n = 0;
    for (;;) {
        char c = FoldLower(s[pos]);
        bool letter = (c >= 'a' && c <= 'z') || c == '_';
        // A digit counts only after the first character: at `1abc` the loop stops at once, giving
        // an empty name with only blanks consumed.
        if (!letter && !(n > 0 && c >= '0' && c <= '9')) break;
        buffer[n++] = c;
        ++pos;
        if (n > kMaxToken) {
            engine.scriptPos = pos;
            ReportError("命令エラー", Utf8ToCp932("長すぎるトークンです:") + std::string(buffer, size_t(n)));
        }
    }
    out->assign(buffer, size_t(n));
    while (IsBlank(s[pos])) ++pos;
    engine.scriptPos = pos;
}

// number := '?' array-ref | '%' number | [+-] digits | numeric alias
int32_t ReadNumber() {
    SkipBlanks();
    const char* s = engine.scriptText.data();
    char c = s[engine.scriptPos];
    if (c == '%') {
        // %%n: the number of the variable is itself read as a number.
        int levels = 0;
        // The signs are counted in a loop, so a long run of `%` does not deepen the recursion; the
        // ReadNumber call below never starts on another `%`.
        do {
            ++levels;
            ++engine.scriptPos;
            SkipBlanks();
        } while (s[engine.scriptPos] == '%');
        int32_t n = ReadNumber();
        int32_t value = 0;
        // Each round uses the last value as the next variable number. For `%%5` with variable 5
        // holding 7, the first round gives 7 and the second gives the value of variable 7.
        for (; levels > 0; --levels) {
            SkipBlanks();
            value = NumVar(n);
            if (debugState.windowOpen)
                TraceValue(Utf8ToCp932("数字変数%") + std::to_string(n) + Utf8ToCp932("へアクセス：値") + std::to_string(value));
            n = value;
        }
        return value;
    }
    if ((c >= '0' && c <= '9') || c == '+' || c == '-') {
        int32_t pos = engine.scriptPos;
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            ++pos;
        }
        int32_t first = pos;
        // Unsigned, so that too large a number wraps without signed overflow: 4294967295 gives -1
        // and 4294967297 gives 1. A sign with no digit right after it gives 0.
        uint32_t value = 0;
        while (s[pos] >= '0' && s[pos] <= '9') {
            value = value * 10 + uint32_t(s[pos] - '0');
            ++pos;
            // Eighteen digits pass, leading zeros included; the nineteenth is reported.
            if (pos - first > kMaxNumberDigits) {
                engine.scriptPos = pos;
                ReportError("構文エラー", Utf8ToCp932("数字が長すぎます。:") + std::string(s + first, size_t(pos - first)));
            }
        }
        while (IsBlank(s[pos])) ++pos;
        engine.scriptPos = pos;
        return int32_t(negative ? 0u - value : value);
    }
    if (c == '?') {
        NestingGuard guard;
        ++engine.scriptPos;
        int32_t array = 0;
        int32_t value = ReadArrayElement(&array);
        if (debugState.windowOpen)
            TraceValue(Utf8ToCp932("配列変数?") + std::to_string(array) + Utf8ToCp932("へアクセス：値") + std::to_string(value));
        return value;
    }
    // Static, so its storage is reused between calls; the name is read anew on each call that gets
    // here, and ReadToken never re-enters this function.
    static std::string name;
    ReadToken(&name);
    int32_t value;
    if (!FindNumAlias(name, &value))
        ReportError("構文エラー", Utf8ToCp932("数字がくるべきところに数字がありません。"));
    if (debugState.windowOpen)
        TraceValue(Utf8ToCp932("エイリアス") + name + Utf8ToCp932("へアクセス：値") + std::to_string(value));
    return value;
}

// string := '"' bytes '"' | '$' number | '(' string ')' string string
//         | '[' label ']' string string | string alias
void ReadString(std::string* out) {
    SkipBlanks();
    const char* s = engine.scriptText.data();
    char c = s[engine.scriptPos];
    if (c == '"') {
        int32_t start = engine.scriptPos + 1;
        int32_t pos = start;
        for (;;) {
            char b = s[pos];
            // There is no escape: the first quote ends the literal. Testing single bytes is
            // enough, since the second byte of a double-byte CP932 character is never a quote.
            if (b == '"') break;
            // A NUL is the end of the script: the literal cannot be closed any more.
            if (b == '\n' || b == '\0') {
                engine.scriptPos = pos;
                ReportError("構文エラー", Utf8ToCp932("文字列中に改行が有ります。"));
            }
            ++pos;
            if (pos - start > kMaxStringLiteral) {
                engine.scriptPos = pos;
                ReportError("構文エラー", Utf8ToCp932("文字列が長すぎます。:") + std::string(s + start, size_t(pos - start)));
            }
        }
        // At this point pos is on the closing quote, so the length leaves out both quotes; `""`
        // gives an empty string.
        out->assign(s + start, size_t(pos - start));
        ++pos;
        while (IsBlank(s[pos])) ++pos;
        engine.scriptPos = pos;
        return;
    }
    if (c == '$') {
        ++engine.scriptPos;
        // A number and not an expression: in `$1+"a"` the `+` is left for ReadStringExpr to join
        // with, and `$%5` takes the string variable whose number is in variable 5.
        int32_t n = ReadNumber();
        *out = StrVar(n);
        if (debugState.windowOpen)
            TraceValue(Utf8ToCp932("文字列変数$") + std::to_string(n) + Utf8ToCp932("へアクセス：値\"") + *out + "\"");
        return;
    }
    if (c == '(') {
        NestingGuard guard;
        ++engine.scriptPos;
        std::string file;
        ReadString(&file);
        // No blanks are skipped here, because a literal or a token has already consumed those
        // after it.
        if (Byte() != ')')
            ReportError("エラー", Utf8ToCp932("ファイル文字列指定は(\"ファイル名\")という形式です。"));
        ++engine.scriptPos;
        // The log is asked before the two strings are read. They follow with no comma: `("a.bmp")
        // "x" "y"` gives x when a.bmp is in the file log, else y.
        ReadConditionalPair(InFileLog(file), out);
        return;
    }
    if (c == '[') {
        NestingGuard guard;
        ++engine.scriptPos;
        std::string label;
        ReadLabel(&label);
        if (Byte() != ']')
            ReportError("エラー", Utf8ToCp932("ファイル文字列指定は(\"ファイル名\")という形式です。"));
        ++engine.scriptPos;
        // ReadLabel has removed the `*`, so the log is asked for the bare name.
        ReadConditionalPair(InLabelLog(label), out);
        return;
    }
    static std::string name;
    ReadToken(&name);
    const std::string* text = FindStrAlias(name);
    if (!text) ReportError("構文エラー", Utf8ToCp932("文字列が来るべきところに文字列がありません。"));
    *out = *text;
}

// string-expr := string ('+' string)*
void ReadStringExpr(std::string* out) {
    ReadString(out);
    if (Byte() != '+') return;
    std::string more;
    while (Byte() == '+') {
        ++engine.scriptPos;
        ReadString(&more);
        // Checked before joining, so the text never grows past the limit by a join: a total of
        // 65535 bytes passes, 65536 is reported.
        if (out->size() + more.size() > kMaxStringValue) StringTooLong();
        *out += more;
    }
}

// label := '*' token | string-expr whose text starts with '*'
void ReadLabel(std::string* out) {
    SkipBlanks();
    char c = Byte();
    // Only these two first bytes start the text form; a string alias or a conditional string is
    // not accepted as a label.
    if (c == '$' || c == '"') {
        ReadStringExpr(out);
        if (out->empty() || (*out)[0] != '*')
            ReportError("実行時エラー", Utf8ToCp932("ラベル名を指定すべきところで文字列が代わりに指定されましたが、"
                                             "文字列の先頭が*ではありません。"));
        // The text form keeps its letter case, while the token form below comes back in lower
        // case.
        out->erase(0, 1);
        return;
    }
    if (c != '*')
        ReportError("構文エラー", Utf8ToCp932("ラベル名が来るべきところにラベル名が来ませんでした。"));
    ++engine.scriptPos;
    ReadToken(out);
}

// color := '#' hex hex hex hex hex hex
int32_t ReadColor() {
    // The position is on the `#` and stays there. A NUL is no hexadecimal digit, so a color cut
    // short by the script's end is reported before the loop can read beyond it.
    const char* s = engine.scriptText.data() + engine.scriptPos + 1;
    int32_t value = 0;
    for (int i = 0; i < 6; ++i) {
        char c = s[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else
            ReportError("構文エラー", Utf8ToCp932("カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。"));
        // The first digit ends up highest: `#75fe1b` goes 7, then 7 * 16 + 5 = 117, and ends as
        // 0x75fe1b, with red in the top byte of the three.
        value = value * 16 + digit;
    }
    return value;
}
