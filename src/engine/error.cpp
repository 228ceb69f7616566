/*
 * Turns a failure into a report box and the end of the run, and keeps the developer's trace.
 * ReportError builds its text from the current read position, so that position must still point at
 * the failing statement. The trace functions fill debugState.windowText and, while debuglog is on,
 * append the same text to a file. Both find their line through LocateScriptPos, which scans from
 * the start of the script.
 */
#include "engine/error.h"

#include <cstdio>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/roles.h"
#include "engine/save_data.h"
#include "platform/files.h"
#include "platform/text_conv.h"

DebugState debugState;

// `n` counts line feeds from the start of the script and `b` those before the current file: with 9
// before `pos` and 7 of them in earlier files, the line is 9 - 7 + 1 = 3.
ScriptLocation LocateScriptPos(int32_t pos) {
    ScriptLocation loc{0, 0, {0, 0, 0}};
    int n = 0, b = 0;
    const char* s = engine.scriptText.data();
    int32_t end = std::min(pos, engine.scriptLength);
    for (int32_t o = 0; o < end; ++o) {
        if (loc.file < 99 && o > engine.fileEnd[loc.file]) {
            ++loc.file;
            b = n;
        }
        if (s[o] == '\n') {
            loc.lastLineFeeds[2] = loc.lastLineFeeds[1];
            loc.lastLineFeeds[1] = loc.lastLineFeeds[0];
            loc.lastLineFeeds[0] = o;
            ++n;
        }
    }
    loc.line = n - b + 1;
    return loc;
}

std::string ScriptFileName(int file) {
    std::string plain = std::to_string(file) + ".txt";
    return FileExists(plain) ? plain : "0" + plain;
}

std::string BuildErrorText(std::string_view message) {
    ScriptLocation loc = LocateScriptPos(engine.scriptPos);
    std::string text(message);
    text += "\n\n";
    text += ScriptFileName(loc.file) + " line:" + std::to_string(loc.line) + "\n";
    int32_t end = std::min(engine.scriptPos, engine.scriptLength);
    const char* s = engine.scriptText.data();
    // With fewer than three line feeds before the position the excerpt starts at offset 0. The
    // current line is marked `>`, earlier ones `|`.
    for (int32_t o = loc.lastLineFeeds[2]; o < end; ++o) {
        text += s[o];
        if (s[o] == '\n') text += o == loc.lastLineFeeds[0] ? '>' : '|';
    }
    return text;
}

void ReportError(const char* title, std::string_view message) {
    ReleaseInstanceLock();
    // Copied first, so the text no longer depends on the storage behind the view while the error
    // slot is saved.
    std::string copy(message);
    if (debugState.errorSaveOn) SaveErrorSlot();
    std::string text = BuildErrorText(copy);
    pluginsFinishing();
    host->MessageBox(title, Cp932ToUtf8(text), BoxButtons::Ok, BoxIcon::None);
    stopAllSound();
    EndRun(1);
}

namespace {

// Both traces end their lines with CR LF in the file.
void AppendDebugLog(const std::string& text) {
    if (!debugState.debugLogOn) return;
    std::string line = text + "\r\n";
    AppendToFile("debuglog.txt", line.data(), line.size());
}

// debuglog expression
void CmdDebuglog() { debugState.debugLogOn = ReadExpression(); }

// errorsave
void CmdErrorsave() { debugState.errorSaveOn = true; }

}  // namespace

void TraceCommand(std::string_view name) {
    ScriptLocation loc = LocateScriptPos(engine.scriptPos);
    const char* s = engine.scriptText.data();
    int32_t lineStart = engine.scriptPos;
    while (lineStart > 0 && s[lineStart - 1] != '\n') --lineStart;
    std::string text = std::to_string(loc.file) + ".txt line:" + std::to_string(loc.line) +
                       " " + Utf8ToCp932("命令:") + std::string(name) + "\r\n> ";
    for (int32_t o = lineStart; s[o] != '\n' && s[o] != '\0'; ++o) text += s[o];
    debugState.windowText = text;
    AppendDebugLog(text);
}

void TraceValue(std::string_view text) {
    std::string& w = debugState.windowText;
    // Cut before appending, so a long run of values under one command cannot grow the text without
    // bound.
    if (w.size() > 1000) w.resize(1000);
    w += "\r\n";
    w += text;
    AppendDebugLog(std::string(text));
}

const CommandEntry kErrorCommandList[] = {
    {"debuglog", CmdDebuglog},
    {"errorsave", CmdErrorsave},
};
const CommandTable errorCommands{kErrorCommandList};
