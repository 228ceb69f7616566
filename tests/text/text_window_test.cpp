// The text window: its reset values, its geometry commands and their errors, hiding and
// showing, and the window drawn over a picture (tint, window picture, the text layer).
#include "text/text_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/main_loop.h"
#include "engine/script_support.h"
#include "graphics/composition.h"
#include "platform/text_conv.h"
#include "support/in_game_dir.h"
#include "support/screen_pictures.h"
#include "support/text_screen.h"
#include "text/glyphs.h"
#include "text/ruby.h"

namespace {

// The tests write straight into shared state such as textWindow, textCursor and rubySettings and
// mostly leave it changed, so each one depends on SetUp for its starting values.
struct WindowFixture : testing::Test {
    void SetUp() override {
        EnsureHeadlessHost();
        ResetTextScreen(0);
    }
    // Runs one command line, in the define block when asked.
    static void Run(const std::string& utf8, bool define = false) {
        // ReadToken takes the command word off the script and Dispatch leaves the command to read
        // its own operands from what follows. One call dispatches one command: whatever stands
        // after a colon is not run.
        SetScript(utf8);
        std::string name;
        ReadToken(&name);
        Dispatch(name, define);
    }
    static Report RunReport(const std::string& utf8) {
        return CatchReport([&] { Run(utf8); });
    }
};

// A 640 × 480 picture with the same value in each byte, so a check may look at any channel of a
// pixel and expect the same background.
Surface Grey(uint8_t v) {
    Surface s;
    MakeSurface(&s, 640, 480, 24);
    std::fill(s.pixels.begin(), s.pixels.end(), v);
    return s;
}

// Points at the three channel bytes of a pixel; there is no bounds check, so x and y must lie
// inside the surface.
const uint8_t* Px(const Surface& s, int x, int y) { return RowAt(s, y) + x * 3; }

}  // namespace

TEST_F(WindowFixture, GameStartResetOverwritesADefineBlockSetwindow) {
    Run("setwindow 1,2,3,4,5,6,7,8,9,0,0,#123456,10,11,12,13");
    textWindow.textRed = 7;
    textCursor.column = 5;
    textWindow.textFontName = "x";
    // The font name set just above is meant to survive: the reset takes it over as the page's
    // font, while the colour, cursor and geometry go back to fixed values.
    ResetTextWindowForGame();
    const TextWindow& tw = textWindow;
    const int32_t got[] = {tw.textLeft, tw.textTop, tw.columns, tw.rows, tw.glyphWidth, tw.glyphHeight,
                           tw.pitchX, tw.pitchY, tw.textSpeed, tw.bold, tw.shadow, tw.windowColour,
                           tw.windowLeft, tw.windowTop, tw.windowRight, tw.windowBottom, tw.textRed,
                           textCursor.column};
    // Same order as the list above. The pitches are glyph size plus spacing: 26 + 0 across and 26
    // + 2 = 28 down.
    const int32_t want[] = {21, 16, 23, 16, 26, 26, 26, 28, 20, 1, 1, 0x999999, 0, 0, 640, 480, 255, 0};
    // The length comes from the first array alone, so a field added there needs its value here
    // too, or the comparison reads past the end.
    EXPECT_TRUE(std::equal(std::begin(got), std::end(got), std::begin(want)));
    EXPECT_EQ(tw.pageFontName, "x");
}

