/*
 * Turns file bytes and pictures into the streams the decoders read, and lays the finished entries
 * out as one archive. PackFile picks the form of one entry: a picture when ParseBmp24 and
 * EncodePicture both accept it, otherwise LZSS or the plain bytes. BuildArchiveBytes then writes
 * the directory and the data of entries already packed. Both encoders send their codes through
 * BitWriter, which must be flushed at the end or the last bits are lost.
 */
#include "archive/encoders.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/byte_io.h"

namespace {

constexpr size_t kRingPrefix = 239;   // ring positions 0 to 238 start as spaces
constexpr size_t kWindow = 256;
// The length field has 4 bits and holds the length less 2, so 15 + 2 = 17 is the longest match. A
// match costs 13 bits and two literals 18, so a match of 2 already pays.
constexpr size_t kMinMatch = 2, kMaxMatch = 17;

struct BitWriter {
    std::vector<uint8_t>* out;
    uint32_t acc = 0;
    int bits = 0;
    // Appends the low n bits of value, highest first: Put(5, 3) adds 1, 0, 1. Higher bits of value
    // are ignored.
    void Put(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            acc = (acc << 1) | ((value >> i) & 1);
            if (++bits == 8) {
                out->push_back(uint8_t(acc));
                acc = 0;
                bits = 0;
            }
        }
    }
    // Pads the last byte with zeros on the right. That is at most 7 bits, fewer than the 9 of the
    // shortest LZSS item, so DecodeLzss makes no extra byte from them.
    void Flush() {
        if (bits > 0) out->push_back(uint8_t(acc << (8 - bits)));
        acc = 0;
        bits = 0;
    }
};

// Longest match for hist[h...] among the last 256 positions, by hash chains on byte pairs.
struct MatchFinder {
    const std::vector<uint8_t>& hist;
    // head holds the latest position of each byte pair, prev the one before it with the same pair;
    // -1 ends a chain.
    std::vector<int32_t> head, prev;
    explicit MatchFinder(const std::vector<uint8_t>& h) : hist(h), head(65536, -1), prev(h.size(), -1) {}

    uint32_t Key(size_t j) const { return uint32_t(hist[j]) | (uint32_t(hist[j + 1]) << 8); }
    // Positions must go in by rising order: Find walks from the newest to the oldest and stops at
    // the first one outside the window. The last byte starts no pair and is left out.
    void Insert(size_t j) {
        if (j + 1 >= hist.size()) return;
        uint32_t k = Key(j);
        prev[j] = head[k];
        head[k] = int32_t(j);
    }
    // Returns the match length, or 0 when fewer than 2 bytes match; `from` is meaningful only for
    // a length above 0. Among equal lengths the nearest wins. A match may run on past h into the
    // bytes it produces itself, as in a run of one letter, because the decoder copies in an order
    // that allows it.
    size_t Find(size_t h, size_t* from) const {
        size_t limit = std::min(kMaxMatch, hist.size() - h);
        if (limit < kMinMatch) return 0;
        size_t best = 0;
        for (int32_t j = head[Key(h)]; j >= 0 && h - size_t(j) <= kWindow; j = prev[size_t(j)]) {
            if (size_t(j) >= h) continue;
            size_t n = 0;
            while (n < limit && hist[size_t(j) + n] == hist[h + n]) ++n;
            if (n > best) {
                best = n;
                *from = size_t(j);
                if (n == limit) break;
            }
        }
        return best >= kMinMatch ? best : 0;
    }
};

// Bits needed for a delta in the form the decoder undoes: odd codes go up, even codes go down. So
// 1 becomes 1 (1 bit), -1 becomes 2 (2 bits), 4 becomes 7 (3 bits) and -4 becomes 8 (4 bits).
int WidthFor(int delta) {
    unsigned code = delta > 0 ? unsigned(2 * delta - 1) : unsigned(-2 * delta);
    return code == 0 ? 0 : int(std::bit_width(code));
}

}  // namespace

