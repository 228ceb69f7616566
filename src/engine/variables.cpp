// Variables, arrays and aliases, and their commands: mov, mov3 to mov10, movl,
// dim, intlimit, numalias, stralias, globalon.
#include "engine/variables.h"

#include <algorithm>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/readers.h"

// -1 in clampMax means no limit. Left at 0, every variable would look limited to CmdIntlimit
// although the clamped list is empty.
Variables::Variables() {
    std::fill(std::begin(clampMin), std::end(clampMin), -1);
    std::fill(std::begin(clampMax), std::end(clampMax), -1);
}

Variables vars;

namespace {

inline char Byte() { return engine.scriptText[engine.scriptPos]; }

[[noreturn]] void BadSubscript() {
    ReportError("エラー", Utf8ToCp932("配列の添字指定が間違っています。"));
}

// Returns null for an undeclared array. The pointer goes into vars.arrays, so a later dim may
// invalidate it.
ArrayRecord* FindArray(int32_t number) {
    auto it = vars.arrayIndex.find(number);
    return it == vars.arrayIndex.end() ? nullptr : &vars.arrays[size_t(it->second)];
}

// index = sum of s_i * prod_{j>i} (m_j + 1); every subscript is checked first.
size_t ElementIndex(const ArrayRecord& a, const ArrayRef& ref) {
    if (ref.count != a.dimensions) BadSubscript();
    size_t index = 0;
    for (int i = 0; i < a.dimensions; ++i) {
        int32_t s = ref.subscript[i];
        if (s < 0) BadSubscript();
        if (s > a.maximum[i])
            ReportError("エラー", Utf8ToCp932("配列の添字が宣言された範囲を超えています（第") + std::to_string(i + 1) +
                                    Utf8ToCp932("次元 最大値") + std::to_string(a.maximum[i]) + Utf8ToCp932(" 指定値") +
                                    std::to_string(s) + Utf8ToCp932("）"));
        index = index * size_t(a.maximum[i] + 1) + size_t(s);
    }
    return index;
}

// Clears from `from` up to but not including `to`. Both ends are clamped, so a border outside 0 to
// 4096 cannot index past the tables, and a reversed range clears nothing.
void ClearVariableRange(int32_t from, int32_t to) {
    from = std::clamp(from, 0, kVariableCount);
    to = std::clamp(to, 0, kVariableCount);
    for (int32_t i = from; i < to; ++i) {
        vars.num[i] = 0;
        vars.str[i].clear();
    }
}

// mov %n, expr | mov ?ref, expr | mov $n, string-expr
void CmdMov() {
    SkipBlanks();
    char c = Byte();
    if (c == '%') {
        ++engine.scriptPos;
        // The reference stays valid while the expression is read, because the variables live in a
        // fixed array. A bad number is reported before the value is evaluated.
        int32_t& target = NumVar(ReadNumber());
        ExpectComma();
        target = ReadExpression();
        ApplyIntLimits();
    } else if (c == '?') {
        ++engine.scriptPos;
        ArrayRef ref;
        ParseArrayRef(1, &ref);
        ExpectComma();
        // The array is looked up again after the expression is read. No clamp follows, since
        // intlimit covers only numeric variables.
        ArraySet(ref, ReadExpression());
    } else if (c == '$') {
        ++engine.scriptPos;
        std::string& target = StrVar(ReadNumber());
        ExpectComma();
        static std::string text;
        // The value is built aside, so the target may appear in its own expression.
        ReadStringExpr(&text);
        target = text;
    } else {
        ReportError("構文エラー", Utf8ToCp932("movの第一引数は数字／文字変数／配列です。"));
    }
}

// movN %n, expr1, ..., exprN: each value is stored before the next is read.
template <int N>
void CmdMovN() {
    SkipBlanks();
    if (Byte() != '%')
        ReportError("構文エラー", Utf8ToCp932("mov") + std::to_string(N) + Utf8ToCp932("の第一引数は数字変数です。"));
    ++engine.scriptPos;
    int32_t n = ReadNumber();
    for (int k = 0; k < N; ++k) {
        ExpectComma();
        int32_t value = ReadExpression();
        // The sum is unsigned to avoid signed overflow, and NumVar then checks it. `mov3
        // %4094,1,2,3` stores two values and then reports 4096.
        NumVar(int32_t(uint32_t(n) + uint32_t(k))) = value;
    }
    // Limits apply once at the end, so later expressions of the same command can see values not
    // yet clamped.
    ApplyIntLimits();
}

// movl ?n[i]...[j], v0, v1, ...: fills the last dimension of one row.
void CmdMovl() {
    SkipBlanks();
    if (Byte() != '?') ReportError("エラー", Utf8ToCp932("movlの第一引数は?数字です。"));
    ++engine.scriptPos;
    ArrayRef ref;
    ParseArrayRef(2, &ref);
    ExpectComma();
    ArrayRecord* a = FindArray(ref.number);
    if (!a) ReportError("エラー", Utf8ToCp932("未宣言の配列変数を使いました。"));
    int32_t last = a->maximum[a->dimensions - 1];
    // Raised to the full count, as ParseArrayRef stopped one short and ElementIndex demands every
    // subscript.
    ref.count = a->dimensions;
    // The row takes exactly last + 1 values. With `dim ?0[1][2]`, `movl ?0[1],7,8,9` fills
    // elements 3, 4 and 5.
    for (int32_t k = 0; k <= last; ++k) {
        if (k > 0) ExpectComma();
        int32_t value = ReadExpression();
        ref.subscript[a->dimensions - 1] = k;
        ArraySet(ref, value);
    }
}

// dim ?n[max1]...[maxk]
void CmdDim() {
    SkipBlanks();
    if (Byte() != '?') ReportError("エラー", Utf8ToCp932("Dim文の第一引数は~数字です。"));
    ++engine.scriptPos;
    ArrayRef ref;
    // Mode 0, because there is no declaration yet to check against; the subscripts read here are
    // the inclusive maxima.
    ParseArrayRef(0, &ref);
    if (FindArray(ref.number)) ReportError("エラー", Utf8ToCp932("配列変数の二重宣言です。"));
    if (vars.arrays.size() >= size_t(kMaxArrays)) ReportError("エラー", Utf8ToCp932("配列変数が多すぎます。"));
    ArrayRecord a;
    a.number = ref.number;
    a.dimensions = ref.count;
    int64_t count = 1;
    for (int i = 0; i < ref.count; ++i) {
        if (ref.subscript[i] < 0) BadSubscript();
        a.maximum[i] = ref.subscript[i];
        count *= int64_t(ref.subscript[i]) + 1;
        // Tested after each factor: the product so far is at most 2^24 and a factor at most 2^31,
        // so the 64-bit count cannot overflow. Elements of earlier arrays count towards the limit.
        if (count + vars.arrayElements > kMaxArrayElements)
            ReportError("エラー", Utf8ToCp932("配列変数が大きすぎます。"));
    }
    a.elements.assign(size_t(count), 0);
    vars.arrayElements += count;
    // The current size is the position the record gets, so this must come before the push_back.
    vars.arrayIndex.emplace(a.number, int32_t(vars.arrays.size()));
    vars.arrays.push_back(std::move(a));
}

// intlimit n, min, max
void CmdIntlimit() {
    int32_t n = ReadNumber();
    // Called for its range check alone, before n indexes the clamp tables.
    NumVar(n);
    ExpectComma();
    int32_t lo = ReadExpression();
    ExpectComma();
    int32_t hi = ReadExpression();
    bool wasClamped = vars.clampMax[n] != -1;
    vars.clampMin[n] = lo;
    vars.clampMax[n] = hi;
    // Keeps each limited variable in the list exactly once: a maximum of -1 removes it, a first
    // limit adds it, and a changed limit only replaces the bounds. The variable's value is not
    // clamped until the next ApplyIntLimits.
    if (wasClamped && hi == -1)
        vars.clamped.erase(std::find(vars.clamped.begin(), vars.clamped.end(), int16_t(n)));
    else if (!wasClamped && hi != -1)
        vars.clamped.push_back(int16_t(n));
}

// numalias name, expr
void CmdNumalias() {
    if (vars.numAliases.size() >= size_t(kMaxAliases)) ReportError("エラー", Utf8ToCp932("数字エイリアスが多すぎます。"));
    std::string name;
    ReadToken(&name);
    if (vars.numAliasIndex.count(name))
        ReportError("エラー", Utf8ToCp932("数字エイリアス") + name + Utf8ToCp932("が二重定義されています。"));
    // The index copies the name before the next line moves it away.
    vars.numAliasIndex.emplace(name, int32_t(vars.numAliases.size()));
    vars.numAliases.push_back(NumAlias{std::move(name), 0});
    size_t index = vars.numAliases.size() - 1;
    ExpectComma();
    // The alias is already registered with value 0 here, so a lookup of its own name during the
    // expression finds 0.
    int32_t value = ReadExpression();
    vars.numAliases[index].value = value;
}

// stralias name, string-expr
void CmdStralias() {
    if (vars.strAliases.size() >= size_t(kMaxAliases)) ReportError("エラー", Utf8ToCp932("文字列エイリアスが多すぎます。"));
    std::string name;
    ReadToken(&name);
    if (vars.strAliasIndex.count(name))
        ReportError("エラー", Utf8ToCp932("文字列エイリアス") + name + Utf8ToCp932("が二重定義されています。"));
    vars.strAliasIndex.emplace(name, int32_t(vars.strAliases.size()));
    vars.strAliases.push_back(StrAlias{std::move(name), ""});
    size_t index = vars.strAliases.size() - 1;
    ExpectComma();
    std::string text;
    ReadStringExpr(&text);
    // Until this point a lookup of the alias finds an empty string.
    vars.strAliases[index].text = std::move(text);
}

// globalon
void CmdGlobalon() { vars.globalOn = true; }

}  // namespace

