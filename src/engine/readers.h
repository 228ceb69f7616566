// The operand readers: every command reads its operands with these from scriptText
// at scriptPos. A blank is a space or a tab; line feeds are never skipped.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/engine_state.h"
#include "platform/text_conv.h"

constexpr int kMaxToken = 254;
constexpr int kMaxNumberDigits = 18;
constexpr int kMaxStringLiteral = 2046;
// The longest text a string expression may build (`+` joins, `add $n`): far above what
// scripts use (their readers' buffers held 2048 bytes), low enough that no loop of
// joins can exhaust memory or time.
constexpr size_t kMaxStringValue = 65535;

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// Not an operand: the decimal number at the start of a text, as atoi, split, csvread and
// the script's header line read it. Blanks, an optional sign, digits, 32-bit wrap-around;
// no digits give 0.
inline int32_t DecimalValue(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    uint32_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + uint32_t(s[i] - '0');
    return int32_t(negative ? 0u - v : v);
}

inline void SkipBlanks() {
    const char* s = engine.scriptText.data();
    int32_t pos = engine.scriptPos;
    while (IsBlank(s[pos])) ++pos;
    engine.scriptPos = pos;
}
// blanks `,` blanks
void ExpectComma();
// True when the next non-blank byte is a comma (nothing is consumed but blanks).
bool NextIsComma();
// Lower-case name; empty when the first byte is not a letter or `_`.
void ReadToken(std::string* out);
int32_t ReadNumber();
int32_t ReadExpression();
// `,` and then an expression: the next numeric operand.
int32_t NextExpression();
void ReadString(std::string* out);
void ReadStringExpr(std::string* out);
// The label name without `*`.
void ReadLabel(std::string* out);
// The six hexadecimal digits after a `#` at scriptPos + 1; the caller advances by 7.
int32_t ReadColor();
