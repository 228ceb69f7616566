/*
 * Turns BMP bytes into a Surface and a Surface back into BMP bytes. ParseInfoHeader checks and
 * normalises either kind of header into an InfoHeader; DecodePixels then trusts those fields and
 * checks only the byte counts it reads against. DecodeBmp finds the pixels itself, while DecodeDib
 * is handed them apart, and both empty the surface when decoding fails. Rows are stored bottom row
 * first in the Surface, as in an ordinary BMP, so only top-down files need their rows reversed.
 * The encoder can therefore write the pixel block out as it stands.
 */
#include "graphics/bmp.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/byte_io.h"
#include "platform/files.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kCoreHeaderSize = 12;

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// What the parser hands to DecodePixels. The height is positive here, with its sign kept in
// topDown, and tableOffset and tableEnd count from the info header, not from the start of the
// file.
struct InfoHeader {
    int32_t width = 0, height = 0;
    bool topDown = false;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t colourCount = 0, importantColours = 0;
    uint32_t masks[3] = {};        // red, green, blue for 16 and 32 bits
    size_t tableOffset = 0;        // from the start of the info header
    size_t tableEntries = 0;       // as the file declares them
    size_t entrySize = 4;          // 3 in the old core header
    size_t tableEnd = 0;           // where the pixels follow when no offset says otherwise
};

// Fills h from a header of either layout and refuses what DecodePixels has no branch for. The
// pixel size is checked before tableEnd is computed, but whether the colour table lies inside the
// data is left to DecodePixels.
bool ParseInfoHeader(const uint8_t* info, size_t size, InfoHeader* h) {
    if (size < 4) return false;
    uint32_t headerSize = LoadLe32(info);
    // The 12-byte header has 16-bit unsigned sizes, no compression field and no colour count, so
    // those keep their defaults: plain rows, bottom-up, and a full table of three-byte entries.
    if (headerSize == kCoreHeaderSize) {
        if (size < kCoreHeaderSize) return false;
        h->width = LoadLe16(info + 4);
        h->height = LoadLe16(info + 6);
        h->bitsPerPixel = LoadLe16(info + 10);
        h->entrySize = 3;
    } else {
        // The size comes from the file, so it must lie inside the data before the fields up to
        // byte 40 are read.
        if (headerSize < kInfoHeaderSize || headerSize > size) return false;
        h->width = int32_t(LoadLe32(info + 4));
        int32_t height = int32_t(LoadLe32(info + 8));
        // The one negative height whose negation does not fit in int32_t.
        if (height == INT32_MIN) return false;
        h->topDown = height < 0;
        h->height = height < 0 ? -height : height;
        h->bitsPerPixel = LoadLe16(info + 14);
        h->compression = LoadLe32(info + 16);
        h->colourCount = LoadLe32(info + 32);
        h->importantColours = LoadLe32(info + 36);
    }
    h->tableOffset = headerSize;
    if (h->compression == kBitFields || h->compression == kAlphaBitFields) {
        if (h->bitsPerPixel != 16 && h->bitsPerPixel != 32) return false;
        // The masks sit in the larger headers, or right after the 40-byte one.
        size_t maskBytes = h->compression == kAlphaBitFields ? 16 : 12;
        // A 40-byte header is followed by its masks, which pushes the colour table back to 52, or
        // to 56 with an alpha mask. A larger header already contains them, so the table starts at
        // its end.
        if (headerSize < kInfoHeaderSize + maskBytes) h->tableOffset = kInfoHeaderSize + maskBytes;
        // Only red, green and blue are read; an alpha mask is counted in the offset and otherwise
        // ignored.
        if (size < kInfoHeaderSize + 12) return false;
        for (int i = 0; i < 3; ++i) h->masks[i] = LoadLe32(info + kInfoHeaderSize + 4 * i);
    } else if (h->compression == kRle8) {
        if (h->bitsPerPixel != 8) return false;
    } else if (h->compression == kRle4) {
        if (h->bitsPerPixel != 4) return false;
    } else if (h->compression != kRgb) {
        return false;   // embedded JPEG or PNG, or unknown
    }
    switch (h->bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    if (!PictureSizeAllowed(h->width, h->height)) return false;
    // Bounds the table size, so that the sum for tableEnd stays small whatever the file declares.
    if (h->colourCount > 65536) return false;
    // A count of 0 means a full table at the indexed depths, 16 entries for 4 bits for example,
    // and no table at the deeper ones.
    h->tableEntries = h->colourCount ? h->colourCount
                      : h->bitsPerPixel <= 8 ? size_t(1) << h->bitsPerPixel : 0;
    h->tableEnd = h->tableOffset + h->tableEntries * h->entrySize;
    return true;
}

// 8 bits of a channel held under a bit-field mask.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t maxValue = 0;
};
// A zero mask returns early because it has no lowest set bit to shift down to; Extract then yields
// 0 for that channel.
Channel MakeChannel(uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (!mask) return c;
    c.shift = std::countr_zero(mask);
    c.maxValue = mask >> c.shift;
    return c;
}
uint8_t Extract(const Channel& c, uint32_t pixel) {
    if (!c.maxValue) return 0;
    uint64_t v = (pixel & c.mask) >> c.shift;
    // Scales to 0..255 with rounding, in 64 bits because a mask may be up to 32 bits wide. With
    // mask 0x7C00 the shift is 10 and maxValue 31, so a field of 16 gives (4080 + 15) / 31 = 132.
    return uint8_t((v * 255 + c.maxValue / 2) / c.maxValue);
}

