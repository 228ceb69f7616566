#include "graphics/bmp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/byte_io.h"

namespace {

// A BMP file as the test builds it: the headers are written field by field so that each
// case can bend one of them.
struct BmpFile {
    int32_t width = 3, height = 2;   // negative height: top-down rows
    uint16_t bitsPerPixel = 24;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    uint32_t colourCount = 0;
    std::vector<uint32_t> palette;   // 0xRRGGBB
    std::vector<uint32_t> masks;     // red, green, blue, after the 40-byte header
    std::vector<uint8_t> pixels;     // as stored
    int32_t offsetOverride = -1;     // -1: the true offset
    size_t gap = 0;                  // bytes between the colour table and the pixels
};

void Put(std::vector<uint8_t>& v, uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

std::vector<uint8_t> Build(const BmpFile& f) {
    std::vector<uint8_t> info;
    Put(info, f.headerSize, 4);
    Put(info, uint32_t(f.width), 4);
    Put(info, uint32_t(f.height), 4);
    Put(info, 1, 2);
    Put(info, f.bitsPerPixel, 2);
    Put(info, f.compression, 4);
    Put(info, uint32_t(f.pixels.size()), 4);
    Put(info, 2835, 4);
    Put(info, 2835, 4);
    Put(info, f.colourCount, 4);
    Put(info, 0, 4);
    info.resize(f.headerSize, 0);
    for (uint32_t m : f.masks) Put(info, m, 4);
    for (uint32_t c : f.palette) Put(info, c, 4);
    info.resize(info.size() + f.gap, 0xEE);
    std::vector<uint8_t> file = {'B', 'M'};
    uint32_t offset = uint32_t(14 + info.size());
    Put(file, uint32_t(offset + f.pixels.size()), 4);
    Put(file, 0, 4);
    Put(file, f.offsetOverride >= 0 ? uint32_t(f.offsetOverride) : offset, 4);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), f.pixels.begin(), f.pixels.end());
    return file;
}

// The picture as 0xRRGGBB values, top row first, through the palette for 8 bits.
std::vector<uint32_t> Colours(const Surface& s) {
    std::vector<uint32_t> out;
    for (int y = 0; y < s.height; ++y) {
        const uint8_t* row = RowAt(s, y);
        for (int x = 0; x < s.width; ++x) {
            const uint8_t* p = s.bitsPerPixel == 8 ? &s.palette[row[x] * 4] : row + x * 3;
            out.push_back(uint32_t(p[2]) << 16 | p[1] << 8 | p[0]);
        }
    }
    return out;
}

// Every depth holds this 3×2 picture (top row first).
const std::vector<uint32_t> kPicture = {0xFF0000, 0x00FF00, 0x0000FF,
                                        0xFFFFFF, 0x000000, 0x808080};

BmpFile Indexed(int bits) {
    BmpFile f;
    f.bitsPerPixel = uint16_t(bits);
    f.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080};
    if (bits == 1) f.palette = {0x000000, 0xFFFFFF};
    f.colourCount = uint32_t(f.palette.size());
    return f;
}

struct DepthCase {
    const char* name;
    BmpFile file;
    std::vector<uint32_t> want;
    int keptBits;
};

std::vector<DepthCase> DepthCases() {
    std::vector<DepthCase> cases;
    {   // Bottom row first: white black grey, then red green blue.
        BmpFile f;
        f.pixels = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x80, 0x80, 0, 0, 0,
                    0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0};
        cases.push_back({"24 bits", f, kPicture, 24});
    }
    {
        BmpFile f = Indexed(8);
        f.pixels = {4, 0, 5, 0, 1, 2, 3, 0};
        cases.push_back({"8 bits", f, kPicture, 8});
    }
    {
        BmpFile f = Indexed(4);
        f.pixels = {0x40, 0x50, 0, 0, 0x12, 0x30, 0, 0};
        cases.push_back({"4 bits", f, kPicture, 24});
    }
    {
        BmpFile f = Indexed(1);
        f.pixels = {0b10100000, 0, 0, 0, 0b01000000, 0, 0, 0};
        cases.push_back({"1 bit", f, {0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF}, 24});
    }
    {   // 5-5-5 without masks.
        BmpFile f;
        f.bitsPerPixel = 16;
        f.pixels = {0xFF, 0x7F, 0, 0, 0x10, 0x42, 0, 0, 0, 0x7C, 0xE0, 0x03, 0x1F, 0, 0, 0};
        cases.push_back({"16 bits", f, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x848484}, 24});
    }
    {   // 5-6-5 through bit-field masks.
        BmpFile f;
        f.bitsPerPixel = 16;
        f.compression = 3;
        f.masks = {0xF800, 0x07E0, 0x001F};
        f.pixels = {0xFF, 0xFF, 0, 0, 0x10, 0x84, 0, 0, 0, 0xF8, 0xE0, 0x07, 0x1F, 0, 0, 0};
        cases.push_back({"16 bits 565", f, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x848284}, 24});
    }
    {
        BmpFile f;
        f.bitsPerPixel = 32;
        f.pixels = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0,
                    0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
        cases.push_back({"32 bits", f, kPicture, 24});
    }
    {   // Red in the low byte: only the masks say so.
        BmpFile f;
        f.bitsPerPixel = 32;
        f.compression = 3;
        f.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
        f.pixels = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0,
                    0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0};
        cases.push_back({"32 bits masks", f, kPicture, 24});
    }
    {   // Top-down rows.
        BmpFile f;
        f.height = -2;
        f.pixels = {0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0,
                    0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x80, 0x80, 0, 0, 0};
        cases.push_back({"top-down", f, kPicture, 24});
    }
    {   // The header an image editor writes, and the pixels where the offset says.
        BmpFile f;
        f.headerSize = 124;
        f.gap = 6;
        f.pixels = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x80, 0x80, 0, 0, 0,
                    0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0};
        cases.push_back({"large header and offset", f, kPicture, 24});
    }
    {   // A zero offset field: the pixels follow the colour table.
        BmpFile f = Indexed(8);
        f.offsetOverride = 0;
        f.pixels = {4, 0, 5, 0, 1, 2, 3, 0};
        cases.push_back({"offset field zero", f, kPicture, 8});
    }
    {   // Bottom row: a run of two 4s, then an absolute run of one 5; then a run, a delta.
        BmpFile f = Indexed(8);
        f.compression = 1;
        f.pixels = {2, 4, 0, 3, 5, 0, 0, 0, 0, 0, 1, 1, 0, 2, 1, 0, 1, 3, 0, 1};
        cases.push_back({"RLE8", f, {0xFF0000, 0, 0x0000FF, 0xFFFFFF, 0xFFFFFF, 0x808080}, 8});
    }
    {
        BmpFile f = Indexed(4);
        f.compression = 2;
        f.pixels = {3, 0x45, 0, 0, 0, 3, 0x12, 0x30, 0, 0, 0, 1};
        cases.push_back({"RLE4", f, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080, 0xFFFFFF}, 24});
    }
    return cases;
}

