#include "archive/archive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>

#include "archive/lzss.h"
#include "archive/picture_codec.h"
#include "platform/files.h"

ArchiveSettings archiveSettings;

namespace {

constexpr size_t kTableChunk = 1 << 18;

// Sequential reads of an archive's header through fixed chunks.
struct TableReader {
    const std::string& path;
    uint64_t pos;
    int64_t fileSize;
    std::vector<uint8_t> chunk;
    uint64_t chunkStart = 0;
    bool failed = false;

    TableReader(const std::string& p, uint64_t start, int64_t size) : path(p), pos(start), fileSize(size) {}

    // The next byte, or -1 at the end of the file.
    int Byte() {
        if (pos >= chunkStart + chunk.size()) {
            if (int64_t(pos) >= fileSize) return -1;
            if (!ReadPathRange(path, pos, kTableChunk, &chunk) || chunk.empty()) {
                failed = true;
                return -1;
            }
            chunkStart = pos;
        }
        return chunk[size_t(pos++ - chunkStart)];
    }
    bool BigEndian(int bytes, uint32_t* out) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            int b = Byte();
            if (b < 0) return false;
            v = (v << 8) | uint32_t(b);
        }
        *out = v;
        return true;
    }
    bool Name(std::string* out) {
        out->clear();
        for (;;) {
            if (pos < chunkStart + chunk.size()) {   // the rest of the name within this chunk
                const uint8_t* from = chunk.data() + (pos - chunkStart);
                size_t left = chunk.size() - size_t(pos - chunkStart);
                const void* nul = std::memchr(from, 0, left);
                size_t n = nul ? size_t(static_cast<const uint8_t*>(nul) - from) : left;
                out->append(reinterpret_cast<const char*>(from), n);
                pos += n;
                if (nul) {
                    ++pos;
                    return true;
                }
            }
            int b = Byte();
            if (b < 0) return false;
            if (b == 0) return true;
            out->push_back(char(b));
        }
    }
};

// Calls visit(entry) for each entry in file order until it returns true. False when the
// file cannot be read.
template <typename Visit>
bool VisitArchive(const std::string& osPath, int prefixLength, ArchiveTable* header, Visit visit) {
    int64_t size = PathFileSize(osPath);
    if (size < 0) return false;
    TableReader reader(osPath, uint64_t(prefixLength), size);
    uint32_t count = 0, dataStart = 0;
    if (!reader.BigEndian(2, &count) || !reader.BigEndian(4, &dataStart)) {
        header->truncated = true;
        return !reader.failed;
    }
    header->count = count;
    header->dataStart = dataStart;
    ArchiveTableEntry e;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t kind = 0, offset = 0;
        if (!reader.Name(&e.name) || !reader.BigEndian(1, &kind) || !reader.BigEndian(4, &offset) ||
            !reader.BigEndian(4, &e.storedLength) || !reader.BigEndian(4, &e.decodedLength)) {
            header->truncated = true;
            break;
        }
        e.kind = uint8_t(kind);
        e.offset = uint64_t(dataStart) + offset;
        if (visit(e)) break;
    }
    return !reader.failed;
}

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// Eight ASCII bytes at once: letters to lower case, `/` to `\`. No byte has its high
// bit set, so no sum below carries into the next byte; a byte of 'Z' + 1 or more is
// also one of 'A' or more, hence the exclusive or.
inline uint64_t FoldAscii8(uint64_t x) {
    uint64_t upper = ((x + 0x3F * kOnes) ^ (x + 0x25 * kOnes)) & kHighs;    // 'A' to 'Z'
    uint64_t slash = (((x ^ (0x2F * kOnes)) + 0x7F * kOnes) & kHighs) ^ kHighs;   // bytes equal to '/'
    return (x | upper >> 2) ^ ((slash >> 7) * 0x73);
}

// Names are folded into whole 8-byte words, the bytes past the name zero, so that the
// hash and the comparison of two folded names read words and never a partial one.
inline size_t PaddedLength(size_t n) { return (n + 7) & ~size_t(7); }

// The words are read little-endian: the shift that keeps a name's last bytes and the
// three-byte entry numbers of the table depend on it.
static_assert(std::endian::native == std::endian::little);

