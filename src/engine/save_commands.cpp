// The commands of save files, save points, the read flags and the logs.
#include <string>
#include <vector>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/environment_settings.h"
#include "engine/error.h"
#include "engine/main_loop.h"
#include "engine/query_commands.h"
#include "engine/read_logs.h"
#include "engine/readers.h"
#include "engine/save_data.h"
#include "engine/variables.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/text_conv.h"

namespace {

// savegame slot
void CmdSavegame() { SaveGame(ReadExpression()); }

// savegame2 slot, note
void CmdSavegame2() {
    int32_t slot = ReadExpression();
    ExpectComma();
    std::string note;
    ReadStringExpr(&note);
    SaveGame(slot, &note);
}

// loadgame slot
void CmdLoadgame() { LoadGame(ReadExpression()); }

// loadgosub *label
void CmdLoadgosub() {
    ReadLabel(&saveSettings.loadGosubLabel);
    saveSettings.loadGosubOn = true;
}

// saveon
void CmdSaveon() { savePoint.on = true; }

// saveoff
void CmdSaveoff() { savePoint.on = false; }

// One trailing `\` (or `/`) goes, but not the second byte of a double-byte character.
void DropTrailingSeparator(std::string& folder) {
    size_t last = std::string::npos;
    for (size_t i = 0; i < folder.size(); ++i) {
        last = i;
        if (IsLeadByte(uint8_t(folder[i]))) ++i;
    }
    if (last != std::string::npos && last + 1 == folder.size() && (folder[last] == '\\' || folder[last] == '/'))
        folder.pop_back();
}

// savedir "folder"
void CmdSavedir() {
    std::string folder;
    ReadStringExpr(&folder);
    DropTrailingSeparator(folder);
    engine.saveDir = folder;
    readLogs.fileLogName = folder.empty() ? "Crvflog.dat" : folder + "\\Crvflog.dat";
    readLogs.labelLogName = folder.empty() ? "Crvllog.dat" : folder + "\\Crvllog.dat";
}

// savefileexist %n, slot
void CmdSavefileexist() {
    int32_t& target = QueryNumTarget("エラー", "savefileexistの第一引数は数字変数です。");
    ExpectComma();
    target = FileExists(SaveFileName(ReadExpression())) ? 1 : 0;
    ApplyIntLimits();
}

// getsavestr $n, slot
void CmdGetsavestr() {
    std::string& target = QueryStrTarget("getsavestrの第一引数は文字列変数です。");
    ExpectComma();
    std::vector<uint8_t> bytes;
    bool opened = ReadWholeFile(SaveFileName(ReadExpression()), &bytes);
    lastResult.number = opened ? 0 : 1;
    SaveNote(bytes, &target);
}

// The save file's time into the targets; the month is 0 when there is no file, and then
// the other targets keep their values.
void SaveTime(bool withYear) {
    const char* name = withYear ? "savetime2" : "savetime";
    int32_t slot = ReadExpression();
    int32_t* targets[5] = {};
    static const char* const kOrdinals[] = {"二", "三", "四", "五", "六"};
    for (int i = withYear ? 0 : 1; i < 5; ++i) {
        ExpectComma();
        std::string message = std::string(name) + "の第" + kOrdinals[withYear ? i : i - 1] + "引数は数字変数です。";
        targets[i] = &QueryNumTarget("構文エラー", message.c_str());
    }
    LocalTime t;
    if (!FileLocalTime(SaveFileName(slot), &t)) {
        *targets[1] = 0;
    } else {
        if (withYear) *targets[0] = t.year - 1900;
        *targets[1] = t.month;
        *targets[2] = t.day;
        *targets[3] = t.hour;
        *targets[4] = t.minute;
    }
    ApplyIntLimits();
}

// savetime slot, %month, %day, %hour, %minute
void CmdSavetime() { SaveTime(false); }

// savetime2 slot, %year, %month, %day, %hour, %minute
void CmdSavetime2() { SaveTime(true); }

// kidokumode flag
void CmdKidokumode() {
    env.kidokuMode = ReadExpression() != 0;
    mainLoop.kidokuMode = env.kidokuMode;
}

// kidokuskip
void CmdKidokuskip() {
    // A restart makes the map again: what this run read is kept first.
    SaveReadFlags();
    LoadReadFlags();
}

// filelog
void CmdFilelog() { readLogs.fileLogOn = true; }

// labellog
void CmdLabellog() { readLogs.labelLogOn = true; }

const CommandEntry kSaveCommandList[] = {
    {"savegame", CmdSavegame},
    {"savegame2", CmdSavegame2},
    {"loadgame", CmdLoadgame},
    {"loadgosub", CmdLoadgosub},
    {"saveon", CmdSaveon},
    {"saveoff", CmdSaveoff},
    {"savedir", CmdSavedir},
    {"savefileexist", CmdSavefileexist},
    {"getsavestr", CmdGetsavestr},
    {"savetime", CmdSavetime},
    {"savetime2", CmdSavetime2},
    {"kidokumode", CmdKidokumode},
    {"kidokuskip", CmdKidokuskip},
    {"filelog", CmdFilelog},
    {"labellog", CmdLabellog},
};

}  // namespace

const CommandTable saveCommands{kSaveCommandList};