// Run-length data into one index per pixel, bottom row first. False when the data ends
// before the picture does without an end marker.
bool DecodeRle(const uint8_t* p, size_t size, int32_t w, int32_t h, bool fourBits,
               std::vector<uint8_t>* indices) {
    // Pixels the data skips, by a delta, a short row or an early end marker, keep index 0.
    indices->assign(size_t(w) * size_t(h), 0);
    int64_t x = 0, y = 0;
    size_t i = 0;
    auto put = [&](uint8_t index) {
        // Writes outside the picture are dropped while x still advances, so a run that is too long
        // cannot spill into the next row.
        if (x < w && y < h) (*indices)[size_t(y) * size_t(w) + size_t(x)] = index;
        ++x;
    };
    while (y < h) {
        if (i + 2 > size) return false;
        uint8_t n = p[i], c = p[i + 1];
        i += 2;
        if (n) {
            // An encoded run repeats c; with 4 bits it alternates the two halves, so n = 3 and c =
            // 0x12 give 1, 2, 1. Stopping at the right edge loses nothing, as both bytes are
            // already consumed.
            for (int k = 0; k < n && x < w; ++k)
                put(fourBits ? uint8_t(k & 1 ? c & 15 : c >> 4) : c);
            continue;
        }
        // After a zero count the second byte is a command: 0 ends the row, 1 ends the picture, 2
        // moves right and up by the next two bytes, and 3 or more announces that many literal
        // pixels.
        if (c == 0) {
            x = 0;
            ++y;
        } else if (c == 1) {
            return true;
        } else if (c == 2) {
            if (i + 2 > size) return false;
            x += p[i];
            y += p[i + 1];
            i += 2;
        } else {
            // Two 4-bit pixels share a byte, rounded up: 5 pixels take 3 bytes, and the padding
            // below then advances by 4.
            size_t bytes = fourBits ? (size_t(c) + 1) / 2 : c;
            if (i + bytes > size) return false;
            for (int k = 0; k < c; ++k)
                put(fourBits ? uint8_t(k & 1 ? p[i + k / 2] & 15 : p[i + k / 2] >> 4) : p[i + k]);
            i += (bytes + 1) & ~size_t(1);   // runs are padded to 16 bits
        }
    }
    return true;
}