inline uint64_t Word(const char* p) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}
inline void PutWord(char* p, uint64_t x) { std::memcpy(p, &x, 8); }

// FoldArchiveName of n bytes into d, which has room for PaddedLength(n) bytes.
void FoldBytes(const char* s, size_t n, char* d) {
    if (n == 0) return;
    PutWord(d + PaddedLength(n) - 8, 0);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x = Word(s + i);
        if (x & kHighs) break;   // a double-byte character: byte by byte from here
        PutWord(d + i, FoldAscii8(x));
    }
    for (; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (IsLeadByte(c) && i + 1 < n) {
            d[i] = char(c);
            ++i;
            d[i] = s[i];
        } else {
            d[i] = c == '/' ? '\\' : (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c);
        }
    }
}

// The hash of a folded name, built a word at a time, the last word apart. A product's
// high half depends on every bit below: the rotation brings it down for the next word,
// and the end folds the high bits down before the last product.
inline uint64_t HashStart(size_t n) { return 0x9E3779B97F4A7C15ull ^ n; }
inline uint64_t HashStep(uint64_t h, uint64_t word) { return std::rotl((h ^ word) * 0xff51afd7ed558ccdull, 32); }
inline uint32_t HashEnd(uint64_t h, uint64_t lastWord) {
    h ^= lastWord;
    h = (h ^ (h >> 32)) * 0xc4ceb9fe1a85ec53ull;
    return uint32_t(h >> 32);
}

// The hash of a folded, padded name of n bytes.
inline uint32_t HashWords(const char* d, size_t n) {
    if (n == 0) return HashEnd(HashStart(0), 0);
    uint64_t h = HashStart(n);
    size_t i = 0;
    for (; i + 8 < n; i += 8) h = HashStep(h, Word(d + i));
    return HashEnd(h, Word(d + i));
}

// FoldBytes and HashWords in one pass over a name of 8 bytes or more, all single-byte
// characters; false, with d partly written, at the first byte of a double-byte one.
inline bool FoldAndHashAscii(const char* s, size_t n, char* d, uint32_t* hash) {
    uint64_t h = HashStart(n);
    size_t i = 0;
    for (; i + 8 < n; i += 8) {
        uint64_t x = Word(s + i);
        if (x & kHighs) return false;
        x = FoldAscii8(x);
        PutWord(d + i, x);
        h = HashStep(h, x);
    }
    // The word that ends the name holds its last n - i bytes above bytes folded already.
    uint64_t last = Word(s + n - 8);
    if (last & kHighs) return false;
    last = FoldAscii8(last) >> (8 * (i + 8 - n));
    PutWord(d + i, last);
    *hash = HashEnd(h, last);
    return true;
}

// Folds n bytes of s into d (room for PaddedLength(n) bytes) and returns the hash.
inline uint32_t FoldAndHash(const char* s, size_t n, char* d) {
    uint32_t hash;
    if (n >= 8 && FoldAndHashAscii(s, n, d, &hash)) return hash;
    FoldBytes(s, n, d);
    return HashWords(d, n);
}

bool SameFolded(std::string_view folded, std::string_view stored) {
    if (folded.size() != stored.size()) return false;
    return FoldArchiveName(stored) == folded;
}

// Two folded, padded names of n bytes each.
inline bool SameWords(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i += 8)
        if (Word(a + i) != Word(b + i)) return false;
    return true;
}

// The index: every entry of the set, and an open-addressing table over the folded names
// that keeps only the first entry of each name, which is the one a bucket walk would find.
// A record is one cache line holding what a lookup gives back and the folded name, so a
// hit reads one line after its slot. Longer names live in longNames instead.
constexpr size_t kInlineName = 40;
struct alignas(64) IndexRecord {
    uint64_t offset;
    uint32_t storedLength, decodedLength;
    uint32_t nameLength;
    uint8_t archive, kind;
    uint8_t unused[2];
    char name[kInlineName];   // folded and padded; past kInlineName bytes, its place in longNames
};
static_assert(sizeof(IndexRecord) == 64);
// The table is in groups of eight slots: the slots' entry numbers in three bytes each,
// then a tag byte per slot, 0 while the slot is empty and else 0x80 | the top 7 bits of
// the name's hash. One load of the tags finds the slots worth comparing. The set holds
// at most 11 x 65535 entries, well below 2^24.
struct SlotGroup {
    uint8_t entries[8][3];
    uint8_t tags[8];
};
struct ArchiveIndex {
    bool built = false;
    std::string_view paths[10];   // of archives 0 to 9 as they were when the index was built
    std::string longNames;   // folded names longer than kInlineName, each padded, back to back
    std::vector<IndexRecord> records;
    std::vector<SlotGroup> groups;
    uint32_t groupMask = 0;
};
ArchiveIndex archiveIndex;
// The folded name of a lookup; lookups run on the engine's thread only.
std::string lookupBuffer;

