#include "engine/save_data.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/byte_io.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "engine/query_commands.h"
#include "engine/read_logs.h"
#include "engine/roles.h"
#include "engine/save_state.h"
#include "engine/variables.h"
#include "platform/files.h"
#include "platform/local_time.h"

SavePoint savePoint;
SaveSettings saveSettings;

namespace {

// A name in the save folder, or in the working directory when there is none.
std::string InSaveFolder(const std::string& name) {
    return engine.saveDir.empty() ? name : engine.saveDir + "\\" + name;
}

int32_t FirstGlobal() { return std::clamp(engine.globalBorder, 0, kVariableCount); }

// The position as the file holds it: the line feeds before it, and the colons from the
// start of its line up to it, its own byte included. A count of lines survives edits
// that change the length of earlier lines.
void LineAndColon(int32_t pos, int32_t* line, int32_t* colon) {
    const char* s = engine.scriptText.data();
    pos = std::clamp(pos, 0, engine.scriptLength);
    *line = int32_t(std::count(s, s + pos, '\n'));
    int32_t start = pos;
    while (start > 0 && s[start - 1] != '\n') --start;
    *colon = int32_t(std::count(s + start, s + pos + 1, ':'));
}

// The position back from the line and colon counts: past that many line feeds, then past
// that many colons on that line. False when the script has not that many.
bool PositionOf(int32_t line, int32_t colon, int32_t* pos) {
    if (line < 0 || colon < 0) return false;
    const char* s = engine.scriptText.data();
    const char* end = s + engine.scriptLength;
    const char* p = s;
    for (int32_t i = 0; i < line; ++i) {
        const void* lf = std::memchr(p, '\n', size_t(end - p));
        if (!lf) return false;
        p = static_cast<const char*>(lf) + 1;
    }
    for (int32_t i = 0; i < colon; ++i) {
        while (p < end && *p != ':' && *p != '\n') ++p;
        if (p == end || *p != ':') return false;
        ++p;
    }
    *pos = int32_t(p - s);
    return true;
}

// The backlog lists and the save point's position after the state block.
void CompleteSavePointImage() {
    ByteWriter out;
    out.bytes.swap(savePoint.image);
    if (writeBacklogLists.Filled()) {
        writeBacklogLists(out);
    } else {
        out.I32(0);
        out.I32(0);
    }
    int32_t line, colon;
    LineAndColon(savePoint.position, &line, &colon);
    out.I32(line);
    out.I32(colon);
    savePoint.image.swap(out.bytes);
    savePoint.completed = true;
}

// Without the text room the lists are passed over.
bool SkipBacklogLists(ByteReader& in) {
    for (int list = 0; list < 2; ++list) {
        int32_t count;
        if (!in.I32(&count) || count < 0 || size_t(count) > in.Remaining()) return false;
        std::string s;
        for (int32_t i = 0; i < count; ++i)
            if (!in.String(&s)) return false;
    }
    return true;
}

[[noreturn]] void ReportBrokenSave() { ReportError("エラー", Utf8ToCp932("セーブデータが壊れています。")); }

}  // namespace

std::string SaveFileName(int32_t slot) { return InSaveFolder("save" + std::to_string(slot) + ".dat"); }
std::string SavePictureName(int32_t slot) { return InSaveFolder("save" + std::to_string(slot) + ".ss"); }

bool SaveGame(int32_t slot, const std::string* note) {
    if (savePoint.position < 0) {
        lastResult.number = 1;
        return false;
    }
    TakeSavePointSnapshot();
    if (!savePoint.completed) CompleteSavePointImage();
    std::string name = SaveFileName(slot);
    MakeFolderOf(name);
    bool written;
    if (note) {
        std::vector<uint8_t> bytes(savePoint.image);
        bytes.push_back('"');
        bytes.insert(bytes.end(), note->begin(), note->end());
        bytes.push_back('"');
        bytes.push_back('*');
        written = WriteFileAtomic(name, bytes.data(), bytes.size());
    } else {
        written = WriteFileAtomic(name, savePoint.image.data(), savePoint.image.size());
    }
    lastResult.number = written ? 0 : 1;
    if (!written) return false;   // the old file and its picture stay a pair
    SetFileLocalTime(name, host->LocalNow());
    saveBackgroundCopy(SavePictureName(slot));
    return true;
}

void LoadGame(int32_t slot) {
    std::string name = SaveFileName(slot);
    std::vector<uint8_t> bytes;
    if (!FileExists(name) || !ReadWholeFile(name, &bytes)) return;
    LoadSaveBytes(bytes, slot);
}