std::vector<uint8_t> EncodeLzss(const uint8_t* data, size_t size) {
    // The data follows the ring's starting spaces, so an index in hist modulo 256 is the ring
    // position the decoder uses; the first data byte has index 239.
    std::vector<uint8_t> hist(kRingPrefix + size, 0x20);
    if (size > 0) std::memcpy(hist.data() + kRingPrefix, data, size);
    MatchFinder finder(hist);
    // With the prefix in the chains, spaces at the start of the data can be matched before
    // anything has been written.
    for (size_t j = 0; j < kRingPrefix; ++j) finder.Insert(j);
    std::vector<uint8_t> out;
    out.reserve(size / 2 + 16);
    BitWriter w{&out};
    size_t h = kRingPrefix;
    while (h < hist.size()) {
        size_t from = 0;
        size_t length = finder.Find(h, &from);
        finder.Insert(h);
        // One step of lazy matching: a longer match at the next byte gives way to a literal.
        size_t nextFrom = 0;
        if (length > 0 && length < kMaxMatch && finder.Find(h + 1, &nextFrom) > length) length = 0;
        if (length == 0) {
            // A literal is a 1 bit and the byte: 0x41 goes out as 1 01000001.
            w.Put(0x100 | hist[h], 9);
            ++h;
            continue;
        }
        w.Put(0, 1);
        // A match is a 0 bit, the ring position and the length less 2. A match of 5 bytes from
        // index 300 stores position 44 and length 3.
        w.Put(uint32_t(from & 255), 8);
        w.Put(uint32_t(length - kMinMatch), 4);
        // Position h is already in; the other bytes covered must go in too, or later matches could
        // not start there.
        for (size_t k = 1; k < length; ++k) finder.Insert(h + k);
        h += length;
    }
    w.Flush();
    return out;
}

// Stores the sides, then each channel on its own: a first value in 8 bits, then groups of four
// differences sharing one bit width. All checks come before `out` is cleared, so a refused picture
// leaves it as it was.
bool EncodePicture(const DecodedPicture& picture, std::vector<uint8_t>* out) {
    const int32_t width = picture.width, height = picture.height;
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
    const size_t stride = DecodedStride(width);
    if (picture.pixels.size() < stride * size_t(height)) return false;
    out->clear();
    BitWriter w{out};
    w.Put(uint32_t(width), 16);
    w.Put(uint32_t(height), 16);
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    std::vector<uint8_t> order(pixels);   // one channel in zig-zag order
    for (int channel = 0; channel < 3; ++channel) {
        size_t i = 0;
        for (int32_t y = 0; y < height; ++y) {
            // Rows lie bottom-up in memory, while the stream starts with the top row.
            const uint8_t* row = picture.pixels.data() + stride * size_t(height - 1 - y);
            for (int32_t k = 0; k < width; ++k) {
                // Odd rows run right to left, so that successive values are neighbours in the
                // picture even across a row's end.
                int32_t x = (y % 2 == 0) ? k : width - 1 - k;
                order[i++] = row[size_t(x) * 3 + size_t(channel)];
            }
        }
        uint8_t v = order[0];
        w.Put(v, 8);
        for (uint64_t g = 1; g < pixels; g += 4) {
            int delta[4];
            int width4 = 0;
            uint8_t u = v;
            for (int k = 0; k < 4; ++k) {
                // The decoder reads four values for the last group as well; the missing ones
                // repeat the previous value and give a difference of 0.
                uint8_t target = g + uint64_t(k) < pixels ? order[g + uint64_t(k)] : u;
                // Differences wrap modulo 256: from 250 to 4 is +10, not -246.
                delta[k] = int(int8_t(uint8_t(target - u)));
                width4 = std::max(width4, WidthFor(delta[k]));
                u = target;
            }
            // The 3-bit prefix gives the width: 0 means no change, 1 to 5 mean 3 to 7 bits, 6
            // means whole bytes, and 7 takes one more bit for 1 or 2. From 10, the values 11, 9,
            // 9, 12 give +1, -2, 0, +3, coded 1, 4, 0, 5: prefix 1, then 3 bits each.
            if (width4 == 0) {
                w.Put(0, 3);
            } else if (width4 <= 2) {
                w.Put(7, 3);
                w.Put(uint32_t(width4 - 1), 1);
            } else if (width4 <= 7) {
                w.Put(uint32_t(width4 - 2), 3);
            } else {
                width4 = 8;
                w.Put(6, 3);
            }
            for (int k = 0; k < 4; ++k) {
                uint8_t target = uint8_t(v + delta[k]);
                // At width 8 the value itself is stored, since a difference of -128 would need the
                // 9-bit code 256.
                if (width4 == 8) w.Put(target, 8);
                else if (width4 > 0) w.Put(delta[k] > 0 ? uint32_t(2 * delta[k] - 1) : uint32_t(-2 * delta[k]), width4);
                v = target;
            }
        }
    }
    w.Flush();
    return true;
}

