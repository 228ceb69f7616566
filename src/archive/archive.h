// The engine's archives: the set arc.cva, arc1.cva … arc9.cva and the additional arc.cva,
// their index, and the three storage kinds of an entry (stored, picture compression, LZSS).
// Nothing read from an archive is trusted: every offset and length is checked against
// the file, and a stream that runs out ends the decoding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/decoded_picture.h"
#include "platform/text_conv.h"

// The value is the length of the prefix the flavour puts before the header.
enum class ArchiveFlavour : uint8_t { Plain = 0, Cv2 = 1, Cv3 = 2 };

struct ArchiveSettings {
    bool enabled = false;                 // cva, cv2 or cv3 was given
    ArchiveFlavour flavour = ArchiveFlavour::Plain;
    std::string folder;                   // cvadir, CP932, without a trailing `\`
    std::string extraFolder;              // addcvadir, as written; its arc.cva is archive 10
    std::vector<std::string> plugins;     // "archive|library", lower case, in definition order
    bool noLoadError = false;             // kept across restarts
};
extern ArchiveSettings archiveSettings;

namespace EntryKind {
constexpr uint8_t Stored = 0, Picture = 1, Lzss = 2;
}

struct ArchiveEntry {
    // CP932, the engine's form: "arc.cva", "data\arc3.cva". The bytes are kept for the
    // life of the process, so that a lookup gives the path without copying it.
    std::string_view archivePath;
    uint8_t kind = 0;
    uint64_t offset = 0;       // of the data, counted from the end of the flavour prefix
    uint32_t storedLength = 0;
    uint32_t decodedLength = 0;
};

inline int PrefixLength(ArchiveFlavour flavour) { return int(flavour); }
// Archive 0 is arc.cva, 1 to 9 arcN.cva, 10 the arc.cva of the additional folder.
std::string ArchivePath(int number);

// Reads the headers of the archive set into the index; once per process.
void BuildArchiveIndex();
bool ArchiveIndexBuilt();
// Back to no index, for tests; the engine itself never drops the index.
void ForgetArchiveIndex();
// The first entry of that name (`/` taken as `\`, ASCII case ignored) in archive order.
// Works whether or not the archives are enabled; scans the files while there is no index.
bool LookupArchiveEntry(std::string_view cp932Name, ArchiveEntry* out);

enum class EntryRead : uint8_t { Ok, Unreadable, WrongKind };
// Kinds 0 and 2 decoded into a file (outPath as the system sees it); kind 1 is WrongKind.
EntryRead ReadEntryToFile(const ArchiveEntry& entry, const std::string& outPath);

// What a picture entry holds: the file's bytes (kinds 0 and 2), or, for the picture
// compression, the decoded 24-bit picture.
struct EntryContents {
    bool isPicture = false;
    std::vector<uint8_t> bytes;
    DecodedPicture picture;
};
bool ReadEntryToMemory(const ArchiveEntry& entry, EntryContents* out);
// The bytes of a kind 0 or kind 2 entry; false for kind 1 or an unreadable entry.
bool ReadEntryBytes(const ArchiveEntry& entry, std::vector<uint8_t>* out);

// The table of one archive file, in file order; for the author's tool and the scan.
struct ArchiveTableEntry {
    std::string name;   // as stored
    uint8_t kind = 0;
    uint64_t offset = 0;   // counted from the end of the prefix
    uint32_t storedLength = 0, decodedLength = 0;
};
struct ArchiveTable {
    uint32_t count = 0;      // as the header says
    uint32_t dataStart = 0;
    bool truncated = false;  // the file ended inside the header or the entry table
    std::vector<ArchiveTableEntry> entries;
};
// False when the file cannot be read at all. osPath is a path as the system sees it.
bool ReadArchiveTable(const std::string& osPath, int prefixLength, ArchiveTable* out);

// Byte helpers shared with the resource lookup: CP932-aware, so that a trail byte such
// as the 0x5C of a double-byte character is never taken for a separator or a letter.
// `/` to `\` and single-byte ASCII letters to lower case.
std::string FoldArchiveName(std::string_view cp932Name);
// The part after the last `\` or `/`.
std::string_view LastComponent(std::string_view cp932Name);
