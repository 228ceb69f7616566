// The LZSS decoder against hand-made streams, and the encoder against the decoder.
#include "archive/lzss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "archive/encoders.h"
#include "archive_support.h"

namespace {

std::string Lzss(const std::vector<uint8_t>& stream, size_t maxOutput) {
    std::vector<uint8_t> out;
    DecodeLzss(stream.data(), stream.size(), maxOutput, &out);
    return std::string(out.begin(), out.end());
}

TEST(LzssDecoder, RingStartsWithSpacesAndMatchesReadTheirOwnOutput) {
    // A match at position 0 of length 3+2 before anything was written: five spaces.
    EXPECT_EQ(Lzss(Bits().Put(0, 1).Put(0, 8).Put(3, 4).bytes, 100), "     ");
    // 'a', then a copy of 17 from the byte just written (ring position 239): a run.
    EXPECT_EQ(Lzss(Bits().Put(1, 1).Put('a', 8).Put(0, 1).Put(239, 8).Put(15, 4).bytes, 100),
              std::string(18, 'a'));
    // "ab" then position 239 length 4: "ab" repeated through the bytes the copy writes.
    EXPECT_EQ(Lzss(Bits().Put(1, 1).Put('a', 8).Put(1, 1).Put('b', 8).Put(0, 1).Put(239, 8).Put(2, 4).bytes, 100),
              "ababab");
}

TEST(LzssDecoder, EndsWhereTheInputOrTheOutputEnds) {
    std::vector<uint8_t> stream = Bits().Put(1, 1).Put('x', 8).Put(0, 1).Put(0, 8).Put(15, 4).bytes;
    EXPECT_EQ(Lzss(stream, 100), "x" + std::string(17, ' '));
    EXPECT_EQ(Lzss(stream, 4), "x   ");
    EXPECT_EQ(Lzss(stream, 0), "");
    // The padding bits of the last byte never make a token.
    EXPECT_EQ(Lzss(Bits().Put(1, 1).Put('x', 8).Put(0, 7).bytes, 100), "x");
    // A match cut off by the end of the input is dropped whole.
    EXPECT_EQ(Lzss({Bits().Put(1, 1).Put('x', 8).Put(0, 1).Put(0, 6).bytes}, 100), "x");
    EXPECT_EQ(Lzss({}, 100), "");
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(LzssCodec, RoundTrips) {
    std::mt19937 rng(7);
    auto random = [&](size_t n, int range) {
        std::vector<uint8_t> v(n);
        for (uint8_t& b : v) b = uint8_t(rng() % unsigned(range));
        return v;
    };
    std::vector<uint8_t> periodic(5000);
    for (size_t i = 0; i < periodic.size(); ++i) periodic[i] = uint8_t(i % 256);   // distance 256
    std::string text;
    for (int i = 0; i < 400; ++i) text += "The ring holds the last bytes; line " + std::to_string(i % 37) + "\r\n";
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    } cases[] = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"two bytes", Bytes("  ")},
        {"run", std::vector<uint8_t>(10000, 0)},
        {"spaces", std::vector<uint8_t>(300, ' ')},
        {"random", random(100000, 256)},
        {"few symbols", random(50000, 3)},
        {"period 256", periodic},
        {"text", Bytes(text)},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> packed = EncodeLzss(c.data.data(), c.data.size());
        std::vector<uint8_t> out;
        DecodeLzss(packed.data(), packed.size(), c.data.size() + 64, &out);
        EXPECT_EQ(out, c.data) << c.name;
    }
    std::vector<uint8_t> runPacked = EncodeLzss(cases[3].data.data(), cases[3].data.size());
    EXPECT_LT(runPacked.size(), 1200u) << "a run should pack to matches of 17";
}

TEST(LzssCodec, AnyCutOfAStreamDecodesToAPrefix) {
    std::vector<uint8_t> data = Bytes("abcabcabcabd, then something else entirely, abcabcabc");
    std::vector<uint8_t> packed = EncodeLzss(data.data(), data.size());
    for (size_t cut = 0; cut <= packed.size(); ++cut) {
        std::vector<uint8_t> out;
        DecodeLzss(packed.data(), cut, data.size(), &out);
        ASSERT_LE(out.size(), data.size());
        EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin())) << cut;
    }
}

}  // namespace
