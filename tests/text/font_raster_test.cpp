// The platform rasteriser with the IPA fonts of the set-up.
#include "platform/font_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/text_conv.h"

namespace {

struct Canvas {
    std::vector<uint8_t> pixels;
    CoverageBuffer buffer;
    Canvas(int w, int h) : pixels(size_t(w) * size_t(h), 0) { buffer = {pixels.data(), w, h, w}; }
    int At(int x, int y) const { return pixels[size_t(y) * size_t(buffer.stride) + size_t(x)]; }
    // Inked bounding box: left, top, right, bottom (inclusive); all -1 when blank.
    std::vector<int> Box() const {
        int l = -1, t = -1, r = -1, b = -1;
        for (int y = 0; y < buffer.height; ++y)
            for (int x = 0; x < buffer.width; ++x)
                if (At(x, y) > 0) {
                    if (l < 0 || x < l) l = x;
                    if (t < 0) t = y;
                    r = std::max(r, x);
                    b = y;
                }
        return {l, t, r, b};
    }
};

FontSpec Gothic(int height, int width) {
    FontSpec f;
    f.face = Utf8ToCp932("ＭＳ ゴシック");
    f.height = height;
    f.width = width;
    return f;
}

}  // namespace

TEST(FontRaster, DesktopFaceNamesFindTheIpaFonts) {
    struct Case { const char* face; const char* family; };
    const Case cases[] = {
        {"ＭＳ ゴシック", "IPAGothic"}, {"ＭＳ 明朝", "IPAMincho"},
        {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ Ｐ明朝", "IPAPMincho"},
        {"@ＭＳ ゴシック", "IPAGothic"}, {"IPAMincho", "IPAMincho"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchedFontFamily(Utf8ToCp932(c.face)), c.family) << c.face;
    // An unknown face still gives a Japanese face.
    EXPECT_FALSE(MatchedFontFile(Utf8ToCp932("存在しない書体")).empty());
}

TEST(FontRaster, FullWidthGlyphFillsItsCellAndHalfWidthHalfOfIt) {
    Canvas canvas(200, 100);
    DrawFontText(Gothic(78, 39), Utf8ToCp932("■"), canvas.buffer, 10, 5);
    std::vector<int> box = canvas.Box();
    ASSERT_GE(box[0], 10);
    EXPECT_LE(box[2], 10 + 78);
    EXPECT_GT(box[2] - box[0], 50);   // a full-width square
    EXPECT_GE(box[1], 5);
    EXPECT_LE(box[3], 5 + 78);
    EXPECT_EQ(canvas.At(10 + 39, 5 + 39), 255);

    // The average width scales the glyph horizontally: half as wide a font, half the square.
    Canvas narrow(200, 100);
    DrawFontText(Gothic(78, 20), Utf8ToCp932("■"), narrow.buffer, 10, 5);
    std::vector<int> nbox = narrow.Box();
    EXPECT_NEAR(nbox[2] - nbox[0], (box[2] - box[0]) * 20 / 39, 3);
    EXPECT_EQ(nbox[3] - nbox[1], box[3] - box[1]);

    // Fixed pitch: "AB" takes one full cell, the second letter starting half a cell on.
    Canvas latin(200, 100);
    DrawFontText(Gothic(78, 39), "AB", latin.buffer, 0, 0);
    std::vector<int> lbox = latin.Box();
    EXPECT_LT(lbox[2], 78);
    EXPECT_GT(lbox[2], 39);
}

TEST(FontRaster, VerticalTextRunsDownTheColumnLeftOfX) {
    Canvas canvas(100, 200);
    FontSpec f = Gothic(60, 30);
    f.face = "@" + f.face;
    f.escapement = -900;
    DrawFontText(f, Utf8ToCp932("■■"), canvas.buffer, 80, 0);
    std::vector<int> box = canvas.Box();
    EXPECT_GE(box[0], 80 - 60);
    EXPECT_LT(box[2], 80);
    EXPECT_GT(box[3], 60);   // two cells down
    // A long vowel mark lies on its side: taller than wide.
    Canvas mark(100, 100);
    DrawFontText(f, Utf8ToCp932("ー"), mark.buffer, 80, 0);
    std::vector<int> mbox = mark.Box();
    EXPECT_GT(mbox[3] - mbox[1], 3 * (mbox[2] - mbox[0]));
}

TEST(FontRaster, PlainGlyphsHaveNoGreyEdgeAndClipping) {
    Canvas canvas(30, 30);
    FontSpec f = Gothic(26, 13);
    f.smooth = false;
    DrawFontText(f, Utf8ToCp932("あ漢"), canvas.buffer, -5, 10);   // partly outside
    bool any = false;
    for (uint8_t p : canvas.pixels) {
        EXPECT_TRUE(p == 0 || p == 255);
        any = any || p == 255;
    }
    EXPECT_TRUE(any);
}

TEST(FontRaster, FamiliesForTheMenuAreFixedPitch) {
    std::vector<std::string> families = FixedPitchJapaneseFamilies();
    std::vector<std::string> utf8;
    for (const std::string& f : families) utf8.push_back(Cp932ToUtf8(f));
    EXPECT_NE(std::find(utf8.begin(), utf8.end(), "IPAゴシック"), utf8.end());
    EXPECT_EQ(std::find(utf8.begin(), utf8.end(), "IPA Pゴシック"), utf8.end());
}
