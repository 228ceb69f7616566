// Archive files for tests, written with the same layout code the author's tool uses.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive.h"
#include "archive/encoders.h"
#include "support/scenario.h"

// A hand-made stream, bits most significant first as the decoders read them.
struct Bits {
    std::vector<uint8_t> bytes;
    int used = 0;
    Bits& Put(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (used % 8 == 0) bytes.push_back(0);
            // A field wider than the value starts with zero bits.
            if (i < 32 && ((value >> i) & 1)) bytes.back() |= uint8_t(0x80 >> (used % 8));
            ++used;
        }
        return *this;
    }
};

struct TestEntry {
    std::string name;   // CP932
    std::string data;
    PackMethod method = PackMethod::Store;
};

inline std::string ArchiveBytes(const std::vector<TestEntry>& entries, ArchiveFlavour flavour = ArchiveFlavour::Plain) {
    std::vector<PackedEntry> packed;
    for (const TestEntry& e : entries)
        packed.push_back(PackFile(e.name, std::vector<uint8_t>(e.data.begin(), e.data.end()), e.method, false));
    std::vector<uint8_t> bytes;
    std::string error;
    BuildArchiveBytes(packed, flavour, &bytes, &error);
    return std::string(bytes.begin(), bytes.end());
}

// The archive settings and index as at the start of a process, restored afterwards.
struct FreshArchives {
    FreshArchives() { Reset(); }
    ~FreshArchives() { Reset(); }
    static void Reset() {
        archiveSettings = ArchiveSettings{};
        ForgetArchiveIndex();
    }
};
