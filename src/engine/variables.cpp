#include "engine/variables.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "engine/error.h"

Variables vars;

int32_t& NumVar(int32_t n) {
    if (n < 0 || n >= kVariableCount)
        ReportError("実行時エラー", Sjis("変数番号が範囲外です。:") + std::to_string(n));
    return vars.num[n];
}

std::string& StrVar(int32_t n) {
    if (n < 0 || n >= kVariableCount)
        ReportError("実行時エラー", Sjis("文字列変数番号が範囲外です。:") + std::to_string(n));
    return vars.str[n];
}

int32_t& ReadArrayElement(int32_t*) {
    ReportError("命令エラー", Sjis("配列変数はまだ実装されていません。"));
}

bool FindNumAlias(std::string_view name, int32_t* value) {
    for (const NumAlias& a : vars.numAliases)
        if (a.name == name) {
            *value = a.value;
            return true;
        }
    return false;
}

const std::string* FindStrAlias(std::string_view name) {
    for (const StrAlias& a : vars.strAliases)
        if (a.name == name) return &a.text;
    return nullptr;
}

void ClearLocalVariables() {
    int32_t border = std::clamp(engine.globalBorder, 0, kVariableCount);
    for (int32_t i = 0; i < border; ++i) {
        vars.num[i] = 0;
        vars.str[i].clear();
    }
}
