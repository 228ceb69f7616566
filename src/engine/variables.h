// Numeric and string variables, arrays, aliases and the clamp table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/module.h"

constexpr int kVariableCount = 4096;
constexpr int kMaxAliases = 10000;
constexpr int kMaxArrays = 4096;
constexpr int kMaxArrayDimensions = 20;
// The elements of all arrays together; a declaration beyond it is reported, so that
// no script can ask for more memory than a game ever needs.
constexpr int64_t kMaxArrayElements = int64_t(1) << 24;

struct NumAlias {
    std::string name;
    int32_t value;
};
struct StrAlias {
    std::string name;
    std::string text;
};

struct ArrayRecord {
    int32_t number = 0;
    int dimensions = 0;
    int32_t maximum[kMaxArrayDimensions] = {};
    std::vector<int32_t> elements;   // row-major: the last subscript varies fastest
};

// An array reference as ParseArrayRef reads it.
struct ArrayRef {
    int32_t number = 0;
    int count = 0;
    int32_t subscript[kMaxArrayDimensions + 1] = {};
};

struct Variables {
    Variables();
    int32_t num[kVariableCount] = {};
    std::string str[kVariableCount];
    std::vector<NumAlias> numAliases;
    std::vector<StrAlias> strAliases;
    std::unordered_map<std::string, int32_t> numAliasIndex, strAliasIndex;
    std::vector<ArrayRecord> arrays;
    std::unordered_map<int32_t, int32_t> arrayIndex;   // number -> position in `arrays`
    int64_t arrayElements = 0;
    // intlimit: a variable is clamped only while its maximum is not -1.
    int32_t clampMin[kVariableCount];
    int32_t clampMax[kVariableCount];
    std::vector<int16_t> clamped;   // the variables whose maximum is not -1
    bool globalOn = false;          // globalSaveOn: gloval.sav is written at exit
};

extern Variables vars;

// A variable by number; a number outside 0 to 4095 is reported.
[[noreturn]] void BadNumVar(int32_t n);
[[noreturn]] void BadStrVar(int32_t n);
inline int32_t& NumVar(int32_t n) {
    if (uint32_t(n) >= uint32_t(kVariableCount)) BadNumVar(n);
    return vars.num[n];
}
inline std::string& StrVar(int32_t n) {
    if (uint32_t(n) >= uint32_t(kVariableCount)) BadStrVar(n);
    return vars.str[n];
}

// After `?`: the array number, then `[expr]` subscripts. Check mode 0 checks nothing,
// 1 the full count and bounds, 2 one subscript fewer than declared.
void ParseArrayRef(int mode, ArrayRef* ref);
int32_t ArrayGet(const ArrayRef& ref);
void ArraySet(const ArrayRef& ref, int32_t value);
// Reads an array reference after `?` (check mode 1) and returns the element's value.
int32_t ReadArrayElement(int32_t* arrayNumber);

// Clamps every variable that has an intlimit.
inline void ApplyIntLimits() {
    for (int16_t i : vars.clamped) {
        int32_t& v = vars.num[i];
        if (v > vars.clampMax[i]) v = vars.clampMax[i];
        if (v < vars.clampMin[i]) v = vars.clampMin[i];
    }
}

bool FindNumAlias(const std::string& name, int32_t* value);
const std::string* FindStrAlias(const std::string& name);

// Local variables (below globalBorder) to 0 and the empty string.
void ClearLocalVariables();
// Global variables (globalBorder to 4095) to 0 and the empty string.
void ClearGlobalVariables();
// At each (re)start of the script: every variable cleared, no alias, array or clamp.
void ResetVariables();

extern const CommandTable variableCommands;

// A variable operand that must be a numeric (`%`) or string (`$`) variable, else the
// error with this title and message (UTF-8; a string target's title is "構文エラー").
// byExpression: the variable's number is an expression, not a plain number.
int32_t& QueryNumTarget(const char* title, const char* message, bool byExpression = false);
std::string& QueryStrTarget(const char* message, bool byExpression = false);
