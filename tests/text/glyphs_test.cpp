// The glyph pipeline against its formulas: the 3 × 3 filter, the blend through T, the
// two shadow forms, bold, the glyph modes, ruby, text and string pictures.
#include "text/glyphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/engine_state.h"
#include "graphics/composition.h"
#include "platform/text_conv.h"
#include "support/text_screen.h"
#include "text/draw_string.h"
#include "text/ruby.h"
#include "text/string_pictures.h"
#include "text/text_window.h"

namespace {

// The screen of one grey, the window and the layer as after the reset.
struct GlyphFixture : testing::Test {
    Surface& display = DisplaySurface();
    void SetUp() override {
        ResetTextScreen(100);
        glyphCacheOn = false;
    }
    void TearDown() override {
        glyphCacheOn = true;
        ClearGlyphCache();
    }
    static void Fill(Surface& s, uint8_t v) {
        MakeSurface(&s, 640, 480, 24);
        std::fill(s.pixels.begin(), s.pixels.end(), v);
    }
    void FillDisplay(uint8_t v) { std::fill(display.pixels.begin(), display.pixels.end(), v); }
    const uint8_t* Px(int x, int y) const { return RowAt(display, y) + x * 3; }
};

std::vector<uint8_t> Coverage(const std::string& utf8, int w, int h, bool bold = false) {
    GlyphFont f;
    f.face = textWindow.pageFontName;
    f.width = w;
    f.height = h;
    f.bold = bold;
    std::vector<uint8_t> cov(size_t(w) * size_t(h));
    SmoothGlyph(glyphScratch, f, Utf8ToCp932(utf8), cov.data());
    return cov;
}

}  // namespace

TEST(GlyphFilter, WeightsOneTwoOneOverSixteenRoundedDown) {
    // A 6 × 3 scratch: output pixel 0 from columns 0..2, pixel 1 from columns 3..5.
    struct Case { std::vector<uint8_t> block; uint8_t want; };
    const Case cases[] = {
        {{255, 255, 255, 255, 255, 255, 255, 255, 255}, 255},   // full coverage stays full
        {{0, 0, 0, 0, 255, 0, 0, 0, 0}, 63},                     // centre: 4 · 255 / 16
        {{255, 0, 0, 0, 0, 0, 0, 0, 0}, 15},                     // a corner: 255 / 16
        {{0, 255, 0, 0, 0, 0, 0, 0, 0}, 31},                     // an edge: 2 · 255 / 16
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {{10, 20, 30, 40, 50, 60, 70, 80, 90}, 50},              // (10+40+30+80+200+120+70+160+90)/16
    };
    for (const Case& c : cases) {
        GlyphScratch s;
        s.width = 6;
        s.height = 3;
        s.pixels.assign(18, 0);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) s.pixels[size_t(j * 6 + 3 + i)] = c.block[size_t(j * 3 + i)];
        uint8_t out[2] = {99, 99};
        FilterScratch(s, 2, 1, out);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], c.want);
    }
}

TEST_F(GlyphFixture, BlendKeepsZeroCoverageAndGivesTheColourAtFull) {
    const uint8_t cov[3] = {0, 255, 128};
    BlendCoverage(display, nullptr, 10, 10, cov, 3, 1, 0x20C0F0);
    const uint8_t* p = Px(10, 10);
    EXPECT_EQ(p[0], 100);
    EXPECT_EQ(p[2], 100);
    p = Px(11, 10);
    EXPECT_EQ(p[0], 0xF0);   // blue
    EXPECT_EQ(p[1], 0xC0);
    EXPECT_EQ(p[2], 0x20);   // red
    p = Px(12, 10);
    EXPECT_EQ(p[0], T(100, 127) + T(0xF0, 128));
    EXPECT_EQ(p[2], T(100, 127) + T(0x20, 128));
    // Clipped at the edges of the target and of the clip.
    ClipRect clip{0, 0, 10, 479};
    BlendCoverage(display, &clip, 10, 20, cov + 1, 2, 1, 0);
    EXPECT_EQ(Px(10, 20)[0], 0);
    EXPECT_EQ(Px(11, 20)[0], 100);
    BlendCoverage(display, nullptr, 638, 479, cov + 1, 2, 1, 0);   // no write past the edge
    EXPECT_EQ(Px(639, 479)[0], T(100, 127));
}

