// Numeric and string variables, arrays and aliases.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int kVariableCount = 4096;

struct NumAlias {
    std::string name;
    int32_t value;
};
struct StrAlias {
    std::string name;
    std::string text;
};

struct Variables {
    int32_t num[kVariableCount] = {};
    std::string str[kVariableCount];
    std::vector<NumAlias> numAliases;
    std::vector<StrAlias> strAliases;
    bool globalOn = false;
};
extern Variables vars;

// A variable by number; a number outside 0 to 4095 is reported.
int32_t& NumVar(int32_t n);
std::string& StrVar(int32_t n);

// Reads an array reference after `?` and returns the element.
int32_t& ReadArrayElement(int32_t* arrayNumber);

bool FindNumAlias(std::string_view name, int32_t* value);
const std::string* FindStrAlias(std::string_view name);

// Local variables (below globalBorder) to 0 and the empty string.
void ClearLocalVariables();
