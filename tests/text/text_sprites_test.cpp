// Text sprites through their commands: the operands of each form, the cells and their
// size, visibility, and the layout inside a cell (line breaks, kinsoku, vertical text).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/script_support.h"
#include "graphics/sprites.h"
#include "support/text_screen.h"
#include "text/glyphs.h"
#include "text/ruby.h"
#include "text/string_pictures.h"
#include "text/text_window.h"

namespace {

struct TextSpriteFixture : testing::Test {
    void SetUp() override {
        EnsureHeadlessHost();
        ResetTextScreen(0);
    }
    void TearDown() override { SpriteAt(3) = Sprite{}; }
    static void Run(const std::string& utf8) {
        SetScript(utf8);
        std::string name;
        ReadToken(&name);
        Dispatch(name, false);
    }
    // Rows and columns of the colour half of cell 0 that hold any ink.
    static std::vector<int> InkedColumns(const ImageObject& o) {
        std::vector<int> cols;
        int w = CellWidth(o);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < o.surface.height; ++y)
                if (RowAt(o.surface, y)[(w + x) * 3] < 255) {
                    cols.push_back(x);
                    break;
                }
        return cols;
    }
    static int LowestInkedRow(const ImageObject& o) {
        int w = CellWidth(o), lowest = -1;
        for (int y = 0; y < o.surface.height; ++y)
            for (int x = 0; x < w; ++x)
                if (RowAt(o.surface, y)[(w + x) * 3] < 255) lowest = y;
        return lowest;
    }
};

}  // namespace

TEST_F(TextSpriteFixture, EachFormReadsItsOperands) {
    struct Case {
        const char* line;
        int x, y, cells, cellWidth, height, visible;
    } cases[] = {
        // strsp: its own 4 × 2 layout of 20-pixel glyphs, pitch 22 × 24, no shadow: + 2 margin.
        {"strsp 3,\"あ\",10,20,4,2,20,20,2,4,0,0,#ff0000,#00ff00", 10, 20, 2, 22 * 4 + 2, 24 * 2 + 2, 1},
        {"strsph 3,\"あ\",10,20,4,2,20,20,2,4,0,1", 10, 20, 1, 22 * 4 + 1 + 2, 24 * 2 + 2, 0},
        // logsp: the window's 23 × 16 layout, pitch 26 × 28, one-pixel shadow.
        {"logsp 3,\"あ\",5,6", 5, 6, 1, 26 * 23 + 1 + 2, 28 * 16 + 2, 1},
        {"logsph 3,\"あ\",5,6,#ffffff,#000000,#ff00ff", 5, 6, 3, 26 * 23 + 1 + 2, 28 * 16 + 2, 0},
        // logsp2: the window's columns and rows with its own glyph and pitch.
        {"logsp2 3,\"あ\",7,8,16,16,0,2", 7, 8, 1, 16 * 23 + 1 + 2, 18 * 16 + 2, 1},
        {"logsph2 3,\"あ\",7,8,16,16,0,2,#123456", 7, 8, 1, 16 * 23 + 1 + 2, 18 * 16 + 2, 0},
    };
    for (const Case& c : cases) {
        Run(c.line);
        const Sprite& s = SpriteAt(3);
        EXPECT_EQ(s.x, c.x) << c.line;
        EXPECT_EQ(s.y, c.y) << c.line;
        EXPECT_EQ(s.visible, c.visible) << c.line;
        EXPECT_EQ(s.name, "bklg") << c.line;
        EXPECT_EQ(s.image.cellCount, c.cells) << c.line;
        EXPECT_EQ(CellWidth(s.image), c.cellWidth) << c.line;
        EXPECT_EQ(s.image.surface.height, c.height) << c.line;
        EXPECT_EQ(s.image.isTextImage, 1) << c.line;
    }
    // The window's own fields are left as they were.
    EXPECT_EQ(textWindow.glyphWidth, 26);
    EXPECT_EQ(textWindow.columns, 23);
}

TEST_F(TextSpriteFixture, LinesBreakAtTheColumnsAndByBackslash) {
    // Three columns: the fourth character starts the second line.
    Run("strsp 3,\"■■■■\",0,0,3,3,20,20,0,0,0,0");
    EXPECT_EQ(LowestInkedRow(SpriteAt(3).image) / 20, 1);
    EXPECT_LE(InkedColumns(SpriteAt(3).image).back(), 3 * 20);
    // A backslash ends the line at once.
    Run("strsp 3,\"■\\■\",0,0,3,3,20,20,0,0,0,0");
    EXPECT_EQ(LowestInkedRow(SpriteAt(3).image) / 20, 1);
    EXPECT_LT(InkedColumns(SpriteAt(3).image).back(), 20);
    // Kinsoku: "。" may not begin a line, so "■" goes down with it.
    Run("strsp 3,\"■■■■。\",0,0,4,3,20,20,0,0,0,0");
    std::vector<int> cols = InkedColumns(SpriteAt(3).image);
    EXPECT_LT(cols.back(), 3 * 20);
    EXPECT_EQ(LowestInkedRow(SpriteAt(3).image) / 20, 1);
}

TEST_F(TextSpriteFixture, VerticalTextRunsDownFromTheRightmostColumn) {
    textWindow.vertical = 1;
    Run("strsp 3,\"■■\",0,0,3,4,20,20,0,0,0,0");
    std::vector<int> cols = InkedColumns(SpriteAt(3).image);
    ASSERT_FALSE(cols.empty());
    EXPECT_GE(cols.front(), 2 * 20);   // the first column position is the rightmost
    EXPECT_GE(LowestInkedRow(SpriteAt(3).image), 20);   // the second character below the first
    textWindow.vertical = 0;
}

TEST_F(TextSpriteFixture, AbsurdSizesGiveAnEmptyPictureNotACrash) {
    for (const char* line : {"strsp 3,\"あ\",0,0,4,1,100000,100000,0,0,0,0",
                             "strsp 3,\"あ\",0,0,2000000000,2000000000,20,20,0,0,0,0",
                             "logsp2 3,\"あ\",0,0,20,20,2000000000,0"}) {
        Run(line);
        EXPECT_FALSE(HasPicture(SpriteAt(3).image.surface)) << line;
    }
    StringPictureSpec spec;
    spec.colours = {0xFFFFFF};
    spec.text = "abc";
    spec.sized = true;
    spec.fontWidth = 20;
    spec.fontHeight = 20;
    spec.pitch = 2000000000;
    ImageObject object;
    RenderStringPicture(object, spec);
    EXPECT_FALSE(HasPicture(object.surface));
    // Ruby glyphs too large to draw are left out.
    rubySettings.rubyWidth = rubySettings.rubyHeight = 1000000;
    Run("strsp 3,\"(漢/かん)\",0,0,4,1,20,20,0,0,0,0");
    EXPECT_TRUE(HasPicture(SpriteAt(3).image.surface));
    rubySettings = RubySettings{};
}