TEST_F(GlyphFixture, SmoothGlyphIsTheSameFromTheCache) {
    std::vector<uint8_t> fresh = Coverage("漢", 26, 26);
    glyphCacheOn = true;
    std::vector<uint8_t> first = Coverage("漢", 26, 26);
    std::vector<uint8_t> cached = Coverage("漢", 26, 26);
    EXPECT_EQ(fresh, first);
    EXPECT_EQ(fresh, cached);
    EXPECT_NE(fresh, Coverage("漢", 26, 26, true));   // bold is part of the key
    EXPECT_GT(*std::max_element(fresh.begin(), fresh.end()), 200);
}

TEST_F(GlyphFixture, BoldIsOneScratchPixelWider) {
    auto rightmost = [](const GlyphScratch& s, int w, int h) {
        int r = -1;
        for (int y = 0; y < 3 * h; ++y)
            for (int x = 0; x < 3 * w; ++x)
                if (s.pixels[size_t(y) * size_t(s.width) + size_t(x)]) r = std::max(r, x);
        return r;
    };
    Coverage("■", 20, 20);
    int plain = rightmost(glyphScratch, 20, 20);
    Coverage("■", 20, 20, true);
    int bold = rightmost(glyphScratch, 20, 20);
    EXPECT_EQ(bold, plain + 1);
    // The scratch grows to exactly 3w × 3h when a glyph does not fit.
    Coverage("■", 60, 50);
    EXPECT_EQ(glyphScratch.width, 180);
    EXPECT_EQ(glyphScratch.height, 150);
}

TEST_F(GlyphFixture, DisplayGlyphWithTheOnePixelShadow) {
    textWindow.bold = 0;
    textWindow.textRed = 255, textWindow.textGreen = 0, textWindow.textBlue = 0;
    std::vector<uint8_t> cov = Coverage("■", 26, 26);
    DrawTextGlyph(Utf8ToCp932("■"), 100, 50);
    // Reference: row by row, each pixel blended, then its right neighbour darkened.
    Surface want;
    Fill(want, 100);
    for (int j = 0; j < 26; ++j)
        for (int i = 0; i < 26; ++i) {
            uint8_t a = cov[size_t(j * 26 + i)];
            uint8_t* p = RowAt(want, 50 + j) + (100 + i) * 3;
            const uint8_t c[3] = {0, 0, 255};
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::min(255, T(p[k], 255 - a) + T(c[k], a)));
            for (int k = 0; k < 3; ++k) p[3 + k] = T(p[3 + k], 255 - a);
        }
    EXPECT_EQ(display.pixels, want.pixels);
    // Inside the square: exactly the colour; the column after it: the shadow only.
    EXPECT_EQ(Px(113, 63)[2], 255);
    EXPECT_EQ(Px(113, 63)[0], 0);
    // The layer holds T(c, a) and a for the whole cell.
    EXPECT_EQ(MaskRowAt(63)[113], cov[size_t(13 * 26 + 13)]);
    EXPECT_EQ(RowAt(textLayer.surface, 63)[113 * 3 + 2], T(255, cov[size_t(13 * 26 + 13)]));
}

TEST_F(GlyphFixture, DisplayGlyphWithAShadowOffset) {
    textWindow.bold = 0;
    textWindow.shadowOffsetSet = 1;
    textWindow.shadowDx = 3;
    textWindow.shadowDy = 2;
    std::vector<uint8_t> cov = Coverage("■", 26, 26);
    DrawTextGlyph(Utf8ToCp932("■"), 100, 50);
    Surface want;
    Fill(want, 100);
    for (int j = 0; j < 26; ++j)
        for (int i = 0; i < 26; ++i) {
            uint8_t a = cov[size_t(j * 26 + i)];
            uint8_t* p = RowAt(want, 52 + j) + (103 + i) * 3;
            for (int k = 0; k < 3; ++k) p[k] = T(p[k], 255 - a);
        }
    for (int j = 0; j < 26; ++j)
        for (int i = 0; i < 26; ++i) {
            uint8_t a = cov[size_t(j * 26 + i)];
            uint8_t* p = RowAt(want, 50 + j) + (100 + i) * 3;
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::min(255, T(p[k], 255 - a) + T(255, a)));
        }
    EXPECT_EQ(display.pixels, want.pixels);
    // A glyph at the screen's edge: the shadow beyond it is not drawn, nothing breaks.
    DrawTextGlyph(Utf8ToCp932("■"), 630, 470);
}

