// The picture decoder against hand-made streams, the encoder against the decoder, and
// the BMP file a picture entry stands for.
#include "archive/picture_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "archive/encoders.h"
#include "archive_support.h"

namespace {

// Row y counted from the top.
uint8_t* RowAt(DecodedPicture& p, int y) { return p.pixels.data() + DecodedStride(p.width) * size_t(p.height - 1 - y); }

DecodedPicture MakePicture(int w, int h, uint32_t seed, bool smooth) {
    DecodedPicture s;
    s.width = w;
    s.height = h;
    s.pixels.assign(DecodedStride(w) * size_t(h), 0);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                RowAt(s, y)[x * 3 + c] = smooth ? uint8_t(x * 3 + y * 2 + c * 40 + int(rng() % 3)) : uint8_t(rng());
    return s;
}

TEST(PictureDecoder, OneByOneHoldsThreeBytes) {
    const uint8_t stream[] = {0, 1, 0, 1, 0x10, 0x20, 0x30};
    DecodedPicture s;
    ASSERT_TRUE(DecodePicture(stream, sizeof stream, &s));
    EXPECT_EQ(s.width, 1);
    EXPECT_EQ(s.height, 1);
    ASSERT_EQ(s.pixels.size(), 4u);   // one pixel, padded to four bytes
    EXPECT_EQ(s.pixels[0], 0x10);     // blue
    EXPECT_EQ(s.pixels[1], 0x20);
    EXPECT_EQ(s.pixels[2], 0x30);     // red
    EXPECT_FALSE(DecodePicture(stream, sizeof stream - 1, &s));
}

TEST(PictureDecoder, WidthsAndTheZigZag) {
    // 3 x 2: the order is (0,0) (1,0) (2,0) then (2,1) (1,1) (0,1).
    Bits b;
    b.Put(3, 16).Put(2, 16);
    // Blue: 100, then width 3 (n=1): +2 (code 3), -2 (code 4), 0 (code 0), +4 (code 7).
    //       then width 2 (n=7, b=1): -1 (code 2) and three unstored pixels.
    b.Put(100, 8).Put(1, 3).Put(3, 3).Put(4, 3).Put(0, 3).Put(7, 3);
    b.Put(7, 3).Put(1, 1).Put(2, 2).Put(0, 2).Put(0, 2).Put(0, 2);
    // Green: 255, width 1 (n=7, b=0): +1 wraps to 0, then 0, +1, 0; then width 0.
    b.Put(255, 8).Put(7, 3).Put(0, 1).Put(1, 1).Put(0, 1).Put(1, 1).Put(0, 1).Put(0, 3);
    // Red: 7, raw values (n=6): 1 2 3 4, then 5 and three unstored.
    b.Put(7, 8).Put(6, 3).Put(1, 8).Put(2, 8).Put(3, 8).Put(4, 8).Put(6, 3).Put(5, 8).Put(0, 8).Put(0, 8).Put(0, 8);
    DecodedPicture s;
    ASSERT_TRUE(DecodePicture(b.bytes.data(), b.bytes.size(), &s));
    struct Pixel {
        int x, y, blue, green, red;
    } want[] = {{0, 0, 100, 255, 7}, {1, 0, 102, 0, 1}, {2, 0, 100, 0, 2},
                {2, 1, 100, 1, 3},   {1, 1, 104, 1, 4}, {0, 1, 103, 1, 5}};
    for (const Pixel& p : want) {
        const uint8_t* px = RowAt(s, p.y) + p.x * 3;
        EXPECT_EQ(px[0], p.blue) << p.x << "," << p.y;
        EXPECT_EQ(px[1], p.green) << p.x << "," << p.y;
        EXPECT_EQ(px[2], p.red) << p.x << "," << p.y;
    }
}

TEST(PictureDecoder, RefusesSizesTheStreamCannotHold) {
    DecodedPicture s;
    const uint8_t zeroWide[] = {0, 0, 0, 1, 1, 2, 3};
    EXPECT_FALSE(DecodePicture(zeroWide, sizeof zeroWide, &s));
    std::vector<uint8_t> huge = Bits().Put(8000, 16).Put(8000, 16).Put(0, 64).bytes;
    EXPECT_FALSE(DecodePicture(huge.data(), huge.size(), &s));
    EXPECT_TRUE(s.pixels.empty());
}

TEST(PictureCodec, RoundTripsOddSizesAndContents) {
    struct Case {
        int w, h;
        bool smooth;
    } cases[] = {{1, 1, false}, {1, 7, true}, {7, 1, false}, {2, 2, true}, {3, 5, false}, {33, 17, true},
                 {64, 48, false}, {101, 3, true}, {5, 101, false}};
    for (const Case& c : cases) {
        DecodedPicture in = MakePicture(c.w, c.h, uint32_t(c.w * 1000 + c.h), c.smooth);
        std::vector<uint8_t> stream;
        ASSERT_TRUE(EncodePicture(in, &stream));
        DecodedPicture out;
        ASSERT_TRUE(DecodePicture(stream.data(), stream.size(), &out)) << c.w << "x" << c.h;
        EXPECT_EQ(out.width, c.w);
        EXPECT_EQ(out.height, c.h);
        EXPECT_EQ(out.pixels, in.pixels) << c.w << "x" << c.h;
        // A cut stream is refused, unless only the bits of unstored pixels were cut.
        for (size_t cut = 0; cut < stream.size(); cut += 1 + stream.size() / 16) {
            DecodedPicture partial;
            if (DecodePicture(stream.data(), cut, &partial)) {
                EXPECT_EQ(partial.pixels, in.pixels) << cut;
            }
        }
    }
    DecodedPicture flat = MakePicture(40, 40, 1, true);
    for (uint8_t& b : flat.pixels) b = 9;
    std::vector<uint8_t> stream;
    ASSERT_TRUE(EncodePicture(flat, &stream));
    EXPECT_LT(stream.size(), 40u * 40 * 3 / 8) << "a flat picture packs to width-0 groups";
}

TEST(PictureEntryBmp, PictureAsBmpAndBack) {
    DecodedPicture in = MakePicture(5, 3, 3, false);
    std::vector<uint8_t> file;
    EncodeBmp24(in, &file);
    EXPECT_EQ(file.size(), 54u + 16 * 3);
    DecodedPicture back;
    ASSERT_TRUE(ParseBmp24(file, &back));
    EXPECT_EQ(back.pixels, in.pixels);
    file[28] = 8;   // 8 bits per pixel: not ours to compress
    EXPECT_FALSE(ParseBmp24(file, &back));
}

}  // namespace
