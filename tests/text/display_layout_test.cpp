// Display statements in-process at text speed 0 (nothing waits, nothing pumps): text
// buttons, ruby groups and colours as the layout leaves them.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/engine_state.h"
#include "engine/main_loop.h"
#include "platform/text_conv.h"
#include "support/text_screen.h"
#include "text/display.h"
#include "text/glyphs.h"
#include "text/ruby.h"
#include "text/text_window.h"

namespace {

struct LayoutFixture : testing::Test {
    // The process-wide records this test changes, put back afterwards.
    DisplaySettings savedSettings = displaySettings;
    void SetUp() override {
        ResetTextScreen(0);
        textWindow.textSpeed = 0;
        textWindow.windowShown = 1;
        displaySettings.textButtons.clear();
        displaySettings.nextButtonNumber = -1;
        rubySettings = RubySettings{};
    }
    void TearDown() override {
        displaySettings = savedSettings;
        rubySettings = RubySettings{};
    }
    void Show(const std::string& utf8) { ShowDisplayStatement(Utf8ToCp932(utf8).c_str(), 0); }
    // The colours the text layer holds in one cell: which channels carry ink.
    void Ink(int column, bool* red, bool* green, bool* blue) const {
        *red = *green = *blue = false;
        const TextWindow& tw = textWindow;
        int x0 = tw.textLeft + column * tw.pitchX, y0 = tw.textTop;
        for (int y = y0; y < y0 + tw.glyphHeight; ++y)
            for (int x = x0; x < x0 + tw.glyphWidth; ++x) {
                const uint8_t* p = RowAt(textLayer.surface, y) + x * 3;
                *blue |= p[0] > 0;
                *green |= p[1] > 0;
                *red |= p[2] > 0;
            }
    }
};

TEST_F(LayoutFixture, TextButtonsTakeNumbersAndCoverTheirText) {
    displaySettings.textButtonStart = 1;
    Show("<1あい>う<えお>");
    Show("<か>/");
    const auto& b = displaySettings.textButtons;
    ASSERT_EQ(b.size(), 3u);
    // An explicit number is also the next automatic one.
    EXPECT_EQ(b[0].number, 1);
    EXPECT_EQ(b[1].number, 1);
    EXPECT_EQ(b[2].number, 2);
    EXPECT_EQ(b[0].left, 21);
    EXPECT_EQ(b[0].top, 16);
    EXPECT_EQ(b[0].right, 21 + 2 * 26 - 1);
    EXPECT_EQ(b[1].left, 21 + 3 * 26);
    EXPECT_EQ(b[1].right, 21 + 5 * 26 - 1);
    EXPECT_EQ(b[0].text, Utf8ToCp932("あい"));
    EXPECT_EQ(b[2].top, 16 + 28);
    // Drawn in the link colour (yellow), and the text colour comes back after it.
    bool r, g, bl;
    Ink(0, &r, &g, &bl);
    EXPECT_TRUE(r && g && !bl);
    EXPECT_EQ(textWindow.textRed, 255);
    EXPECT_EQ(textWindow.textBlue, 255);
}

TEST_F(LayoutFixture, AButtonThatEndsALineReachesTheLineEnd) {
    std::string line;
    for (int i = 0; i < 23; ++i) line += "あ";
    Show("<" + line + ">/");
    ASSERT_EQ(displaySettings.textButtons.size(), 1u);
    EXPECT_EQ(displaySettings.textButtons[0].right, 21 + 23 * 26 - 1);
}

TEST_F(LayoutFixture, RubyGroupsMakeRoomForWideRuby) {
    struct Case {
        const char* text;
        int rubyOn;
        int column, line;
    } cases[] = {
        {"(漢字/かんじ)あ/", 1, 3, 0},       // the ruby fits over its base
        {"(字/じかんじ)あ/", 1, 3, 0},       // twice the base's width: one more cell
        {"(字/じかんじ)あ/", 0, 2, 0},       // no ruby shown: no room made
        {"(漢字/かんじ)/", 1, 2, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        rubySettings.rubyOn = c.rubyOn;
        Show(c.text);
        EXPECT_EQ(textCursor.column, c.column) << c.text << " ruby " << c.rubyOn;
        EXPECT_EQ(textCursor.line, c.line) << c.text << " ruby " << c.rubyOn;
    }
}

TEST_F(LayoutFixture, ARubyGroupDoesNotStartAtTheLineEnd) {
    rubySettings.rubyOn = 1;
    textCursor.column = 21;
    Show("(漢字/かんじ)/");
    EXPECT_EQ(textCursor.line, 1);
    EXPECT_EQ(textCursor.column, 2);
}

TEST_F(LayoutFixture, ColoursByValueAndByTable) {
    textWindow.colourTable[3] = 0x00FF00;
    Show("#ff0000あ&3い#0000FFう/");
    bool r, g, b;
    Ink(0, &r, &g, &b);
    EXPECT_TRUE(r && !g && !b);
    Ink(1, &r, &g, &b);
    EXPECT_TRUE(!r && g && !b);
    Ink(2, &r, &g, &b);
    EXPECT_TRUE(!r && !g && b);
}

}  // namespace
