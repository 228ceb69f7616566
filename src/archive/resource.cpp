/*
 * Turns a resource name from a script into bytes, a path, or a yes or no. Reading, fetching and
 * existence checks share one order: a loose file wins, then the archive index if archives are
 * enabled, then the plug-in archives in the order they were registered. Script commands fill
 * `archiveSettings`, which each lookup reads afresh, so a command affects only later lookups.
 * Plug-in archives deliver by leaving a copy in `engine.tempDir`; reading to memory deletes that
 * copy, while callers that ask for a path receive it.
 */
#include "archive/resource.h"

#include <algorithm>
#include <cstring>

#include "archive/archive.h"
#include "archive/library_cache.h"
#include "archive/picture_codec.h"
#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/readers.h"
#include "platform/files.h"
#include "platform/text_conv.h"

namespace {

constexpr size_t kMaxPluginArchives = 50;
constexpr uint64_t kMaxPluginTable = 16 << 20;

// Going byte by byte is enough here: `/` is 0x2F, below the CP932 trail bytes, so no two-byte
// character is damaged.
std::string SlashesAsBackslashes(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

// Where an extracted copy goes: tempDir and the name's last component. Empty for a name
// whose last component could not be a file name of its own.
std::string TempCopyPath(std::string_view lastComponent) {
    // An empty result is the failure signal callers test before writing. No separator is inserted
    // below, so `tempDir` has to end with one.
    if (engine.tempDir.empty() || lastComponent.empty() || lastComponent == "." || lastComponent == "..")
        return {};
    return engine.tempDir + Cp932ToUtf8(lastComponent);
}

// Walks from the start because a CP932 trail byte can equal a backslash: the pair 0x83 0x5C at the
// end gives false, while `data\` gives true.
bool EndsWithSeparator(std::string_view s) {
    bool last = false;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        last = false;
        if (IsLeadByte(c)) ++i;
        else last = c == '\\' || c == '/';
    }
    return last;
}

struct PluginArchive {
    std::string archive, library;
};
// Splits at the first bar, so `extra.dat|crvunarc.dll` gives archive `extra.dat` and library
// `crvunarc.dll`. False, which makes callers skip the entry, when there is no bar or the archive
// name leaves the game folder.
bool SplitPlugin(const std::string& entry, PluginArchive* out) {
    size_t bar = entry.find('|');
    if (bar == std::string::npos) return false;
    out->archive = entry.substr(0, bar);
    out->library = entry.substr(bar + 1);
    return IsSafeGameName(out->archive);
}

// The exact comparison relies on CmdArc having folded the entry to lower case.
bool IsBuiltinReader(const PluginArchive& p) { return LastComponent(p.library) == "crvunarc.dll"; }

// The archives read by the engine in place of crvunarc.dll: no prefix, no kind byte, no
// decoded length; names compared exactly with the wanted name folded to lower case.
bool FindInUnarcArchive(const std::string& archive, std::string_view name, uint64_t* position, uint32_t* length) {
    std::string osPath = ResolvePath(archive);
    int64_t size = PathFileSize(osPath);
    std::vector<uint8_t> head;
    if (size < 6 || !ReadPathRange(osPath, 0, 6, &head) || head.size() != 6) return false;
    // Big-endian header: bytes 00 02 00 00 00 2A mean two entries, with data starting at offset
    // 42.
    uint32_t count = (uint32_t(head[0]) << 8) | head[1];
    uint32_t dataStart = (uint32_t(head[2]) << 24) | (uint32_t(head[3]) << 16) | (uint32_t(head[4]) << 8) | head[5];
    // The table is read up to the data, but not beyond the file or the cap. The lower bound of 6
    // keeps `tableEnd - 6` from wrapping when `dataStart` is smaller than the header.
    uint64_t tableEnd = std::min<uint64_t>({uint64_t(size), std::max<uint64_t>(dataStart, 6), kMaxPluginTable});
    std::vector<uint8_t> table;
    if (!ReadPathRange(osPath, 6, size_t(tableEnd - 6), &table)) return false;
    std::string wanted = FoldArchiveName(name);
    size_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(table.data() + at, 0, table.size() - at));
        // After the name come its NUL, a four-byte offset and a four-byte length, 9 bytes that
        // must all lie in the table. A five-byte name at 0 has its NUL at 5, and the next entry
        // starts at 14.
        if (!nul || size_t(nul - table.data()) + 9 > table.size()) return false;
        size_t nameEnd = size_t(nul - table.data());
        std::string_view stored(reinterpret_cast<const char*>(table.data() + at), nameEnd - at);
        const uint8_t* p = nul + 1;
        uint32_t offset = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        uint32_t n = (uint32_t(p[4]) << 24) | (uint32_t(p[5]) << 16) | (uint32_t(p[6]) << 8) | p[7];
        at = nameEnd + 9;
        if (stored != wanted) continue;
        *position = uint64_t(dataStart) + offset;
        *length = n;
        // The first match decides, even if its range runs past the file. The sum is 64-bit, so a
        // large offset and length cannot wrap.
        return *position + n <= uint64_t(size);
    }
    return false;
}