// Checks that table and pixels are really there, then builds the surface: 8-bit pictures keep
// their indices and palette, the other depths become 24-bit. Expects an InfoHeader that
// ParseInfoHeader accepted.
bool DecodePixels(const InfoHeader& h, const uint8_t* info, size_t infoSize, const uint8_t* bits,
                  size_t bitsSize, Surface* out) {
    const int32_t w = h.width, height = h.height;
    const int bpp = h.bitsPerPixel;
    // The colour table, as far as the depth can index it.
    uint8_t palette[256 * 4] = {};
    if (bpp <= 8) {
        // A file may declare more entries than the depth can address, or fewer. The surplus is
        // ignored, and indices past a short table find the zeroed palette, which is black.
        size_t usable = std::min(h.tableEntries, size_t(1) << bpp);
        if (h.tableOffset + usable * h.entrySize > infoSize) return false;
        for (size_t k = 0; k < usable; ++k)
            std::memcpy(palette + k * 4, info + h.tableOffset + k * h.entrySize, 3);
    }
    std::vector<uint8_t> rle;
    if (h.compression == kRle8 || h.compression == kRle4) {
        if (!DecodeRle(bits, bitsSize, w, height, h.compression == kRle4, &rle)) return false;
    } else {
        // The last row may come without its padding: some writers leave it off.
        size_t stride = size_t(StrideFor(bpp, w));
        // Full strides for all rows but the last, which counts only its used bytes. At 24 bits a
        // row 3 pixels wide has a stride of 12 but needs 9, so two rows need 21 bytes.
        size_t need = stride * size_t(height - 1) + (size_t(bpp) * size_t(w) + 7) / 8;
        if (bitsSize < need) return false;
    }
    const size_t srcStride = size_t(StrideFor(bpp, w));
    // Row y of the file's storage, 0 = bottom.
    auto sourceRow = [&](int32_t stored) { return bits + srcStride * size_t(stored); };
    auto storedRowFor = [&](int32_t bottomUp) { return h.topDown ? height - 1 - bottomUp : bottomUp; };

    if (bpp == 8) {
        MakeSurface(out, w, height, 8);
        std::memcpy(out->palette.data(), palette, sizeof palette);
        // A count that no 8-bit palette can have becomes 0, which EncodeBmp takes as 256 entries.
        out->colourCount = h.colourCount <= 256 ? h.colourCount : 0;
        out->importantColours = h.importantColours;
        const size_t stride = size_t(Stride(*out));
        for (int32_t r = 0; r < height; ++r) {
            // Only the w pixel bytes are copied, because a row without padding may be the end of
            // the data, and run-length rows are packed w bytes apart.
            uint8_t* d = out->pixels.data() + stride * size_t(r);
            if (!rle.empty()) std::memcpy(d, rle.data() + size_t(r) * size_t(w), size_t(w));
            else std::memcpy(d, sourceRow(storedRowFor(r)), size_t(w));
        }
        return true;
    }

    MakeSurface(out, w, height, 24);
    const size_t stride = size_t(Stride(*out));
    Channel red, green, blue;
    if (bpp == 16 || bpp == 32) {
        bool fields = h.compression == kBitFields || h.compression == kAlphaBitFields;
        // Without bit fields 16-bit pixels are 5-5-5 with the top bit unused, and 32-bit ones hold
        // blue in the lowest byte.
        red = MakeChannel(fields ? h.masks[0] : bpp == 16 ? 0x7C00 : 0xFF0000);
        green = MakeChannel(fields ? h.masks[1] : bpp == 16 ? 0x03E0 : 0x00FF00);
        blue = MakeChannel(fields ? h.masks[2] : bpp == 16 ? 0x001F : 0x0000FF);
    }
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* d = out->pixels.data() + stride * size_t(r);
        // Exactly one of s and indexRow is set: run-length data has already been expanded to one
        // index per pixel.
        const uint8_t* s = rle.empty() ? sourceRow(storedRowFor(r)) : nullptr;
        const uint8_t* indexRow = rle.empty() ? nullptr : rle.data() + size_t(r) * size_t(w);
        if (bpp == 24) {
            std::memcpy(d, s, size_t(w) * 3);
            continue;
        }
        for (int32_t x = 0; x < w; ++x, d += 3) {
            switch (bpp) {
            case 1:
            case 4: {
                // The leftmost pixel sits in the highest bits. At 1 bit, x = 10 reads byte 1
                // shifted right by 5; at 4 bits, even x takes the upper half.
                unsigned index;
                if (indexRow) index = indexRow[x];
                else if (bpp == 1) index = (s[x >> 3] >> (7 - (x & 7))) & 1;
                else index = x & 1 ? s[x >> 1] & 15 : s[x >> 1] >> 4;
                std::memcpy(d, palette + index * 4, 3);
                break;
            }
            case 16:
            case 32: {
                uint32_t px = bpp == 16 ? LoadLe16(s + x * 2) : LoadLe32(s + x * 4);
                d[0] = Extract(blue, px);
                d[1] = Extract(green, px);
                d[2] = Extract(red, px);
                break;
            }
            default: std::memcpy(d, s + x * 3, 3);
            }
        }
    }
    return true;
}

}  // namespace