inline uint8_t TagOf(uint32_t hash) { return uint8_t(0x80 | (hash >> 25)); }

// The high bit of each byte of x that is zero.
inline uint64_t ZeroBytes(uint64_t x) { return ~(((x & ~kHighs) + ~kHighs) | x) & kHighs; }

// Four bytes read, the fourth being the next slot's or the first tag.
inline uint32_t SlotEntry(const SlotGroup& g, unsigned slot) {
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(&g) + 3 * slot, 4);
    return v & 0xFFFFFFu;
}

// The folded, padded name of a record, in it or in longNames.
inline const char* RecordName(const IndexRecord& r) {
    if (r.nameLength <= kInlineName) return r.name;
    return archiveIndex.longNames.data() + Word(r.name);
}

// The entry of the folded, padded name, or nullptr; once the table exists. A group
// fills from its first slot and the probe moves on only from a full group, so every
// slot of the name's tag ahead of the first empty one is compared, in order.
[[gnu::always_inline]] inline const IndexRecord* FindInIndex(const char* folded, size_t n, uint32_t hash) {
    const ArchiveIndex& x = archiveIndex;
    uint64_t wanted = TagOf(hash) * kOnes;
    for (uint32_t g = hash & x.groupMask;; g = (g + 1) & x.groupMask) {
        const SlotGroup& group = x.groups[g];
        uint64_t tags = Word(reinterpret_cast<const char*>(group.tags));
        for (uint64_t m = ZeroBytes(tags ^ wanted); m; m &= m - 1) {
            const IndexRecord& r = x.records[SlotEntry(group, unsigned(std::countr_zero(m)) / 8)];
            if (r.nameLength == n && SameWords(RecordName(r), folded, n)) return &r;
        }
        if (~tags & kHighs) return nullptr;   // an empty slot: the name would be there
    }
}

void InsertIntoIndex(uint32_t entryIndex, uint32_t hash) {
    ArchiveIndex& x = archiveIndex;
    const IndexRecord& r = x.records[entryIndex];
    if (FindInIndex(RecordName(r), r.nameLength, hash)) return;   // an earlier entry hides this one
    for (uint32_t g = hash & x.groupMask;; g = (g + 1) & x.groupMask) {
        SlotGroup& group = x.groups[g];
        uint64_t empty = ~Word(reinterpret_cast<const char*>(group.tags)) & kHighs;
        if (!empty) continue;
        unsigned slot = unsigned(std::countr_zero(empty)) / 8;
        group.tags[slot] = TagOf(hash);
        for (int k = 0; k < 3; ++k) group.entries[slot][k] = uint8_t(entryIndex >> (8 * k));
        return;
    }
}

// Every archive path an entry has pointed at, kept for the life of the process; a
// deque, so that a path never moves. A few paths at most: one per archive and folder.
std::deque<std::string> archivePaths;

std::string_view KeptArchivePath(int number) {
    std::string path = ArchivePath(number);
    for (const std::string& p : archivePaths)
        if (p == path) return p;
    return archivePaths.emplace_back(std::move(path));
}

bool ArchiveFileExists(int number) { return PathFileSize(ResolvePath(ArchivePath(number))) >= 0; }

// The numbers of the set in search order: 0 up to the first missing one, then 10 when
// an additional folder is set (only after a complete 0 to 9 when `complete` is asked).
std::vector<int> ArchiveNumbers(bool needCompleteForExtra) {
    std::vector<int> numbers;
    int n = 0;
    while (n < 10 && ArchiveFileExists(n)) numbers.push_back(n++);
    if (!archiveSettings.extraFolder.empty() && (n == 10 || !needCompleteForExtra) && ArchiveFileExists(10))
        numbers.push_back(10);
    return numbers;
}