bool ExtractFromUnarc(const PluginArchive& p, std::string_view name, std::string* osPath) {
    uint64_t position;
    uint32_t length;
    if (!FindInUnarcArchive(p.archive, name, &position, &length)) return false;
    std::string out = TempCopyPath(FoldArchiveName(LastComponent(name)));
    std::vector<uint8_t> bytes;
    // The copy is written only after exactly `length` bytes were read, and `*osPath` is set only
    // once the write succeeded.
    if (out.empty() || !ReadPathRange(ResolvePath(p.archive), position, length, &bytes) || bytes.size() != length ||
        !WritePath(out, bytes.data(), bytes.size(), false))
        return false;
    *osPath = out;
    return true;
}

struct NativePlugin {
    PluginGetFileInfo getFileInfo;
    PluginGetFile getFile;
};
// Both functions must be found; with either one missing the plug-in is passed over.
bool BindNativePlugin(const PluginArchive& p, NativePlugin* out) {
    out->getFileInfo = reinterpret_cast<PluginGetFileInfo>(BindLibraryFunction(p.library, "GetFileInfo"));
    out->getFile = reinterpret_cast<PluginGetFile>(BindLibraryFunction(p.library, "GetFile"));
    return out->getFileInfo && out->getFile;
}

bool NativeHasEntry(const PluginArchive& p, const NativePlugin& plugin, const std::string& name, PluginFileInfo* info) {
    *info = PluginFileInfo{};
    // `info` is cleared first, so a plug-in that returns 0 without filling it in still counts as
    // not having the entry.
    return plugin.getFileInfo(ResolvePath(p.archive).c_str(), 0, name.c_str(), 0x80, info) == 0 && info->position != 0;
}

// Asks each plug-in archive in turn; the first that delivers the file wins.
bool FetchFromPlugins(const std::string& name, std::string* osPath) {
    for (const std::string& entry : archiveSettings.plugins) {
        PluginArchive p;
        if (!SplitPlugin(entry, &p)) continue;
        // The built-in reader handles this entry alone, and its library is never bound.
        if (IsBuiltinReader(p)) {
            if (ExtractFromUnarc(p, name, osPath)) return true;
            continue;
        }
        NativePlugin plugin;
        PluginFileInfo info;
        std::string out = TempCopyPath(LastComponent(name));
        if (out.empty() || !BindNativePlugin(p, &plugin) || !NativeHasEntry(p, plugin, name, &info)) continue;
        // GetFile is told only the destination folder, so the copy is looked for under the last
        // component of the requested name.
        if (plugin.getFile(ResolvePath(p.archive).c_str(), int32_t(info.position), engine.tempDir.c_str(), 0, nullptr,
                           0) == 0 &&
            PathFileSize(out) >= 0) {
            *osPath = out;
            return true;
        }
    }
    return false;
}