bool DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize,
               Surface* out) {
    *out = Surface();
    InfoHeader h;
    if (!info || !bits || !ParseInfoHeader(info, infoSize, &h)) return false;
    if (!DecodePixels(h, info, infoSize, bits, bitsSize, out)) {
        *out = Surface();
        return false;
    }
    return true;
}

// Splits the file into header and pixel bytes for DecodePixels. The size check covers the smallest
// possible headers, so the signature and the offset field can be read without further tests.
bool DecodeBmp(const uint8_t* data, size_t size, Surface* out) {
    *out = Surface();
    if (size < kFileHeaderSize + kCoreHeaderSize || data[0] != 'B' || data[1] != 'M') return false;
    const uint8_t* info = data + kFileHeaderSize;
    size_t infoSize = size - kFileHeaderSize;
    InfoHeader h;
    if (!ParseInfoHeader(info, infoSize, &h)) return false;
    // The offset field wins when it points past the headers and inside the file; files
    // whose field is 0 or wrong have their pixels right after the colour table.
    size_t offset = kFileHeaderSize + h.tableEnd;
    uint32_t declared = LoadLe32(data + 10);
    // The lower limit is the start of the colour table, not its end, so a file that stores fewer
    // entries than its header implies is still read from the right place. Without a usable field,
    // an 8-bit file with a full table has its pixels at 14 + 40 + 1024 = 1078.
    if (declared >= kFileHeaderSize + h.tableOffset && declared < size) offset = declared;
    if (offset > size) return false;
    if (!DecodePixels(h, info, infoSize, data + offset, size - offset, out)) {
        *out = Surface();
        return false;
    }
    return true;
}

bool LoadBmpFile(ImageObject& object, std::string_view path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes)) return false;
    // The decoding result is not passed on: true means the file was read, and a bad picture shows
    // as an empty surface.
    LoadBmpMemory(object, bytes.data(), bytes.size());
    return true;
}

void LoadBmpMemory(ImageObject& object, const uint8_t* data, size_t size) {
    DecodeBmp(data, size, &object.surface);
}

// Writes a 14-byte file header, a 40-byte info header, the table and the rows, which makes the 54
// in the sizes below. Without a picture the result is empty, which SaveBmp takes as failure before
// it touches the file.
std::vector<uint8_t> EncodeBmp(const Surface& s) {
    if (!HasPicture(s)) return {};
    bool indexed = s.bitsPerPixel <= 8;
    uint32_t entries = indexed ? (s.colourCount ? s.colourCount : 256) : 0;
    // The table never runs past the palette entries the surface holds.
    entries = std::min<uint32_t>(entries, s.paletteCount);
    uint32_t tableBytes = entries * 4;
    uint32_t pixelBytes = uint32_t(Stride(s)) * uint32_t(s.height);
    ByteWriter w;
    w.bytes.reserve(54 + tableBytes + pixelBytes);
    w.Bytes("BM", 2);
    w.U32(54 + tableBytes + pixelBytes);
    w.U32(0);
    w.U32(54 + tableBytes);
    w.U32(40);
    w.I32(s.width);
    // A positive height declares the rows bottom-up, which is how the surface stores them.
    w.I32(s.height);
    w.U16(1);
    w.U16(s.bitsPerPixel);
    w.U32(0);   // compression: the rows are stored plain
    w.U32(0);
    w.U32(0);
    w.U32(0);
    w.U32(indexed ? s.colourCount : 0);
    w.U32(indexed ? s.importantColours : 0);
    w.Bytes(s.palette.data(), tableBytes);
    w.Bytes(s.pixels.data(), s.pixels.size());
    return std::move(w.bytes);
}

bool SaveBmp(const Surface& surface, std::string_view path) {
    std::vector<uint8_t> bytes = EncodeBmp(surface);
    if (bytes.empty()) return false;
    return WriteFileAtomic(path, bytes.data(), bytes.size());
}