bool ParseBmp24(const std::vector<uint8_t>& file, DecodedPicture* out) {
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return false;
    const uint8_t* f = file.data();
    uint32_t pixelOffset = LoadLe32(f + 10);
    uint32_t headerSize = LoadLe32(f + 14);
    int32_t width = int32_t(LoadLe32(f + 18));
    int32_t height = int32_t(LoadLe32(f + 22));
    if (headerSize < 40 || LoadLe16(f + 26) != 1 || LoadLe16(f + 28) != 24 || LoadLe32(f + 30) != 0) return false;
    bool topDown = height < 0;
    // Widened before the sign is turned, as the lowest 32-bit height has no positive counterpart.
    int64_t rows = topDown ? -int64_t(height) : height;
    if (width > 65535 || rows > 65535 || !WithinLimits(kPictureLimits, width, rows)) return false;
    size_t stride = DecodedStride(width);
    // The offset is compared first so that the subtraction cannot wrap below zero.
    if (pixelOffset > file.size() || file.size() - pixelOffset < stride * size_t(rows)) return false;
    *out = DecodedPicture{};
    out->width = width;
    out->height = int32_t(rows);
    out->pixels.assign(file.begin() + pixelOffset, file.begin() + pixelOffset + std::ptrdiff_t(stride * size_t(rows)));
    if (topDown) {
        std::vector<uint8_t> row(stride);
        // Swaps rows from both ends; with an odd count the middle row stays.
        for (int64_t y = 0; y < rows / 2; ++y) {
            uint8_t* a = out->pixels.data() + size_t(y) * stride;
            uint8_t* b = out->pixels.data() + size_t(rows - 1 - y) * stride;
            std::memcpy(row.data(), a, stride);
            std::memcpy(a, b, stride);
            std::memcpy(b, row.data(), stride);
        }
    }
    // The row padding carries nothing; zero it so that a decoded picture compares equal.
    for (int64_t y = 0; y < rows; ++y)
        std::fill(out->pixels.begin() + std::ptrdiff_t(size_t(y) * stride + size_t(width) * 3),
                  out->pixels.begin() + std::ptrdiff_t(size_t(y + 1) * stride), 0);
    return true;
}

PackedEntry PackFile(std::string name, std::vector<uint8_t> bytes, PackMethod method, bool compressPictures) {
    PackedEntry e;
    e.name = std::move(name);
    DecodedPicture picture;
    if (compressPictures && ParseBmp24(bytes, &picture) && EncodePicture(picture, &e.data)) {
        e.kind = EntryKind::Picture;
        // The length of the BMP file that EncodeBmp24 makes from the picture: a 54-byte header and
        // the padded rows.
        e.decodedLength = uint32_t(54 + DecodedStride(picture.width) * size_t(picture.height));
        return e;
    }
    e.decodedLength = uint32_t(bytes.size());
    if (method != PackMethod::Store) {
        std::vector<uint8_t> packed = EncodeLzss(bytes.data(), bytes.size());
        // Lzss keeps the packed form even when it is larger; Auto wants it strictly smaller, so a
        // tie is stored plain.
        if (method == PackMethod::Lzss || packed.size() < bytes.size()) {
            e.kind = EntryKind::Lzss;
            e.data = std::move(packed);
            return e;
        }
    }
    e.kind = EntryKind::Stored;
    e.data = std::move(bytes);
    return e;
}

bool BuildArchiveBytes(const std::vector<PackedEntry>& entries, ArchiveFlavour flavour, std::vector<uint8_t>* out,
                       std::string* error) {
    if (entries.size() > 65535) {
        *error = "more than 65535 entries";
        return false;
    }
    // 2 bytes for the entry count and 4 for the header's size.
    uint64_t header = 6;
    for (const PackedEntry& e : entries) {
        if (e.name.empty() || e.name.find('\0') != std::string::npos) {
            *error = "an entry name is empty or holds a NUL byte";
            return false;
        }
        // The name, its closing NUL, the kind byte and three 4-byte numbers: "a.txt" takes 5 + 1 +
        // 13 = 19.
        header += e.name.size() + 1 + 13;
    }
    uint64_t total = header;
    for (const PackedEntry& e : entries) total += e.data.size();
    if (total > 0xFFFFFFFFull) {
        *error = "the archive would be larger than 4 GiB";
        return false;
    }
    out->assign(size_t(PrefixLength(flavour)), 0);
    // Numbers in the archive are written highest byte first.
    auto put = [&](uint32_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) out->push_back(uint8_t(v >> (8 * i)));
    };
    put(uint32_t(entries.size()), 2);
    put(uint32_t(header), 4);
    // Offsets count from the start of the data, not of the file: entries of 10 and 20 bytes get 0
    // and 10. The data below must follow in the same order.
    uint32_t offset = 0;
    for (const PackedEntry& e : entries) {
        out->insert(out->end(), e.name.begin(), e.name.end());
        out->push_back(0);
        out->push_back(e.kind);
        put(offset, 4);
        put(uint32_t(e.data.size()), 4);
        put(e.decodedLength, 4);
        offset += uint32_t(e.data.size());
    }
    for (const PackedEntry& e : entries) out->insert(out->end(), e.data.begin(), e.data.end());
    return true;
}