// Consults tables and GetFileInfo only; nothing is extracted, so a true result does not promise
// that extraction succeeds.
bool PluginsHave(const std::string& name) {
    for (const std::string& entry : archiveSettings.plugins) {
        PluginArchive p;
        if (!SplitPlugin(entry, &p)) continue;
        uint64_t position;
        uint32_t length;
        NativePlugin plugin;
        PluginFileInfo info;
        if (IsBuiltinReader(p) ? FindInUnarcArchive(p.archive, name, &position, &length)
                               : BindNativePlugin(p, &plugin) && NativeHasEntry(p, plugin, name, &info))
            return true;
    }
    return false;
}

// cva / cv2 / cv3
void EnableArchives(ArchiveFlavour flavour) {
    archiveSettings.enabled = true;
    archiveSettings.flavour = flavour;
}
void CmdCva() { EnableArchives(ArchiveFlavour::Plain); }
void CmdCv2() { EnableArchives(ArchiveFlavour::Cv2); }
void CmdCv3() { EnableArchives(ArchiveFlavour::Cv3); }

// cvadir folder
void CmdCvadir() {
    std::string folder;
    ReadStringExpr(&folder);
    // Drops one trailing separator, so `data\` is stored as `data`. An empty string gives false
    // here, so `pop_back` never runs on one.
    if (EndsWithSeparator(folder)) folder.pop_back();
    // An empty name clears the folder; an unsafe one leaves the earlier setting in place.
    if (folder.empty() || IsSafeGameName(folder)) archiveSettings.folder = folder;
}

// addcvadir folder
void CmdAddcvadir() {
    std::string folder;
    ReadStringExpr(&folder);
    if (folder.empty() || IsSafeGameName(folder)) archiveSettings.extraFolder = folder;
}

// arc "archive|library"
void CmdArc() {
    std::string text;
    ReadStringExpr(&text);
    // Trail bytes are stepped over because they can fall in the range A to Z. Folding comes before
    // the duplicate search, so entries differing only in ASCII case count as one.
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsLeadByte(c)) ++i;
        else if (c >= 'A' && c <= 'Z') text[i] = char(c + 32);
    }
    std::vector<std::string>& list = archiveSettings.plugins;
    // A restart runs the define block again: the same entry is not added twice.
    if (std::find(list.begin(), list.end(), text) != list.end()) return;
    // Tested after the duplicate search, so repeating an entry of a full list is still accepted.
    if (list.size() >= kMaxPluginArchives) ReportError("エラー", Utf8ToCp932("SPI設定が多すぎます。"));
    list.push_back(text);
}

// noloaderror
void CmdNoloaderror() { archiveSettings.noLoadError = true; }

}  // namespace

bool IsSafeGameName(std::string_view name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) return false;
    size_t start = 0;
    // Runs one step past the end with a pretend `/`, so the last component gets the same test. In
    // `a\..` the backslash moves `start` to 2, and at `i` = 4 the piece `..` is refused; `a..b`
    // passes.
    for (size_t i = 0; i <= name.size(); ++i) {
        unsigned char c = i < name.size() ? static_cast<unsigned char>(name[i]) : '/';
        // The trail byte is skipped too, since it may equal a backslash and would split the name
        // wrongly.
        if (IsLeadByte(c)) {
            ++i;
            continue;
        }
        if (c != '/' && c != '\\') continue;
        if (name.substr(start, i - start) == "..") return false;
        start = i + 1;
    }
    return true;
}

bool LooseFile(std::string_view name) { return IsSafeGameName(name) && FileExists(name); }

bool FindStoredEntry(std::string_view name, std::string* osArchivePath, uint32_t* offset, uint32_t* length) {
    ArchiveEntry entry;
    // Only kind 0 qualifies, as the caller reads the bytes straight from the archive. The outputs
    // stay untouched on false.
    if (!archiveSettings.enabled || !LookupArchiveEntry(SlashesAsBackslashes(name), &entry) || entry.kind != 0)
        return false;
    *osArchivePath = AbsolutePath(ResolvePath(entry.archivePath));
    *offset = uint32_t(entry.offset);
    *length = entry.decodedLength;
    return true;
}