void BadNumVar(int32_t n) { ReportError("実行時エラー", Utf8ToCp932("変数番号が範囲外です。:") + std::to_string(n)); }

void BadStrVar(int32_t n) { ReportError("実行時エラー", Utf8ToCp932("文字列変数番号が範囲外です。:") + std::to_string(n)); }

void ParseArrayRef(int mode, ArrayRef* ref) {
    ref->number = ReadNumber();
    ref->count = 0;
    while (Byte() == '[') {
        ++engine.scriptPos;
        int32_t value = ReadExpression();
        SkipBlanks();
        if (Byte() != ']') ReportError("エラー", Utf8ToCp932("配列変数指定が間違っています。"));
        ++engine.scriptPos;
        // The buffer has one slot more than the 20 dimensions allowed, so a 21st subscript is
        // stored and a 22nd is reported here. The count checks below then refuse 21.
        if (ref->count > kMaxArrayDimensions) BadSubscript();
        ref->subscript[ref->count++] = value;
    }
    SkipBlanks();
    if (mode == 0) {
        if (ref->count > kMaxArrayDimensions) BadSubscript();
        return;
    }
    const ArrayRecord* a = FindArray(ref->number);
    // An undeclared array expects -1 subscripts, or -2 in mode 2, which no count can match. It is
    // therefore reported as a bad subscript, and `a` is not null in the loop below.
    int expected = a ? a->dimensions : -1;
    if (mode == 2) --expected;
    if (ref->count != expected) BadSubscript();
    for (int i = 0; i < ref->count; ++i) {
        int32_t s = ref->subscript[i];
        if (s < 0) BadSubscript();
        if (s > a->maximum[i])
            ReportError("エラー", Utf8ToCp932("配列の添字が宣言された範囲を超えています（第") + std::to_string(i + 1) +
                                    Utf8ToCp932("次元 最大値") + std::to_string(a->maximum[i]) + Utf8ToCp932(" 指定値") +
                                    std::to_string(s) + Utf8ToCp932("）"));
    }
}

