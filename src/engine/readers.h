// The operand readers: every command reads its operands with these from scriptText
// at scriptPos. A blank is a space or a tab; line feeds are never skipped.
#pragma once
#include <cstdint>
#include <string>

constexpr int kMaxToken = 254;
constexpr int kMaxStringLiteral = 2046;

void SkipBlanks();
void ExpectComma();
// Lower-case name; empty when the first byte is not a letter or `_`.
void ReadToken(std::string* out);
int32_t ReadNumber();
int32_t ReadExpression();
void ReadString(std::string* out);
void ReadStringExpr(std::string* out);
// The label name without `*`.
void ReadLabel(std::string* out);
// The six hexadecimal digits after a `#` at scriptPos + 1; the caller advances by 7.
int32_t ReadColor();

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
