// A fuzzed archive file: the index and the direct scan over it, then every entry read
// the ways the engine reads them. Nothing may read outside a buffer or allocate
// beyond what the file could hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The archive folder is this process's own, given as an absolute path, so that the
    // fuzzer's corpus paths keep working.
    static const std::string dir = MakePrivateTempDir();
    if (size < 1) return 0;
    archiveSettings = ArchiveSettings{};
    archiveSettings.flavour = ArchiveFlavour(data[0] % 3);
    archiveSettings.folder = dir.substr(0, dir.size() - 1);
    WritePath(dir + "arc.cva", data + 1, size - 1, false);
    ArchiveTable table;
    ReadArchiveTable(dir + "arc.cva", PrefixLength(archiveSettings.flavour), &table);
    std::vector<std::string> names{"a", "bg\\a.bmp", ""};
    for (const ArchiveTableEntry& e : table.entries) names.push_back(e.name);
    for (bool indexed : {false, true}) {
        ForgetArchiveIndex();
        if (indexed) BuildArchiveIndex();
        for (const std::string& name : names) {
            ArchiveEntry entry;
            if (!LookupArchiveEntry(name, &entry)) continue;
            std::vector<uint8_t> bytes;
            if (ReadEntryBytes(entry, &bytes) && bytes.size() != entry.decodedLength) __builtin_trap();
            EntryContents contents;
            ReadEntryToMemory(entry, &contents);
            if (!indexed) ReadEntryToFile(entry, dir + "out.bin");
        }
    }
    return 0;
}