TEST_F(GlyphFixture, PlainAndOutlinedStrings) {
    textWindow.windowRight = 639;
    textWindow.windowBottom = 479;
    auto draw = [&](int mode) {
        FillDisplay(100);
        textWindow.glyphMode = mode;
        int32_t column = 0, line = 0;
        return DrawStringAt(Utf8ToCp932("■"), &column, &line, 0xFFFFFF);
    };
    EXPECT_EQ(draw(1), 1);
    // No smoothing, no shadow: every pixel is the picture or the colour.
    int coloured = 0, other = 0;
    for (uint8_t v : display.pixels) {
        coloured += v == 255;
        other += v != 100 && v != 255;
    }
    EXPECT_EQ(other, 0);
    EXPECT_GT(coloured, 0);

    draw(2);
    // Each coloured pixel on the square's edge has black beside it on the outside.
    int left = 9999, right = -1, top = 9999, bottom = -1;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (Px(x, y)[0] == 255) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0);
    int mid = (top + bottom) / 2, centre = (left + right) / 2;
    EXPECT_EQ(Px(left - 1, mid)[0], 0);
    EXPECT_EQ(Px(right + 1, mid)[0], 0);
    EXPECT_EQ(Px(centre, top - 1)[0], 0);
    EXPECT_EQ(Px(centre, bottom + 1)[0], 0);
    EXPECT_EQ(Px(left - 2, mid)[0], 100);
}

TEST_F(GlyphFixture, StringAtCountsBreaksAndSkipsOutsideTheWindow) {
    textWindow.windowRight = 639;
    textWindow.windowBottom = 479;
    textWindow.columns = 3;
    int32_t column = 0, line = 0;
    // Four characters in lines of three: the fourth goes to the next line.
    EXPECT_EQ(DrawStringAt(Utf8ToCp932("あい うえ"), &column, &line, 0xFFFFFF), 3);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(line, 2);
    // A pixel position keeps the column and line as they are.
    column = -300, line = -200;
    EXPECT_EQ(DrawStringAt(Utf8ToCp932("あ"), &column, &line, 0xFFFFFF), 1);
    EXPECT_EQ(column, -300);
    // A window off the screen draws nothing.
    textWindow.windowLeft = 700;
    textWindow.windowRight = 800;
    column = line = 0;
    EXPECT_EQ(DrawStringAt(Utf8ToCp932("あ"), &column, &line, 0xFFFFFF), 0);
}

