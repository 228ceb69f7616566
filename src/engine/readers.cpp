#include "engine/readers.h"

#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/read_logs.h"
#include "engine/variables.h"

namespace {

inline char Byte() { return engine.scriptText[engine.scriptPos]; }

inline char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

void ReadConditionalPair(bool first, std::string* out) {
    std::string a, b;
    ReadString(&a);
    ReadString(&b);
    *out = first ? std::move(a) : std::move(b);
}

}  // namespace

void SkipBlanks() {
    while (IsBlank(Byte())) ++engine.scriptPos;
}

void ExpectComma() {
    SkipBlanks();
    if (Byte() != ',')
        ReportError("構文エラー", Sjis("コンマが必要なところにコンマが有りません。"));
    ++engine.scriptPos;
    SkipBlanks();
}

// token := (letter | '_') (letter | '_' | digit)*
void ReadToken(std::string* out) {
    SkipBlanks();
    out->clear();
    const char* s = engine.scriptText.data();
    int32_t pos = engine.scriptPos;
    for (;;) {
        char c = FoldLower(s[pos]);
        bool letter = (c >= 'a' && c <= 'z') || c == '_';
        bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && !out->empty())) break;
        out->push_back(c);
        ++pos;
        if (out->size() > size_t(kMaxToken)) {
            engine.scriptPos = pos;
            ReportError("命令エラー", Sjis("長すぎるトークンです:") + *out);
        }
    }
    engine.scriptPos = pos;
    SkipBlanks();
}

// number := '?' array | '%' number | [+-] digits | alias
int32_t ReadNumber() {
    SkipBlanks();
    char c = Byte();
    if (c == '?') {
        ++engine.scriptPos;
        int32_t array = 0;
        int32_t value = ReadArrayElement(&array);
        if (debugState.windowOpen)
            TraceValue(Sjis("配列変数?") + std::to_string(array) + Sjis("へアクセス：値") + std::to_string(value));
        return value;
    }
    if (c == '%') {
        ++engine.scriptPos;
        int32_t n = ReadNumber();
        SkipBlanks();
        int32_t value = NumVar(n);
        if (debugState.windowOpen)
            TraceValue(Sjis("数字変数%") + std::to_string(n) + Sjis("へアクセス：値") + std::to_string(value));
        return value;
    }
    if ((c >= '0' && c <= '9') || c == '+' || c == '-') {
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            ++engine.scriptPos;
        }
        const char* s = engine.scriptText.data();
        uint32_t value = 0;
        int digits = 0;
        while (s[engine.scriptPos] >= '0' && s[engine.scriptPos] <= '9') {
            value = value * 10 + uint32_t(s[engine.scriptPos] - '0');
            ++engine.scriptPos;
            if (++digits == 19)
                ReportError("構文エラー", Sjis("数字が長すぎます。:") +
                                              std::string(s + engine.scriptPos - digits, size_t(digits)));
        }
        SkipBlanks();
        return int32_t(negative ? 0u - value : value);
    }
    std::string name;
    ReadToken(&name);
    int32_t value;
    if (!FindNumAlias(name, &value))
        ReportError("構文エラー", Sjis("数字がくるべきところに数字がありません。"));
    SkipBlanks();
    if (debugState.windowOpen)
        TraceValue(Sjis("エイリアス") + name + Sjis("へアクセス：値") + std::to_string(value));
    return value;
}

// string := '"' bytes '"' | '$' number | '(' string ')' string string
//         | '[' label ']' string string | alias
void ReadString(std::string* out) {
    SkipBlanks();
    char c = Byte();
    if (c == '"') {
        ++engine.scriptPos;
        out->clear();
        const char* s = engine.scriptText.data();
        while (s[engine.scriptPos] != '"') {
            char b = s[engine.scriptPos];
            if (b == '\n') ReportError("構文エラー", Sjis("文字列中に改行が有ります。"));
            if (b == '\0') ReportError("構文エラー", Sjis("文字列中に改行が有ります。"));
            out->push_back(b);
            ++engine.scriptPos;
            if (out->size() >= size_t(kMaxStringLiteral) + 1)
                ReportError("構文エラー", Sjis("文字列が長すぎます。:") + *out);
        }
        ++engine.scriptPos;
        SkipBlanks();
        return;
    }
    if (c == '$') {
        ++engine.scriptPos;
        int32_t n = ReadNumber();
        *out = StrVar(n);
        if (debugState.windowOpen)
            TraceValue(Sjis("文字列変数$") + std::to_string(n) + Sjis("へアクセス：値\"") + *out + "\"");
        return;
    }
    if (c == '(') {
        ++engine.scriptPos;
        std::string file;
        ReadString(&file);
        if (Byte() != ')')
            ReportError("エラー", Sjis("ファイル文字列指定は(\"ファイル名\")という形式です。"));
        ++engine.scriptPos;
        ReadConditionalPair(InFileLog(file), out);
        return;
    }
    if (c == '[') {
        ++engine.scriptPos;
        std::string label;
        ReadLabel(&label);
        if (Byte() != ']')
            ReportError("エラー", Sjis("ファイル文字列指定は(\"ファイル名\")という形式です。"));
        ++engine.scriptPos;
        ReadConditionalPair(InLabelLog(label), out);
        return;
    }
    std::string name;
    ReadToken(&name);
    const std::string* text = FindStrAlias(name);
    if (!text) ReportError("構文エラー", Sjis("文字列が来るべきところに文字列がありません。"));
    *out = *text;
    SkipBlanks();
}

void ReadStringExpr(std::string* out) {
    ReadString(out);
    std::string more;
    while (Byte() == '+') {
        ++engine.scriptPos;
        ReadString(&more);
        *out += more;
    }
}

// label := '*' token | string starting with '*'
void ReadLabel(std::string* out) {
    SkipBlanks();
    char c = Byte();
    if (c == '$' || c == '"') {
        std::string text;
        ReadStringExpr(&text);
        if (text.empty() || text[0] != '*')
            ReportError("実行時エラー", Sjis("ラベル名を指定すべきところで文字列が代わりに指定されましたが、"
                                             "文字列の先頭が*ではありません。"));
        *out = text.substr(1);
        return;
    }
    if (c != '*')
        ReportError("構文エラー", Sjis("ラベル名が来るべきところにラベル名が来ませんでした。"));
    ++engine.scriptPos;
    ReadToken(out);
}

int32_t ReadColor() {
    const char* s = engine.scriptText.data() + engine.scriptPos + 1;
    int32_t value = 0;
    for (int i = 0; i < 6; ++i) {
        char c = s[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else
            ReportError("構文エラー", Sjis("カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。"));
        value = value * 16 + digit;
    }
    return value;
}