TEST_F(WindowFixture, SetwindowReadsGeometryPitchAndBackground) {
    textCursor.column = 3;
    Run("setwindow 10,20,20,5,24,22,2,4,30,0,1,#102030,5,6,600,300");
    // A reference to the global window, so the checks after the later commands see the new values
    // through it.
    const TextWindow& tw = textWindow;
    EXPECT_EQ(tw.textLeft, 10);
    EXPECT_EQ(tw.columns, 20);
    EXPECT_EQ(tw.rows, 5);
    // The operands give the spacing and the window stores glyph plus spacing: 24 + 2 across, and
    // 22 + 4 down, both 26.
    EXPECT_EQ(tw.pitchX, 26);
    EXPECT_EQ(tw.pitchY, 26);
    EXPECT_EQ(tw.textSpeed, 30);
    EXPECT_EQ(tw.bold, 0);
    EXPECT_EQ(tw.windowColour, 0x102030);
    EXPECT_EQ(tw.windowRight, 600);
    EXPECT_EQ(tw.windowBottom, 300);
    EXPECT_EQ(textCursor.column, 0);   // a new page

    // A picture window takes its size from the picture.
    InGameDir dir;
    // The pictures must exist before the commands run, since the window's size is taken from the
    // loaded file.
    dir.game.WriteBytes("win.bmp", SolidBmp(400, 100, Rgb{1, 2, 3}));
    dir.game.WriteBytes("small.bmp", SolidBmp(50, 50, Rgb{4, 5, 6}));
    Run("setwindow 10,20,20,5,24,22,2,4,30,0,1,\"win.bmp\",120,360");
    // -1 stands for "no tint, a picture instead".
    EXPECT_EQ(tw.windowColour, -1);
    EXPECT_EQ(tw.windowImageName, "win.bmp");
    EXPECT_EQ(tw.windowLeft, 120);
    EXPECT_EQ(tw.windowTop, 360);
    // The edges are inclusive: 120 + 400 - 1 = 519, and 360 + 100 - 1 = 459 for the bottom.
    EXPECT_EQ(tw.windowRight, 519);
    EXPECT_EQ(tw.windowBottom, 459);

    EXPECT_EQ(tw.windowImage.surface.width, 400);

    // setwindow2 with a picture of another size keeps the rectangle.
    Run("setwindow2 \"small.bmp\"");
    // Taking the size from the new picture would have given 120 + 50 - 1 = 169.
    EXPECT_EQ(tw.windowRight, 519);
    EXPECT_EQ(tw.windowImage.surface.width, 50);
    EXPECT_EQ(tw.windowShown, 1);
    Run("setwindow2 #ffffff");
    EXPECT_EQ(tw.windowColour, 0xFFFFFF);
    // Going back to a colour also drops the picture, so the two kinds of background do not
    // coexist.
    EXPECT_FALSE(HasPicture(tw.windowImage));
}

// setwindow3 reports under the name setwindow, and the colour numbers tried are the nearest ones
// outside 0 to 255.
TEST_F(WindowFixture, CommandErrors) {
    struct Case { const char* line; const char* title; const char* message; };
    const Case cases[] = {
        {"setwindow 0,0,-1,5,24,24,0,0,0,0,0,#000000,0,0,10,10", "エラー",
         "setwindowの縦横文字数指定が間違っています。"},
        {"setwindow3 0,0,5,-2,24,24,0,0,0,0,0,#000000,0,0,10,10", "エラー",
         "setwindowの縦横文字数指定が間違っています。"},
        {"setcolor 256,#ffffff", "エラー", "setcolorの番号は0-255です"},
        {"setcolor -1,#ffffff", "エラー", "setcolorの番号は0-255です"},
        {"spfont cls", "エラー", "spfontの引数は、文字列もしくはclearです。"},
    };
    for (const Case& c : cases) {
        Report r = RunReport(c.line);
        EXPECT_TRUE(r.reported) << c.line;
        EXPECT_EQ(r.title, c.title) << c.line;
        EXPECT_EQ(r.message, c.message) << c.line;
    }
}