TEST_F(GlyphFixture, RubySizesFollowTheTextGlyphUnlessSet) {
    rubySettings = RubySettings{};
    EXPECT_EQ(RubyWidth(), 13);
    EXPECT_EQ(RubyHeight(), 13);
    textWindow.glyphWidth = 25;
    textWindow.glyphHeight = 31;
    EXPECT_EQ(RubyWidth(), 12);
    EXPECT_EQ(RubyHeight(), 15);
    rubySettings.rubyWidth = 10;
    rubySettings.rubyHeight = 8;
    EXPECT_EQ(RubyWidth(), 10);
    EXPECT_EQ(RubyHeight(), 8);

    // Horizontal ruby sits on top of the base cell: rows y − rh .. y − 1 only.
    rubySettings = RubySettings{};
    textWindow.glyphWidth = textWindow.glyphHeight = 26;
    DrawRuby(200, 100, Utf8ToCp932("■■"), 52, true, 255, 255, 255);
    int top = 9999, bottom = -1, left = 9999, right = -1;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (MaskRowAt(y)[x]) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    EXPECT_GE(top, 100 - 13);
    EXPECT_LE(bottom, 99);
    // Two characters stepped (2 · 52) / 5 = 20 apart, offset (20 − 13) / 2 = 3.
    EXPECT_GE(left, 203);
    EXPECT_LE(right, 203 + 20 + 13);
    // The ruby's own shadow: right of a pixel above 64 the picture is divided by 4, and
    // then that pixel's own glyph is blended over it.
    bool found = false;
    for (int y = top; y <= bottom && !found; ++y)
        for (int x = left; x <= right && !found; ++x)
            if (MaskRowAt(y)[x] > 64 && MaskRowAt(y)[x + 1] < 255) {
                int a = MaskRowAt(y)[x + 1];
                EXPECT_EQ(Px(x + 1, y)[0], T(100 / 4, 255 - a) + T(255, a));
                found = true;
            }
    EXPECT_TRUE(found);

    // Vertical text: the ruby runs down the right of the column, from y.
    ClearTextLayer();
    textWindow.vertical = 1;
    DrawRuby(200, 100, Utf8ToCp932("■"), 26, true, 255, 255, 255);
    textWindow.vertical = 0;
    left = 9999, right = -1, top = 9999;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (MaskRowAt(y)[x]) {
                top = std::min(top, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    EXPECT_GE(left, 200 + 26);
    EXPECT_LE(right, 200 + 26 + 13);
    EXPECT_GE(top, 100);
}

TEST_F(GlyphFixture, TextPictureCellsAndSize) {
    TextSpriteLayout l{4, 2, 26, 26, 28, 30, 1, 1, textWindow.pageFontName};
    int32_t w = 0, h = 0;
    TextCellSize(l, &w, &h);
    EXPECT_EQ(w, 28 * 4 + 1 + 2);   // the one-pixel shadow, then the margin
    EXPECT_EQ(h, 30 * 2 + 2);
    l.glyphWidth = 32;              // a glyph wider than its pitch adds the difference
    TextCellSize(l, &w, &h);
    EXPECT_EQ(w, 28 * 4 + 4 + 1 + 2);
    l.glyphWidth = 26;
    textWindow.shadowOffsetSet = 1, textWindow.shadowDx = -3, textWindow.shadowDy = 4;
    TextCellSize(l, &w, &h);
    EXPECT_EQ(w, 28 * 4 + 3 + 2);
    EXPECT_EQ(h, 30 * 2 + 4 + 2);
    textWindow.shadowOffsetSet = 0;

    ImageObject sprite;
    RenderTextPicture(sprite, Utf8ToCp932("■"), l, {0xFF0000, 0x00FF00, 0x0000FF});
    TextCellSize(l, &w, &h);
    EXPECT_EQ(sprite.cellCount, 3);
    EXPECT_EQ(sprite.surface.width, 3 * 2 * w);
    EXPECT_EQ(sprite.surface.height, h);
    EXPECT_EQ(sprite.transMode, TransMode::Alpha);
    EXPECT_EQ(sprite.isTextImage, 1);
    EXPECT_EQ(sprite.cellInterval, kNoAnimation);
    EXPECT_EQ(sprite.loopMode, 3);
    EXPECT_EQ(CellWidth(sprite), w);
    // Inside the square: the cell's colour (premultiplied at full coverage), mask 0;
    // a corner far from the text: transparent and black.
    for (int cell = 0; cell < 3; ++cell) {
        const uint8_t* colour = RowAt(sprite.surface, 13) + (cell * 2 * w + 13) * 3;
        const uint8_t* mask = RowAt(sprite.surface, 13) + (cell * 2 * w + w + 13) * 3;
        EXPECT_EQ(colour[2 - cell], 255) << cell;
        EXPECT_EQ(colour[(3 - cell) % 3], 0) << cell;
        EXPECT_EQ(mask[0], 0);
        const uint8_t* far = RowAt(sprite.surface, h - 1) + (cell * 2 * w + w + w - 1) * 3;
        EXPECT_EQ(far[0], 255);
        EXPECT_EQ(RowAt(sprite.surface, h - 1)[(cell * 2 * w + w - 1) * 3], 0);
    }
}

TEST_F(GlyphFixture, StringPictureOneCellPerColourInOneLine) {
    StringPictureSpec spec;
    spec.colours = {0xFFFFFF, 0xFFFF00};
    spec.text = "Start";
    spec.sized = true;
    spec.fontWidth = 24;
    spec.fontHeight = 24;
    spec.pitch = 0;
    ImageObject object;
    object.name = ":s/24,24,0;#ffffff#ffff00Start";
    RenderStringPicture(object, spec);
    // "St", "ar", "t": three cells of 24, the shadow column and the margin.
    int32_t w = 24 * 3 + 1 + 2;
    EXPECT_EQ(object.cellCount, 2);
    EXPECT_EQ(object.surface.width, 2 * 2 * w);
    EXPECT_EQ(object.surface.height, 24 + 2);
    EXPECT_EQ(object.name, ":s/24,24,0;#ffffff#ffff00Start");
    // The yellow cell has no blue anywhere; the white one has text somewhere.
    bool blue = false, white = false;
    for (int y = 0; y < object.surface.height; ++y)
        for (int x = 0; x < w; ++x) {
            white = white || RowAt(object.surface, y)[x * 3] > 200;
            blue = blue || RowAt(object.surface, y)[(2 * w + x) * 3] != 0;
        }
    EXPECT_TRUE(white);
    EXPECT_FALSE(blue);

    // Plain mode: only full coverage in the mask.
    spec.textType = 1;
    RenderStringPicture(object, spec);
    for (int y = 0; y < object.surface.height; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t m = RowAt(object.surface, y)[(w + x) * 3];
            EXPECT_TRUE(m == 0 || m == 255);
        }
}

TEST_F(GlyphFixture, CachedGlyphsDrawTheSamePixels) {
    // The same page drawn with and without the cache, changing colour and shadow on the way.
    auto page = [&] {
        FillDisplay(90);
        ClearTextLayer();
        struct Step { const char* ch; int32_t red, shadow; };
        const Step steps[] = {{"漢", 255, 1}, {"字", 255, 1}, {"漢", 40, 1}, {"漢", 40, 0}, {"あ", 200, 1}, {"漢", 255, 1}};
        int x = 0;
        for (const Step& s : steps) {
            textWindow.textRed = s.red;
            textWindow.shadow = s.shadow;
            DrawTextGlyph(Utf8ToCp932(s.ch), 30 + x, 40);
            DrawTextGlyph(Utf8ToCp932(s.ch), 628, 470);   // clipped at the right and bottom edges
            x += 27;
        }
        return std::make_pair(display.pixels, textLayer.surface.pixels);
    };
    glyphCacheOn = false;
    auto plain = page();
    glyphCacheOn = true;
    ClearGlyphCache();
    EXPECT_TRUE(page() == plain);
    EXPECT_TRUE(page() == plain);   // every glyph from the cache now
}

TEST_F(GlyphFixture, StringsInTheMenuModeUseTheMenuFontAndTheWholeScreen) {
    textWindow.windowLeft = 0, textWindow.windowTop = 0, textWindow.windowRight = 100, textWindow.windowBottom = 100;
    static int opened;
    opened = 0;
    menuTextMode = MenuTextMode{true, 16, 16, 20, 20, 0, 0, false, [] { ++opened; }};
    int32_t column = -300, line = -300;   // outside the window, inside the screen
    EXPECT_EQ(DrawStringAt(Utf8ToCp932("■■"), &column, &line, 0xFFFFFF), 2);
    column = -300, line = -330;
    DrawStringAt(Utf8ToCp932("■"), &column, &line, 0xFFFFFF);
    EXPECT_EQ(opened, 1);   // once per opening of the menu
    // 16-pixel glyphs on a 20-pixel pitch, no shadow: the second starts at 320.
    int inked = 0;
    for (int x = 300; x < 340; ++x) inked += Px(x, 308)[0] == 255;
    EXPECT_GT(inked, 15);
    EXPECT_EQ(Px(317, 308)[0], 100);
    EXPECT_EQ(Px(319, 308)[0], 100);
    menuTextMode = MenuTextMode{};
    EXPECT_EQ(textWindow.glyphWidth, 26);   // the window's font is back
    EXPECT_EQ(textWindow.textRed, 255);
    // Outside the window without the menu mode: nothing is drawn.
    column = -300, line = -300;
    EXPECT_EQ(DrawStringAt(Utf8ToCp932("■"), &column, &line, 0xFFFFFF), 0);
}