void LoadSaveBytes(std::span<const uint8_t> bytes, int32_t slot) {
    ChargeCommandBudget(kResetCost);   // a load reloads every picture, as a reset clears them
    // An error report from here on (a broken file, a picture that cannot be loaded) saves
    // the last save point whole, not the half-loaded state.
    TakeSavePointSnapshot();
    if (savePoint.position >= 0 && !savePoint.completed) CompleteSavePointImage();
    saveSettings.loadingSlot = slot;
    RunLoadSteps(INT_MIN, kLoadReadsState);

    ByteReader in{bytes};
    int32_t version;
    in.I32(&version);
    ReadSaveState(in, version);
    bool lists = readBacklogLists.Filled() ? readBacklogLists(in) : SkipBacklogLists(in);
    int32_t line, colon, pos = 0;
    in.I32(&line);
    in.I32(&colon);
    if (in.failed || !lists || !PositionOf(line, colon, &pos)) ReportBrokenSave();
    engine.scriptPos = pos;

    RunLoadSteps(kLoadReadsState, INT_MAX);
    RecordSavePoint(engine.scriptPos);
    if (saveSettings.loadGosubOn) {
        PushReturn(engine.scriptPos);
        JumpToLabel(saveSettings.loadGosubLabel);
    }
}

// The note is the file's tail: a quote, the text, a quote and `*`. The opening quote is
// the one right after the colon count, whose high byte is 0 on any line with fewer than
// 16 million colons, so that a quote inside the note does not cut it.
bool SaveNote(std::span<const uint8_t> bytes, std::string* note) {
    note->clear();
    size_t n = bytes.size();
    if (n < 3 || bytes[n - 1] != '*' || bytes[n - 2] != '"') return false;
    size_t open = n - 2;
    do {
        if (open == 0) return false;
        --open;
    } while (!(bytes[open] == '"' && (open == 0 || bytes[open - 1] == 0)));
    note->assign(reinterpret_cast<const char*>(bytes.data()) + open + 1, n - 2 - (open + 1));
    return true;
}

void SaveErrorSlot() {
    // A report raised while the error save itself runs must not save again.
    static bool saving = false;
    if (saving) return;
    saving = true;
    SaveGame(999);
    saving = false;
}

// ---- the files kept between runs --------------------------------------------------------

void ReadGlobalBytes(std::span<const uint8_t> bytes) {
    ClearGlobalVariables();
    ByteReader in{bytes};
    for (int32_t i = FirstGlobal(); i < kVariableCount && !in.AtEnd(); ++i) {
        if (!in.I32(&vars.num[i])) break;
        in.String(&vars.str[i]);   // a string cut short by the end keeps its bytes
    }
}

// gloval.sav: for each variable from globalBorder to 4095, an int32 and the string.
// A missing file, or a field the file is too short for, gives 0 and the empty string.
void LoadGlobalVariables() {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(InSaveFolder("gloval.sav"), &bytes)) bytes.clear();
    ReadGlobalBytes(bytes);
}

bool SaveGlobalVariables() {
    ByteWriter out;
    for (int32_t i = FirstGlobal(); i < kVariableCount; ++i) {
        out.I32(vars.num[i]);
        out.String(vars.str[i]);
    }
    std::string name = InSaveFolder("gloval.sav");
    MakeFolderOf(name);
    return WriteFileAtomic(name, out.bytes.data(), out.bytes.size());
}

void ReadFlagBytes(std::span<const uint8_t> bytes) {
    std::vector<uint8_t>& flags = mainLoop.readFlags;
    std::copy_n(bytes.begin(), std::min(bytes.size(), flags.size()), flags.begin());
}

void LoadReadFlags() {
    mainLoop.readFlags.assign(size_t(engine.scriptLength / 8), 0);
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(InSaveFolder("kidoku.dat"), &bytes)) ReadFlagBytes(bytes);
}

bool SaveReadFlags() {
    if (mainLoop.readFlags.empty()) return true;
    std::string name = InSaveFolder("kidoku.dat");
    MakeFolderOf(name);
    return WriteFileAtomic(name, mainLoop.readFlags.data(), mainLoop.readFlags.size());
}

bool WritePersistentFiles() {
    bool ok = SaveReadFlags();
    if (vars.globalOn) ok = SaveGlobalVariables() && ok;
    return SaveReadLogs() && ok;
}

void ResetSaveDefaults() {
    saveSettings = SaveSettings{};
    savePoint.position = -1;
    savePoint.snapshotDue = false;
    savePoint.completed = false;
    savePoint.image.clear();
    readLogs.fileLogOn = readLogs.labelLogOn = false;
    readLogs.fileLogName = "Crvflog.dat";
    readLogs.labelLogName = "Crvllog.dat";
}

// The image's buffer is kept from one save point to the next.
void WriteSavePointImage() {
    ByteWriter out;
    out.bytes.swap(savePoint.image);
    out.bytes.clear();
    out.I32(1);   // the version
    WriteSaveState(out);
    savePoint.image.swap(out.bytes);
    savePoint.snapshotDue = false;
    savePoint.completed = false;
}