// Out of line: the scan's locals would otherwise widen the frame of every lookup.
[[gnu::noinline]] bool ScanForEntry(std::string_view folded, ArchiveEntry* out) {
    int prefix = PrefixLength(archiveSettings.flavour);
    for (int number : ArchiveNumbers(false)) {
        ArchiveTable header;
        bool found = false;
        VisitArchive(ResolvePath(ArchivePath(number)), prefix, &header, [&](const ArchiveTableEntry& e) {
            if (!SameFolded(folded, e.name)) return false;
            out->archivePath = KeptArchivePath(number);
            out->kind = e.kind;
            out->offset = e.offset;
            out->storedLength = e.storedLength;
            out->decodedLength = e.decodedLength;
            found = true;
            return true;
        });
        if (found) return true;
    }
    return false;
}

// The position and size of an entry's bytes in its archive, checked against the file.
struct EntrySpan {
    std::string osPath;
    uint64_t position = 0;   // absolute, prefix included
    uint64_t available = 0;  // bytes from position to the end of the file
};
bool LocateEntry(const ArchiveEntry& entry, EntrySpan* span) {
    span->osPath = ResolvePath(entry.archivePath);
    int64_t size = PathFileSize(span->osPath);
    if (size < 0) return false;
    span->position = entry.offset + uint64_t(PrefixLength(archiveSettings.flavour));
    if (span->position > uint64_t(size)) return false;
    span->available = uint64_t(size) - span->position;
    return true;
}

bool ReadSpan(const EntrySpan& span, uint64_t length, std::vector<uint8_t>* out) {
    if (length > span.available) return false;
    return ReadPathRange(span.osPath, span.position, size_t(length), out) && out->size() == length;
}

// The LZSS output of an entry, which must come to exactly its decoded length.
bool DecodeLzssEntry(const ArchiveEntry& entry, const EntrySpan& span, std::vector<uint8_t>* out) {
    uint64_t inSize = std::min<uint64_t>(entry.storedLength, span.available);
    if (MaxLzssOutput(inSize) < entry.decodedLength) return false;   // cannot be well formed
    std::vector<uint8_t> in;
    if (!ReadSpan(span, inSize, &in)) return false;
    DecodeLzss(in.data(), in.size(), entry.decodedLength, out);
    return out->size() == entry.decodedLength;
}

}  // namespace

std::string FoldArchiveName(std::string_view name) {
    std::string s(PaddedLength(name.size()), '\0');
    FoldBytes(name.data(), name.size(), s.data());
    s.resize(name.size());
    return s;
}

std::string_view LastComponent(std::string_view name) {
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (IsLeadByte(c)) ++i;
        else if (c == '\\' || c == '/') start = i + 1;
    }
    return name.substr(std::min(start, name.size()));
}

std::string ArchivePath(int number) {
    if (number == 10) return archiveSettings.extraFolder + "\\arc.cva";
    std::string file = number == 0 ? "arc.cva" : "arc" + std::to_string(number) + ".cva";
    return archiveSettings.folder.empty() ? file : archiveSettings.folder + "\\" + file;
}

bool ReadArchiveTable(const std::string& osPath, int prefixLength, ArchiveTable* out) {
    *out = ArchiveTable{};
    return VisitArchive(osPath, prefixLength, out, [&](const ArchiveTableEntry& e) {
        out->entries.push_back(e);
        return false;
    });
}

