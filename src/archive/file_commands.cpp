// The file commands: getini, readfile, filecreate, fileremove, fileexist. A file is a loose file
// of the game folder or, where the command reads, an entry of the archives.
#include "archive/file_commands.h"

#include <cstring>
#include <vector>

#include "archive/archive.h"
#include "archive/resource.h"
#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/query_commands.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "platform/files.h"

namespace {

// getini $n, file, section, key
void CmdGetini() {
    std::string& target = QueryStrTarget("getiniの第一引数は文字変数です。", true);
    std::string file, section, key;
    ExpectComma();
    ReadStringExpr(&file);
    ExpectComma();
    ReadStringExpr(&section);
    ExpectComma();
    ReadStringExpr(&key);
    std::vector<uint8_t> bytes;
    // Only a loose file is read here, not the archives. A refused name or a failed read empties
    // the target, whereas readfile then leaves its target alone.
    if (!IsSafeGameName(file) || !ReadWholeFile(file, &bytes)) {
        target.clear();
        return;
    }
    target = IniValue(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), section, key);
}

// readfile $n, file
void CmdReadfile() {
    std::string& target = QueryStrTarget("readfileの第一引数は文字変数です。");
    ExpectComma();
    std::string name;
    ReadStringExpr(&name);
    std::vector<uint8_t> bytes;
    // A loose file goes before an archive entry of the same name. If it exists but cannot be read,
    // the command ends without turning to the archives.
    if (IsSafeGameName(name) && FileExists(name)) {
        if (!ReadWholeFile(name, &bytes)) return;
    } else {
        std::string copy;
        if (!FetchFromArchives(name, &copy)) return;
        int64_t size = PathFileSize(copy);
        if (size < 0 || !ReadPathRange(copy, 0, size_t(size), &bytes)) return;
    }
    const char* text = reinterpret_cast<const char*>(bytes.data());
    // The text stops at the first NUL: the bytes "ab", 0, "cd" give "ab". Without one the whole
    // file is taken.
    const void* nul = std::memchr(text, 0, bytes.size());
    target.assign(text, nul ? size_t(static_cast<const char*>(nul) - text) : bytes.size());
}

// filecreate file
void CmdFilecreate() {
    std::string name;
    ReadStringExpr(&name);
    // A refused name is passed over without an error, here and in fileremove.
    if (IsSafeGameName(name)) WriteFileAtomic(name, "", 0);
}

// fileremove file
void CmdFileremove() {
    std::string name;
    ReadStringExpr(&name);
    // Works on loose files only, so a name that is also in the archives can still be found by
    // fileexist afterwards.
    if (IsSafeGameName(name)) RemoveFile(name);
}

// fileexist %n, file
void CmdFileexist() {
    int32_t& target = QueryNumTarget("エラー", "fileexistの第一引数は数字変数です。");
    ExpectComma();
    std::string name;
    ReadStringExpr(&name);
    ArchiveEntry entry;
    // Gives 1 or 0. The archives are asked only when they are enabled and no loose file was found;
    // a name refused as a loose file is still looked up there.
    target = (IsSafeGameName(name) && FileExists(name)) ||
             (archiveSettings.enabled && LookupArchiveEntry(name, &entry));
}

}  // namespace

const CommandEntry kFileCommandList[] = {
    {"getini", CmdGetini},
    {"readfile", CmdReadfile},
    {"filecreate", CmdFilecreate},
    {"fileremove", CmdFileremove},
    {"fileexist", CmdFileexist},
};
// The extern declaration in the header lets other files link to this constant; a const at this
// level would otherwise be private to the file.
const CommandTable fileCommands{kFileCommandList};
