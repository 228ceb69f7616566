// The little-endian writer and reader: the bytes each field makes, and a reader that
// fails at the first field the buffer is too short for.
#include "engine/byte_io.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// One value for each pair of writer and reader calls. Text ends with a NUL in the buffer; Raw has
// neither terminator nor length, so the reader must know its size.
enum class Kind { U8, U16, I16, U32, I32, Text, Raw };

// One row of the table below. The number is 64 bits wide so that both 0xDEADBEEF and INT32_MIN fit
// without changing sign.
struct Field {
    Kind kind;
    int64_t number;
    std::string text;                // Text and Raw
    std::vector<uint8_t> bytes;      // what the writer makes of it
};

// The tests write these back to back, 30 bytes in all. The limits and negative values show the
// sign handling, and the empty Text shows that it still costs one byte.
const Field kFields[] = {
    {Kind::U8, 0xAB, "", {0xAB}},
    {Kind::U16, 0x1234, "", {0x34, 0x12}},
    {Kind::I16, -2, "", {0xFE, 0xFF}},
    {Kind::I16, INT16_MIN, "", {0x00, 0x80}},
    {Kind::U32, 0xDEADBEEF, "", {0xEF, 0xBE, 0xAD, 0xDE}},
    {Kind::I32, -1, "", {0xFF, 0xFF, 0xFF, 0xFF}},
    {Kind::I32, INT32_MIN, "", {0x00, 0x00, 0x00, 0x80}},
    {Kind::I32, 4095, "", {0xFF, 0x0F, 0x00, 0x00}},
    {Kind::Text, 0, "ab", {'a', 'b', 0}},
    {Kind::Text, 0, "", {0}},
    {Kind::Raw, 0, "xyz", {'x', 'y', 'z'}},
};

// The casts bring the 64-bit table value to the width of the field.
void Write(ByteWriter& w, const Field& f) {
    switch (f.kind) {
    case Kind::U8: w.U8(uint8_t(f.number)); break;
    case Kind::U16: w.U16(uint16_t(f.number)); break;
    case Kind::I16: w.I16(int16_t(f.number)); break;
    case Kind::U32: w.U32(uint32_t(f.number)); break;
    case Kind::I32: w.I32(int32_t(f.number)); break;
    case Kind::Text: w.String(f.text); break;
    case Kind::Raw: w.Bytes(f.text.data(), f.text.size()); break;
    }
}

// Reads the field; *number and *text are what came back (0 and empty on a failure).
bool Read(ByteReader& r, const Field& f, int64_t* number, std::string* text) {
    bool ok = false;
    *number = 0;
    text->clear();
    switch (f.kind) {
    // v has no starting value and is copied out even on a failure, so this relies on the reader
    // storing 0 when it fails. The truncation test checks that.
    case Kind::U8: { uint8_t v; ok = r.U8(&v); *number = v; break; }
    case Kind::U16: { uint16_t v; ok = r.U16(&v); *number = v; break; }
    case Kind::I16: { int16_t v; ok = r.I16(&v); *number = v; break; }
    case Kind::U32: { uint32_t v; ok = r.U32(&v); *number = v; break; }
    case Kind::I32: { int32_t v; ok = r.I32(&v); *number = v; break; }
    case Kind::Text: ok = r.String(text); break;
    case Kind::Raw: {
        // The size comes from the expected field, because nothing in the buffer tells it.
        std::string v(f.text.size(), '\0');
        ok = r.Bytes(v.data(), v.size());
        if (ok) *text = v;
        break;
    }
    }
    return ok;
}