// ParseArrayRef may have checked the reference already, but the array and its bounds are checked
// again, so a reference filled in by hand is also covered.
int32_t ArrayGet(const ArrayRef& ref) {
    ArrayRecord* a = FindArray(ref.number);
    if (!a) ReportError("エラー", Utf8ToCp932("未宣言の配列変数を使いました。"));
    return a->elements[ElementIndex(*a, ref)];
}

void ArraySet(const ArrayRef& ref, int32_t value) {
    ArrayRecord* a = FindArray(ref.number);
    if (!a) ReportError("エラー", Utf8ToCp932("未宣言の配列変数を使いました。"));
    a->elements[ElementIndex(*a, ref)] = value;
}

int32_t ReadArrayElement(int32_t* arrayNumber) {
    ArrayRef ref;
    ParseArrayRef(1, &ref);
    *arrayNumber = ref.number;
    return ArrayGet(ref);
}

// When the name is unknown, *value is left untouched.
bool FindNumAlias(const std::string& name, int32_t* value) {
    auto it = vars.numAliasIndex.find(name);
    if (it == vars.numAliasIndex.end()) return false;
    *value = vars.numAliases[size_t(it->second)].value;
    return true;
}

// The pointer goes into vars.strAliases, so it holds only until another stralias or a reset.
const std::string* FindStrAlias(const std::string& name) {
    auto it = vars.strAliasIndex.find(name);
    return it == vars.strAliasIndex.end() ? nullptr : &vars.strAliases[size_t(it->second)].text;
}

