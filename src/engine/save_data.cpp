#include "engine/save_data.h"

#include <algorithm>
#include <vector>

#include "engine/byte_io.h"
#include "engine/engine_state.h"
#include "engine/save_state.h"
#include "engine/variables.h"
#include "platform/files.h"

SavePoint savePoint;

namespace {

// "%s\gloval.sav" in the save folder, or gloval.sav in the working directory.
std::string GlobalFileName() {
    return engine.saveDir.empty() ? std::string("gloval.sav") : engine.saveDir + "\\gloval.sav";
}

int32_t FirstGlobal() { return std::clamp(engine.globalBorder, 0, kVariableCount); }

}  // namespace

// gloval.sav: for each variable from globalBorder to 4095, an int32 (little-endian) and
// the string with its NUL. A missing file, or a field the file is too short for, gives
// 0 and the empty string.
void LoadGlobalVariables() {
    ClearGlobalVariables();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(GlobalFileName(), &bytes)) return;
    size_t pos = 0, size = bytes.size();
    for (int32_t i = FirstGlobal(); i < kVariableCount && pos < size; ++i) {
        if (size - pos < 4) break;
        vars.num[i] = int32_t(uint32_t(bytes[pos]) | uint32_t(bytes[pos + 1]) << 8 | uint32_t(bytes[pos + 2]) << 16 |
                              uint32_t(bytes[pos + 3]) << 24);
        pos += 4;
        size_t end = pos;
        while (end < size && bytes[end] != 0) ++end;
        vars.str[i].assign(reinterpret_cast<const char*>(bytes.data() + pos), end - pos);
        pos = end < size ? end + 1 : end;
    }
}

// Written whole to a temporary file beside it, then renamed over the old one.
void SaveGlobalVariables() {
    std::vector<uint8_t> bytes;
    for (int32_t i = FirstGlobal(); i < kVariableCount; ++i) {
        uint32_t v = uint32_t(vars.num[i]);
        bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
        bytes.insert(bytes.end(), vars.str[i].begin(), vars.str[i].end());
        bytes.push_back(0);
    }
    WriteFileAtomic(GlobalFileName(), bytes.data(), bytes.size());
}

// The save file format arrives with the save menus; until then there is nothing to write.
void SaveErrorSlot() {}

void WritePersistentFiles() {
    if (vars.globalOn) SaveGlobalVariables();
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
}
