// The one error path of the engine, and the developer's trace.
#pragma once
#include <string>
#include <string_view>

#include "engine/module.h"
#include "platform/text_conv.h"   // messages are written as UTF-8 literals through Utf8ToCp932

// Shows the report (message, file and line, the last lines of the script) and ends
// the program with status 1; never returns. `title` is UTF-8, `message` CP932.
[[noreturn]] void ReportError(const char* title, std::string_view message);

// The full text of a report for the current read position, as the box shows it.
std::string BuildErrorText(std::string_view message);

// File index and 1-based line of a script position, by the fileEnd table.
struct ScriptLocation {
    int file;
    int line;
    int lastLineFeeds[3];   // offsets of the last three line feeds before the position
};
ScriptLocation LocateScriptPos(int32_t pos);
// "N.txt" when that file exists, else "0N.txt".
std::string ScriptFileName(int file);

struct DebugState {
    bool errorSaveOn = false;
    int32_t debugLogOn = 0;
    bool windowOpen = false;      // the developer debug window (or its headless stand-in)
    bool stepChecked = false;
    std::string windowText;       // CP932
};
extern DebugState debugState;

void TraceCommand(std::string_view name);
void TraceValue(std::string_view text);

extern const CommandTable errorCommands;