// With a border of 200 this clears 0 to 199, and ClearGlobalVariables clears 200 to 4095.
void ClearLocalVariables() { ClearVariableRange(0, engine.globalBorder); }
void ClearGlobalVariables() { ClearVariableRange(engine.globalBorder, kVariableCount); }

void ResetVariables() {
    ClearVariableRange(0, kVariableCount);
    // The alias and array lists go together with their index maps, since the maps hold positions
    // in them.
    vars.numAliases.clear();
    vars.strAliases.clear();
    vars.numAliasIndex.clear();
    vars.strAliasIndex.clear();
    vars.arrays.clear();
    vars.arrayIndex.clear();
    // Otherwise the dropped arrays would still count against the element limit in CmdDim.
    vars.arrayElements = 0;
    std::fill(std::begin(vars.clampMin), std::end(vars.clampMin), -1);
    std::fill(std::begin(vars.clampMax), std::end(vars.clampMax), -1);
    // Must be emptied along with the maxima, or ApplyIntLimits would force the listed variables to
    // -1.
    vars.clamped.clear();
    vars.globalOn = false;
}

const CommandEntry kVariableCommandList[] = {
    {"mov", CmdMov},
    {"mov3", CmdMovN<3>},
    {"mov4", CmdMovN<4>},
    {"mov5", CmdMovN<5>},
    {"mov6", CmdMovN<6>},
    {"mov7", CmdMovN<7>},
    {"mov8", CmdMovN<8>},
    {"mov9", CmdMovN<9>},
    {"mov10", CmdMovN<10>},
    {"movl", CmdMovl},
    {"dim", CmdDim},
    {"intlimit", CmdIntlimit},
    {"numalias", CmdNumalias},
    {"stralias", CmdStralias},
    {"globalon", CmdGlobalon},
};
// The extern declaration in the header gives this const table external linkage.
const CommandTable variableCommands{kVariableCommandList};

// Commands keep the returned reference while they read further operands, which works because
// vars.num does not move. The message is converted to CP932 here, while the title is passed on as
// given.
int32_t& QueryNumTarget(const char* title, const char* message, bool byExpression) {
    SkipBlanks();
    if (PeekByte() != '%') ReportError(title, Utf8ToCp932(message));
    ++engine.scriptPos;
    return NumVar(byExpression ? ReadExpression() : ReadNumber());
}

std::string& QueryStrTarget(const char* message, bool byExpression) {
    SkipBlanks();
    if (PeekByte() != '$') ReportError("構文エラー", Utf8ToCp932(message));
    ++engine.scriptPos;
    return StrVar(byExpression ? ReadExpression() : ReadNumber());
}