void BuildArchiveIndex() {
    ArchiveIndex& x = archiveIndex;
    x = ArchiveIndex{};
    int prefix = PrefixLength(archiveSettings.flavour);
    std::vector<uint32_t> hashes;
    for (int number : ArchiveNumbers(true)) {
        ArchiveTable header;
        VisitArchive(ResolvePath(ArchivePath(number)), prefix, &header, [&](const ArchiveTableEntry& e) {
            IndexRecord& r = x.records.emplace_back();
            r.offset = e.offset;
            r.storedLength = e.storedLength;
            r.decodedLength = e.decodedLength;
            r.nameLength = uint32_t(e.name.size());
            r.archive = uint8_t(number);
            r.kind = e.kind;
            char* folded = r.name;
            if (e.name.size() > kInlineName) {
                size_t at = x.longNames.size();
                x.longNames.resize(at + PaddedLength(e.name.size()));
                PutWord(r.name, at);
                folded = x.longNames.data() + at;
            }
            hashes.push_back(FoldAndHash(e.name.data(), e.name.size(), folded));
            return false;
        });
    }
    uint32_t groups = 2;
    while (groups * 7 < x.records.size()) groups <<= 1;   // load at most 7/8: a small table stays in cache
    x.groups.assign(groups, SlotGroup{});
    x.groupMask = groups - 1;
    for (uint32_t i = 0; i < x.records.size(); ++i) InsertIntoIndex(i, hashes[i]);
    for (int n = 0; n < 10; ++n) x.paths[n] = KeptArchivePath(n);
    x.built = true;
}

bool ArchiveIndexBuilt() { return archiveIndex.built; }

void ForgetArchiveIndex() { archiveIndex = ArchiveIndex{}; }

bool LookupArchiveEntry(std::string_view name, ArchiveEntry* out) {
    std::string& buffer = lookupBuffer;
    if (buffer.size() < PaddedLength(name.size())) buffer.resize(PaddedLength(name.size()));
    uint32_t hash = FoldAndHash(name.data(), name.size(), buffer.data());
    std::string_view folded(buffer.data(), name.size());
    if (archiveIndex.built) {
        if (const IndexRecord* e = FindInIndex(folded.data(), folded.size(), hash)) {
            out->archivePath = e->archive < 10 ? archiveIndex.paths[e->archive] : KeptArchivePath(e->archive);
            out->kind = e->kind;
            out->offset = e->offset;
            out->storedLength = e->storedLength;
            out->decodedLength = e->decodedLength;
            return true;
        }
        if (archiveSettings.extraFolder.empty()) return false;
    }
    return ScanForEntry(folded, out);
}

EntryRead ReadEntryToFile(const ArchiveEntry& entry, const std::string& outPath) {
    if (entry.kind == EntryKind::Picture) return EntryRead::WrongKind;
    EntrySpan span;
    if (!LocateEntry(entry, &span)) return EntryRead::Unreadable;
    if (entry.kind == EntryKind::Lzss) {
        std::vector<uint8_t> bytes;
        if (!DecodeLzssEntry(entry, span, &bytes)) return EntryRead::Unreadable;
        return WritePath(outPath, bytes.data(), bytes.size(), false) ? EntryRead::Ok : EntryRead::Unreadable;
    }
    if (entry.kind != EntryKind::Stored || entry.decodedLength > span.available) return EntryRead::Unreadable;
    // Stored entries may be movies of hundreds of megabytes: copy them in pieces.
    constexpr uint64_t kPiece = 4 << 20;
    std::vector<uint8_t> piece;
    uint64_t done = 0;
    do {
        uint64_t n = std::min<uint64_t>(kPiece, entry.decodedLength - done);
        if (!ReadPathRange(span.osPath, span.position + done, size_t(n), &piece) || piece.size() != n ||
            !WritePath(outPath, piece.data(), piece.size(), done > 0)) {
            RemovePath(outPath);
            return EntryRead::Unreadable;
        }
        done += n;
    } while (done < entry.decodedLength);
    return EntryRead::Ok;
}

bool ReadEntryBytes(const ArchiveEntry& entry, std::vector<uint8_t>* out) {
    EntrySpan span;
    if (!LocateEntry(entry, &span)) return false;
    if (entry.kind == EntryKind::Lzss) return DecodeLzssEntry(entry, span, out);
    if (entry.kind == EntryKind::Stored) return ReadSpan(span, entry.decodedLength, out);
    return false;
}

bool ReadEntryToMemory(const ArchiveEntry& entry, EntryContents* out) {
    out->isPicture = entry.kind == EntryKind::Picture;
    out->bytes.clear();
    out->picture = DecodedPicture{};
    if (!out->isPicture) return ReadEntryBytes(entry, &out->bytes);
    EntrySpan span;
    std::vector<uint8_t> in;
    return LocateEntry(entry, &span) && ReadSpan(span, std::min<uint64_t>(entry.storedLength, span.available), &in) &&
           DecodePicture(in.data(), in.size(), &out->picture);
}