TEST_F(WindowFixture, FontAndColourSettings) {
    Run("setcolor 255,#ff8000");
    EXPECT_EQ(textWindow.colourTable[255], 0xFF8000);

    // font takes effect at the next page.
    Run("font \"ＭＳ 明朝\"");
    // Font names are held in code page 932, so the expected name is converted before comparing.
    // The page still has its old font here.
    EXPECT_EQ(textWindow.pageFontName, ToCp932("ＭＳ ゴシック"));
    StartNewPage();
    EXPECT_EQ(textWindow.pageFontName, ToCp932("ＭＳ 明朝"));
    Run("defaultfont \"IPAGothic\"", true);
    ApplyDefaultFont();
    EXPECT_EQ(textWindow.textFontName, "IPAGothic");

    // spfont: a snapshot of the window's font, or its own sizes.
    Run("spfont \"A\"");
    // Changing the window after spfont shows that the sprite font holds a copy: its width stays
    // 26.
    textWindow.glyphWidth = 99;
    EXPECT_EQ(textWindow.spriteFont.glyphWidth, 26);
    EXPECT_EQ(textWindow.spriteFont.pitchY, 28);
    Run("spfont \"B\", 20, 22, 2, 3, 0, 1");
    const SpriteFont& sf = textWindow.spriteFont;
    EXPECT_EQ(sf.faceName, "B");
    const int32_t got[] = {sf.glyphWidth, sf.glyphHeight, sf.pitchX, sf.pitchY, sf.bold, sf.shadow};
    // Spacing again becomes pitch: 20 + 2 = 22 and 22 + 3 = 25.
    const int32_t want[] = {20, 22, 22, 25, 0, 1};
    EXPECT_TRUE(std::equal(std::begin(got), std::end(got), std::begin(want)));
    Run("spfont clear");
    // -1 marks that no sprite font is set.
    EXPECT_EQ(textWindow.spriteFont.glyphWidth, -1);

    Run("shadedistance 3, -2");
    EXPECT_EQ(textWindow.shadowOffsetSet, 1);
    EXPECT_EQ(textWindow.shadowDy, -2);
    Run("mojitype 2");
    EXPECT_EQ(textWindow.glyphMode, 2);

    // rubyon: no operands, two sizes, two sizes and a face; rubyoff.
    Run("rubyon");
    EXPECT_EQ(rubySettings.rubyOn, 1);
    EXPECT_EQ(rubySettings.rubyWidth, -1);
    Run("rubyon2 10, 12, \"IPAMincho\"");
    EXPECT_EQ(rubySettings.rubyPerLine, 1);
    EXPECT_EQ(rubySettings.rubyHeight, 12);
    EXPECT_EQ(rubySettings.rubyFace, "IPAMincho");
    Run("rubyon 8, 9");
    // Leaving the face out clears the one given by the command before; it is not inherited.
    EXPECT_TRUE(rubySettings.rubyFace.empty());
    Run("rubyon :rubyoff");
    // The colon ends the operands, so this counts as rubyon without sizes and the width 8 set
    // before goes back to -1.
    EXPECT_EQ(rubySettings.rubyWidth, -1);
    Run("rubyoff");
    EXPECT_EQ(rubySettings.rubyOn + rubySettings.rubyPerLine, 0);
}

TEST_F(WindowFixture, EraseModesAndHiding) {
    struct Case { int n, eraseMode, keep; };
    // Mode 2 is mode 1 plus the flag that keeps the window on a standing change.
    for (Case c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 1, 1}}) {
        Run("erasetextwindow " + std::to_string(c.n));
        EXPECT_EQ(textWindow.eraseMode, c.eraseMode);
        EXPECT_EQ(textWindow.keepOnStandingChange, c.keep);
    }
    // Window effect 0 refreshes nothing, so the rectangle that hiding marks stays dirty.
    Run("windoweffect 0");
    textWindow.windowLeft = 10, textWindow.windowTop = 20, textWindow.windowRight = 300, textWindow.windowBottom = 200;

    // Needed because the loop above ended in mode 2.
    Run("erasetextwindow 0");
    textWindow.windowShown = textWindow.windowInComposition = 1;
    HideTextWindowFirst();
    EXPECT_EQ(textWindow.windowShown, 1);   // stays with erase mode 0
    // An empty dirty area here also proves that the rectangle checked below comes from textoff
    // alone.
    EXPECT_TRUE(screen.dirty.Empty());
    Run("textoff");                         // but textoff hides it
    EXPECT_EQ(textWindow.windowShown, 0);
    EXPECT_EQ(textWindow.windowInComposition, 0);
    const ClipRect dirty = DirtyClip();
    const int32_t got[] = {dirty.left, dirty.top, dirty.right, dirty.bottom};
    const int32_t want[] = {10, 20, 300, 200};
    EXPECT_TRUE(std::equal(std::begin(got), std::end(got), std::begin(want)));
    Run("texton");
    EXPECT_TRUE(TextWindowVisible());
    Run("textmode 0");
    // textmode 0 wins even though texton has just shown the window.
    EXPECT_FALSE(TextWindowVisible());
}

