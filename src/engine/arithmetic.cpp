// The arithmetic commands: add, sub, inc, dec, mul, div, mod, rnd, rnd2,
// sin, cos, tan. Each numeric store is followed by ApplyIntLimits.
#include "engine/arithmetic.h"

#include <cmath>
#include <string>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/readers.h"
#include "engine/variables.h"

namespace {

inline char Byte() { return engine.scriptText[engine.scriptPos]; }

// The second operand after its comma.
int32_t NextValue() {
    ExpectComma();
    return ReadExpression();
}

// add %n, expr | add $n, string-expr
void CmdAdd() {
    SkipBlanks();
    char c = Byte();
    if (c == '%') {
        ++engine.scriptPos;
        int32_t& n = NumVar(ReadNumber());
        int32_t value = NextValue();
        n = int32_t(uint32_t(n) + uint32_t(value));
        ApplyIntLimits();
    } else if (c == '$') {
        ++engine.scriptPos;
        std::string& n = StrVar(ReadNumber());
        ExpectComma();
        static std::string text;
        ReadStringExpr(&text);
        if (n.size() + text.size() > kMaxStringValue) ReportError("構文エラー", Utf8ToCp932("文字列が長すぎます。"));
        n += text;
    } else {
        ReportError("構文エラー", Utf8ToCp932("addの第一引数は数字／文字変数です。"));
    }
}

// sub %n, expr
void CmdSub() {
    int32_t& n = QueryNumTarget("構文エラー", "subの第一引数は数字変数です。");
    int32_t value = NextValue();
    n = int32_t(uint32_t(n) - uint32_t(value));
    ApplyIntLimits();
}

// mul %n, expr
void CmdMul() {
    int32_t& n = QueryNumTarget("構文エラー", "mulの第一引数は数字変数です。");
    int32_t value = NextValue();
    n = int32_t(uint32_t(n) * uint32_t(value));
    ApplyIntLimits();
}

// div %n, expr (truncated toward zero)
void CmdDiv() {
    int32_t& n = QueryNumTarget("構文エラー", "divの第一引数は数字変数です。");
    int32_t value = NextValue();
    if (value == 0) ReportError("０除算エラー", Utf8ToCp932("０で除算しました。"));
    n = value == -1 ? int32_t(0u - uint32_t(n)) : n / value;
    ApplyIntLimits();
}

// mod %n, expr (the sign of the dividend)
void CmdMod() {
    int32_t& n = QueryNumTarget("構文エラー", "modの第一引数は数字変数です。");
    int32_t value = NextValue();
    if (value == 0) ReportError("０除算エラー", Utf8ToCp932("０で剰余演算しました。"));
    n = value == -1 ? 0 : n % value;
    ApplyIntLimits();
}

// inc %n
void CmdInc() {
    int32_t& n = QueryNumTarget("構文エラー", "incの引数は数字変数です。");
    n = int32_t(uint32_t(n) + 1u);
    ApplyIntLimits();
}

// dec %n
void CmdDec() {
    int32_t& n = QueryNumTarget("構文エラー", "decの引数は数字変数です。");
    n = int32_t(uint32_t(n) - 1u);
    ApplyIntLimits();
}

// rnd %n, m: a draw from 0 to |m| - 1
void CmdRnd() {
    int32_t& n = QueryNumTarget("構文エラー", "rndの第一引数は数字変数です。");
    int32_t m = NextValue();
    if (m == 0) ReportError("エラー", Utf8ToCp932("rndの範囲が0です。"));
    n = NextRandom() % m;
    ApplyIntLimits();
}

// rnd2 %n, a, b: a draw from a to b
void CmdRnd2() {
    int32_t& n = QueryNumTarget("構文エラー", "rnd2の第一引数は数字変数です。");
    int32_t a = NextValue();
    int32_t b = NextValue();
    int32_t range = int32_t(uint32_t(b) - uint32_t(a) + 1u);
    if (range == 0) ReportError("エラー", Utf8ToCp932("rnd2の範囲が空です。"));
    n = int32_t(uint32_t(a) + uint32_t(NextRandom() % range));
    ApplyIntLimits();
}

// round(1000 * f(degrees * 3.1415927 / 180)), halves away from zero; a value beyond
// 32 bits (tan near 90) becomes -2147483648, as the processor's conversion gives.
int32_t Trigonometric(double (*f)(double), int32_t degrees) {
    double v = 1000.0 * f(degrees * (3.1415927 / 180.0));
    v = v >= 0 ? v + 0.5 : v - 0.5;
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return int32_t(v);
}

template <int Which>
void CmdTrig() {
    static const char* const kMessages[] = {"sinの第一引数は数字変数です。", "cosの第一引数は数字変数です。",
                                            "tanの第一引数は数字変数です。"};
    static double (*const kFunctions[])(double) = {std::sin, std::cos, std::tan};
    int32_t& n = QueryNumTarget("構文エラー", kMessages[Which]);
    int32_t degrees = NextValue();
    n = Trigonometric(kFunctions[Which], degrees);
    ApplyIntLimits();
}

}  // namespace

const CommandEntry kArithmeticCommandList[] = {
    {"add", CmdAdd},
    {"sub", CmdSub},
    {"inc", CmdInc},
    {"dec", CmdDec},
    {"mul", CmdMul},
    {"div", CmdDiv},
    {"mod", CmdMod},
    {"rnd", CmdRnd},
    {"rnd2", CmdRnd2},
    {"sin", CmdTrig<0>},
    {"cos", CmdTrig<1>},
    {"tan", CmdTrig<2>},
};
const CommandTable arithmeticCommands{kArithmeticCommandList};