TEST(Bmp, ReadsEveryDepthAndForm) {
    for (const DepthCase& c : DepthCases()) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = Build(c.file);
        Surface s;
        ASSERT_TRUE(DecodeBmp(bytes.data(), bytes.size(), &s));
        EXPECT_EQ(s.width, 3);
        EXPECT_EQ(s.height, 2);
        EXPECT_EQ(s.bitsPerPixel, c.keptBits);
        EXPECT_EQ(s.paletteCount, c.keptBits == 8 ? 256u : 0u);
        EXPECT_EQ(Colours(s), c.want);
    }
}

TEST(Bmp, RoundTripKeepsTheBytes) {
    for (const DepthCase& c : DepthCases()) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = Build(c.file);
        Surface first, second;
        ASSERT_TRUE(DecodeBmp(bytes.data(), bytes.size(), &first));
        std::vector<uint8_t> saved = EncodeBmp(first);
        ASSERT_TRUE(DecodeBmp(saved.data(), saved.size(), &second));
        EXPECT_EQ(second.bitsPerPixel, first.bitsPerPixel);
        EXPECT_EQ(second.pixels, first.pixels);
        EXPECT_EQ(second.palette, first.palette);
        // The headers the reader of the plain format expects.
        uint32_t table = first.bitsPerPixel == 8 ? (first.colourCount ? first.colourCount : 256) * 4 : 0;
        uint32_t offset = LoadLe32(saved.data() + 10);
        EXPECT_EQ(offset, 54 + table);
        EXPECT_EQ(saved.size(), 54 + table + first.pixels.size());
    }
}

TEST(Bmp, BrokenFilesGiveNoPicture) {
    BmpFile huge;
    huge.width = 100000;
    huge.height = 100000;
    BmpFile badDepth;
    badDepth.bitsPerPixel = 7;
    BmpFile jpegInside;
    jpegInside.compression = 4;
    BmpFile rleWithoutEnd = Indexed(8);
    rleWithoutEnd.compression = 1;
    rleWithoutEnd.pixels = {2, 4};
    BmpFile tooManyColours = Indexed(8);
    tooManyColours.colourCount = 1u << 30;
    const std::pair<const char*, BmpFile> cases[] = {
        {"huge", huge}, {"bad depth", badDepth}, {"embedded JPEG", jpegInside},
        {"RLE ends early", rleWithoutEnd}, {"colour count", tooManyColours}};
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = Build(file);
        Surface s;
        EXPECT_FALSE(DecodeBmp(bytes.data(), bytes.size(), &s));
        EXPECT_FALSE(HasPicture(s));
    }
}

// Every prefix of every good file: a cut file is either refused or read within its bytes
// (the sanitizer build sees any read past the end).
TEST(Bmp, EveryTruncationIsSafe) {
    for (const DepthCase& c : DepthCases()) {
        std::vector<uint8_t> bytes = Build(c.file);
        for (size_t n = 0; n < bytes.size(); ++n) {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
            Surface s;
            if (DecodeBmp(cut.data(), cut.size(), &s)) {
                EXPECT_EQ(s.pixels.size(), size_t(Stride(s)) * 2) << c.name << " cut at " << n;
            }
        }
    }
}

// Unpadded last rows are accepted, a shorter one is not.
TEST(Bmp, LastRowPadding) {
    BmpFile f;
    f.pixels.assign(12 + 9, 0x40);
    std::vector<uint8_t> bytes = Build(f);
    Surface s;
    EXPECT_TRUE(DecodeBmp(bytes.data(), bytes.size(), &s));
    EXPECT_FALSE(DecodeBmp(bytes.data(), bytes.size() - 1, &s));
}

}  // namespace
