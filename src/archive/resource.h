// Resource lookup: a name from a script to its bytes, from a loose file in the game
// folder, the archives, or the plug-in archives, in that order.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The whole resource in memory; false when it is nowhere. A picture-compressed archive
// entry comes back as the 24-bit BMP file it decodes to.
bool ReadResourceToMemory(std::string_view cp932Name, std::vector<uint8_t>* out);
// A path to open the resource as a file: the loose file itself, or a copy fetched into
// tempDir (the caller deletes a fetched copy when it is done). Empty when it is nowhere.
std::string FetchResource(std::string_view cp932Name, bool* fetchedCopy);
bool ResourceExists(std::string_view cp932Name);

// The archives and then the plug-in archives, for a name that is not a loose file: on
// success *osPath is the extracted copy in tempDir, named by the last component of the
// name. A picture-compressed entry, or one that cannot be read, is reported ("エラー").
bool FetchFromArchives(std::string_view cp932Name, std::string* osPath);

// The name is a file of the game folder (and a safe name, below).
bool LooseFile(std::string_view cp932Name);

// Where the archives hold a name uncompressed, for players that read the bytes
// themselves: the archive's native path, the offset counted from the end of its
// prefix, and the length. False for a compressed entry or none.
bool FindStoredEntry(std::string_view cp932Name, std::string* osArchivePath, uint32_t* offset, uint32_t* length);

// A name that stays inside the game folder: relative, no `..` component, no drive.
// Names from scripts that fail this are treated as missing.
bool IsSafeGameName(std::string_view cp932Name);

// The archive set's first entry of that name, whatever the archives' state, for
// plug-ins: fills the archive's path (at most 259 bytes and a NUL), the data offset
// counted from the end of the flavour prefix, and the decoded length. 1 when found.
extern "C" int CVAGetFile(const char* name, char* archivePath, uint32_t* offset, uint32_t* length);

// The entry information of an archive plug-in (GetFileInfo), as packed bytes.
#pragma pack(push, 1)
struct PluginFileInfo {
    uint8_t method[8];
    uint32_t position;   // non-zero when the entry can be extracted
    uint32_t compressedSize;
    uint32_t fileSize;
    int32_t timestamp;
    char path[200];
    char fileName[200];
    uint32_t crc;
};
#pragma pack(pop)

#include "engine/module.h"
// int GetFileInfo(archive, 0, name, 0x80, info); int GetFile(archive, position, destFolder,
// 0, null, 0): 0 is success. Paths are as the system sees them, names CP932.
using PluginGetFileInfo = int (*)(const char* archive, int32_t offset, const char* name, uint32_t flag,
                                  PluginFileInfo* info);
using PluginGetFile = int (*)(const char* archive, int32_t position, const char* destination, uint32_t flag,
                              void* progress, int32_t data);

extern const CommandTable archiveCommands;