TEST_F(WindowFixture, WindowTintOverThePicture) {
    textWindow.windowLeft = 10, textWindow.windowTop = 10, textWindow.windowRight = 20, textWindow.windowBottom = 20;
    struct Case { int32_t colour; uint8_t inside; };
    // The tint multiplies: white leaves 200 as it is, black gives 0, and 0x99 (153 of 255) brings
    // 200 down to about 120.
    for (Case c : {Case{0x999999, T(200, 0x99)}, Case{0xFFFFFF, 200}, Case{0x000000, 0}}) {
        Surface s = Grey(200);
        textWindow.windowColour = c.colour;
        DrawTextWindow(s, nullptr);
        EXPECT_EQ(Px(s, 10, 10)[0], c.inside);
        EXPECT_EQ(Px(s, 20, 20)[1], c.inside);   // right and bottom are inclusive
        EXPECT_EQ(Px(s, 21, 20)[0], 200);
        EXPECT_EQ(Px(s, 9, 10)[0], 200);
    }
    EXPECT_EQ(textWindow.windowShown, 1);
    // The clip limits the tint; textmode 0 draws nothing.
    Surface s = Grey(200);
    textWindow.windowColour = 0;
    // The window covers columns 10 to 20, so a clip starting at 15 leaves 10 to 14 untinted.
    ClipRect clip{15, 0, 639, 479};
    DrawTextWindow(s, &clip);
    EXPECT_EQ(Px(s, 14, 12)[0], 200);
    EXPECT_EQ(Px(s, 15, 12)[0], 0);
    textWindow.textMode = 0;
    // Drawing changes the surface in place; without a fresh one the black from the last draw would
    // still be there.
    s = Grey(200);
    DrawTextWindow(s, nullptr);
    EXPECT_EQ(Px(s, 15, 12)[0], 200);
}

TEST_F(WindowFixture, WindowPictureIsDrawnAtTheWindowCorner) {
    textWindow.windowColour = -1;
    CreateSurface(textWindow.windowImage, 4, 3, 24);
    textWindow.windowImage.transMode = TransMode::Copy;
    std::fill(textWindow.windowImage.surface.pixels.begin(), textWindow.windowImage.surface.pixels.end(), 7);
    // The rectangle fits the 4 × 3 picture exactly: 100 + 4 - 1 = 103 and 50 + 3 - 1 = 52.
    textWindow.windowLeft = 100, textWindow.windowTop = 50, textWindow.windowRight = 103, textWindow.windowBottom = 52;
    Surface s = Grey(200);
    DrawTextWindow(s, nullptr);
    EXPECT_EQ(Px(s, 100, 50)[0], 7);
    EXPECT_EQ(Px(s, 103, 52)[2], 7);
    EXPECT_EQ(Px(s, 104, 52)[0], 200);
    EXPECT_EQ(Px(s, 99, 50)[0], 200);
}

TEST_F(WindowFixture, TextLayerBlendAndShadowsAndTexthide) {
    // A white tint leaves the background unchanged, so any difference from 100 comes from the text
    // or its shadow.
    textWindow.windowColour = 0xFFFFFF;
    // One layer pixel of colour 200 at coverage 128, with the one-pixel shadow.
    RowAt(textLayer.surface, 30)[40 * 3] = 200;
    MaskRowAt(30)[40] = 128;
    Surface s = Grey(100);
    DrawTextWindow(s, nullptr);
    // Coverage 128 leaves 255 - 128 = 127 parts of the background, about 50 of 100. The layer's
    // colour is then added as it stands, not scaled by the coverage, and the sum is capped at 255.
    EXPECT_EQ(Px(s, 40, 30)[0], std::min(255, T(100, 127) + 200));
    // The layer has no colour in this channel, so just the darkened background remains.
    EXPECT_EQ(Px(s, 40, 30)[1], T(100, 127));
    EXPECT_EQ(Px(s, 41, 30)[0], T(100, 127));   // the shadow to the right
    EXPECT_EQ(Px(s, 42, 30)[0], 100);

    // A shadow offset: the displaced shadow and no right shadow.
    textWindow.shadowOffsetSet = 1, textWindow.shadowDx = 2, textWindow.shadowDy = 3;
    s = Grey(100);
    DrawTextWindow(s, nullptr);
    EXPECT_EQ(Px(s, 41, 30)[0], 100);
    // The shadow lands at 40 + 2, 30 + 3 with the same darkening as the one-pixel shadow had.
    EXPECT_EQ(Px(s, 42, 33)[0], T(100, 127));

    // texthide keeps the background, not the text; textshow brings the same text back.
    Run("texthide");
    s = Grey(100);
    DrawTextWindow(s, nullptr);
    EXPECT_EQ(Px(s, 40, 30)[1], 100);
    Run("textshow");
    s = Grey(100);
    DrawTextWindow(s, nullptr);
    // The text returns without being written again, so texthide must leave the layer's contents
    // alone.
    EXPECT_EQ(Px(s, 40, 30)[1], T(100, 127));

    // A new page clears the layer.
    StartNewPage();
    // Zero coverage means no text at that pixel.
    EXPECT_EQ(MaskRowAt(30)[40], 0);
}
