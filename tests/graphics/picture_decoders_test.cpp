// The platform's JPEG, GIF and PNG decoders on good files and on broken ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/bmp.h"
#include "platform/files.h"
#include "platform/gif_decoder.h"
#include "platform/jpeg_decoder.h"
#include "platform/png_decoder.h"
#include "platform/png_file.h"
#include "support/scenario.h"

namespace {

constexpr PictureLimits kLimits{16384, int64_t(1) << 26};

using Decoder = bool (*)(const uint8_t*, size_t, const PictureLimits&, DecodedPicture*);

struct Fixtures {
    GameDir dir;
    std::vector<uint8_t> jpeg, gif, png;
    bool made = false;
    Fixtures() {
        // A 9×5 picture: odd width for the row padding, a colour per row band.
        Surface s;
        MakeSurface(&s, 9, 5, 24);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) {
                uint8_t* p = RowAt(s, y) + x * 3;
                p[0] = y < 2 ? 0 : 255;
                p[1] = 0;
                p[2] = y < 2 ? 255 : 0;
            }
        std::vector<uint8_t> bmp = EncodeBmp(s);
        dir.WriteBytes("src.bmp", std::string(bmp.begin(), bmp.end()));
        FrameView frame{s.width, s.height, Stride(s), s.pixels.data()};
        WritePng24(dir.File("p.png"), frame);
        ReadWholeFile(dir.File("p.png"), &png);
        bool ok = true;
        for (const char* name : {"p.jpg", "p.gif"})
            ok &= RunProgram({"/usr/bin/env", "convert", dir.File("src.bmp"), dir.File(name)}).status == 0;
        made = ok && ReadWholeFile(dir.File("p.jpg"), &jpeg) && ReadWholeFile(dir.File("p.gif"), &gif);
    }
};
Fixtures& Files() {
    static Fixtures f;
    return f;
}

struct Kind {
    const char* name;
    Decoder decode;
    std::vector<uint8_t>* bytes;
};
std::vector<Kind> Kinds() {
    Fixtures& f = Files();
    return {{"jpeg", DecodeJpeg, &f.jpeg}, {"gif", DecodeGif, &f.gif}, {"png", DecodePng, &f.png}};
}

TEST(PictureDecoders, GoodFilesComeBottomUpInBgr) {
    if (!Files().made) GTEST_SKIP() << "ImageMagick is not installed";
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.name);
        DecodedPicture p;
        ASSERT_TRUE(k.decode(k.bytes->data(), k.bytes->size(), kLimits, &p));
        EXPECT_EQ(p.width, 9);
        EXPECT_EQ(p.height, 5);
        ASSERT_EQ(p.pixels.size(), 28u * 5);
        const uint8_t* top = p.pixels.data() + 28 * 4;   // the last stored row
        const uint8_t* bottom = p.pixels.data();
        EXPECT_GT(top[2], 200);
        EXPECT_LT(top[0], 60);
        EXPECT_GT(bottom[0], 200);
        EXPECT_LT(bottom[2], 60);
    }
}

// Cut files, flipped bytes and an absurd size: refused or read within bounds (the
// sanitizer build sees any stray read), never a crash.
TEST(PictureDecoders, BrokenFilesAreSafe) {
    if (!Files().made) GTEST_SKIP() << "ImageMagick is not installed";
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.name);
        const std::vector<uint8_t>& good = *k.bytes;
        for (size_t n = 0; n < good.size(); n += 1 + n / 16) {
            std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
            DecodedPicture p;
            if (k.decode(cut.data(), cut.size(), kLimits, &p)) {
                EXPECT_EQ(p.pixels.size(), DecodedStride(p.width) * size_t(p.height));
            }
        }
        for (size_t i = 0; i < good.size(); ++i) {
            std::vector<uint8_t> bad = good;
            bad[i] ^= 0xA5;
            DecodedPicture p;
            if (k.decode(bad.data(), bad.size(), kLimits, &p)) {
                EXPECT_EQ(p.pixels.size(), DecodedStride(p.width) * size_t(p.height));
            }
        }
        DecodedPicture p;
        EXPECT_FALSE(k.decode(good.data(), good.size(), PictureLimits{4, 16}, &p));
        EXPECT_TRUE(p.pixels.empty());
        // Cut in the middle of the pixel data: refused, not shown half decoded.
        EXPECT_FALSE(k.decode(good.data(), good.size() * 2 / 3, kLimits, &p));
    }
    // A JPEG cut inside its coded data: libjpeg would fill the rest with grey.
    {
        const std::vector<uint8_t>& jpeg = Files().jpeg;
        DecodedPicture p;
        EXPECT_FALSE(DecodeJpeg(jpeg.data(), jpeg.size() - 6, kLimits, &p));
    }
}

}  // namespace