bool FetchFromArchives(std::string_view name, std::string* osPath) {
    std::string wanted = SlashesAsBackslashes(name);
    ArchiveEntry entry;
    if (archiveSettings.enabled && LookupArchiveEntry(wanted, &entry)) {
        std::string out = TempCopyPath(LastComponent(wanted));
        if (out.empty()) return false;
        // ReportError does not return, so a failed read neither sets `*osPath` nor falls through
        // to the plug-ins.
        if (ReadEntryToFile(entry, out) != EntryRead::Ok)
            ReportError("エラー", std::string(name) + Utf8ToCp932("が開けませんでした。"));
        *osPath = out;
        return true;
    }
    return FetchFromPlugins(wanted, osPath);
}

bool ReadResourceToMemory(std::string_view name, std::vector<uint8_t>* out) {
    if (LooseFile(name)) return ReadWholeFile(name, out);
    std::string wanted = SlashesAsBackslashes(name);
    ArchiveEntry entry;
    if (archiveSettings.enabled && LookupArchiveEntry(wanted, &entry)) {
        EntryContents contents;
        // Once the index has the name, a failed read is final; the plug-ins are not asked.
        if (!ReadEntryToMemory(entry, &contents)) return false;
        if (contents.isPicture) EncodeBmp24(contents.picture, out);
        else *out = std::move(contents.bytes);
        return true;
    }
    std::string copy;
    if (!FetchFromPlugins(wanted, &copy)) return false;
    int64_t size = PathFileSize(copy);
    bool ok = size >= 0 && ReadPathRange(copy, 0, size_t(size), out);
    // The copy is removed whether or not the read worked, and only after the bytes are in `out`.
    RemovePath(copy);
    return ok;
}

std::string FetchResource(std::string_view name, bool* fetchedCopy) {
    *fetchedCopy = false;
    // `*fetchedCopy` stays false here, which keeps the caller from deleting the game's own file.
    if (LooseFile(name)) return ResolvePath(name);
    std::string copy;
    if (!FetchFromArchives(name, &copy)) return {};
    *fetchedCopy = true;
    return copy;
}

bool ResourceExists(std::string_view name) {
    if (LooseFile(name)) return true;
    std::string wanted = SlashesAsBackslashes(name);
    ArchiveEntry entry;
    // An index hit is enough; the entry itself is not read or decoded.
    return (archiveSettings.enabled && LookupArchiveEntry(wanted, &entry)) || PluginsHave(wanted);
}

extern "C" int CVAGetFile(const char* name, char* archivePath, uint32_t* offset, uint32_t* length) {
    ArchiveEntry entry;
    if (!name || !LookupArchiveEntry(name, &entry)) return 0;
    if (archivePath) {
        std::string path = ResolvePath(entry.archivePath);
        // `archivePath` must have room for 260 bytes; a longer path is cut to 259 without notice.
        size_t n = std::min<size_t>(path.size(), 259);
        std::memcpy(archivePath, path.data(), n);
        archivePath[n] = '\0';
    }
    // Each output pointer may be null, so a caller can ask only whether the entry exists.
    if (offset) *offset = uint32_t(entry.offset);
    if (length) *length = entry.decodedLength;
    return 1;
}

// `cvadir`, `addcvadir` and `arc` read one string operand; the other commands take none.
const CommandEntry kArchiveCommandList[] = {
    {"cva", CmdCva},
    {"cv2", CmdCv2},
    {"cv3", CmdCv3},
    {"cvadir", CmdCvadir},
    {"addcvadir", CmdAddcvadir},
    {"arc", CmdArc},
    {"noloaderror", CmdNoloaderror},
};
const CommandTable archiveCommands{kArchiveCommandList};