TEST(ByteIo, EachFieldsBytesAndTheRoundTrip) {
    ByteWriter all;
    std::vector<uint8_t> want;
    for (const Field& f : kFields) {
        ByteWriter one;
        Write(one, f);
        EXPECT_EQ(one.bytes, f.bytes) << int(f.kind) << " " << f.number << " " << f.text;
        Write(all, f);
        want.insert(want.end(), f.bytes.begin(), f.bytes.end());
    }
    // The joined buffer equals the single results in order, so no padding or alignment is put
    // between fields.
    ASSERT_EQ(all.bytes, want);

    ByteReader r{all.bytes};
    for (const Field& f : kFields) {
        int64_t number;
        std::string text;
        ASSERT_TRUE(Read(r, f, &number, &text)) << int(f.kind) << " " << f.number;
        // Compared at 64 bits, so a lost sign would show: -2 read as unsigned would be 65534.
        EXPECT_EQ(number, f.number);
        EXPECT_EQ(text, f.text);
    }
    EXPECT_TRUE(r.AtEnd());
    EXPECT_FALSE(r.failed);
}

// Cut anywhere, the fields wholly before the cut read back, the one across it and every
// one after fail with nothing read; the position never passes the end.
TEST(ByteIo, ATruncatedBufferFailsFromTheFieldItCuts) {
    ByteWriter all;
    for (const Field& f : kFields) Write(all, f);
    // Runs over cuts of 0 to 29 bytes; the full length is left out because nothing fails there.
    for (size_t cut = 0; cut < all.bytes.size(); ++cut) {
        std::vector<uint8_t> part(all.bytes.begin(), all.bytes.begin() + std::ptrdiff_t(cut));
        ByteReader r{part};
        size_t end = 0;
        bool failedYet = false;
        for (const Field& f : kFields) {
            end += f.bytes.size();
            int64_t number;
            std::string text;
            bool ok = Read(r, f, &number, &text);
            // With a cut at 4, the fields ending at 1 and 3 fit, the next one ends at 5 and fails,
            // and so must all that follow.
            bool fits = !failedYet && end <= cut;
            EXPECT_EQ(ok, fits) << "cut " << cut << " kind " << int(f.kind);
            // A Text field is left out because a string cut before its NUL may hand back the bytes
            // it did find.
            if (!ok && f.kind != Kind::Text) {
                EXPECT_EQ(number, 0) << "cut " << cut;
                EXPECT_EQ(text, "") << "cut " << cut;
            }
            failedYet = failedYet || !ok;
            EXPECT_LE(r.pos, part.size());
        }
        EXPECT_TRUE(r.failed) << "cut " << cut;
    }
}

TEST(ByteIo, AStringWithoutItsNulKeepsTheBytesToTheEnd) {
    const std::vector<uint8_t> bytes = {'h', 'i'};
    ByteReader r{bytes};
    std::string s;
    EXPECT_FALSE(r.String(&s));
    EXPECT_EQ(s, "hi");
    // The failed read has used up the buffer, so the failure below cannot be blamed on leftover
    // bytes.
    EXPECT_TRUE(r.AtEnd());
    uint8_t b;
    EXPECT_FALSE(r.U8(&b));   // and the failure stays
}

TEST(ByteIo, SkipAndFixedOffsets) {
    uint8_t buffer[6] = {};
    StoreLe16(buffer, 0xBEEF);
    StoreLe32(buffer + 2, 0x01020304);
    EXPECT_EQ(LoadLe16(buffer), 0xBEEF);
    EXPECT_EQ(LoadLe32(buffer + 2), 0x01020304u);
    // The lowest byte of 0x01020304 comes first.
    EXPECT_EQ(buffer[2], 0x04);

    ByteReader r{std::span<const uint8_t>(buffer, 6)};
    uint32_t v;
    EXPECT_TRUE(r.Skip(2));
    EXPECT_TRUE(r.U32(&v));
    EXPECT_EQ(v, 0x01020304u);
    // The 2 skipped and 4 read bytes use up all 6. A Skip that fails leaves the position where it
    // was.
    EXPECT_FALSE(r.Skip(1));
    EXPECT_EQ(r.pos, 6u);
}

}  // namespace
