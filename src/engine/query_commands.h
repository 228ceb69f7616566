// The system-query commands, and the last result value that getret reads.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/module.h"

// Set by csvread, the save commands, the text-input field and plug-ins; read by getret.
struct LastResult {
    int32_t number = 0;
    std::string text;   // CP932, at most 255 bytes
};
extern LastResult lastResult;

constexpr int32_t kEngineVersion = 280;
// The marker file chkdbg looks for in the game folder.
constexpr const char* kDebugMarkerName = "31415926";

// The value of `key` in [section] of an INI file's bytes (names compared without regard
// to ASCII case, `;` comment lines, CR LF or LF); empty when absent. At most 255 bytes.
std::string IniValue(std::string_view file, std::string_view section, std::string_view key);

extern const CommandTable queryCommands;
