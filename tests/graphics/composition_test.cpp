// The composed screen as a player sees it: scripts place pictures, shots are compared
// with pixels worked out here from the layer rules and the blend formulas.
#include <gtest/gtest.h>

#include "support/screen_game.h"

namespace {

void ExpectPixel(const Picture& p, int x, int y, Rgb want, const std::string& what) {
    ASSERT_EQ(p.width, 320) << what << ": no shot";
    EXPECT_EQ(ToString(p.At(x, y)), ToString(want)) << what << " at " << x << "," << y;
}

// Standing pictures of 100 × 100 on a 320 × 240 screen: left 30..129, centre 110..209,
// right 190..289, all from row 140.
void WriteStandingPictures(GameDir& game) {
    game.WriteBytes("l.bmp", SolidBmp(100, 100, kRed));
    game.WriteBytes("c.bmp", SolidBmp(100, 100, kGreen));
    game.WriteBytes("r.bmp", SolidBmp(100, 100, kBlue));
    game.WriteBytes("y.bmp", SolidBmp(20, 20, kYellow));
    game.WriteBytes("m.bmp", SolidBmp(20, 20, kMagenta));
}

const char kStanding[] =
    "ld l,\":c;l.bmp\",0\nld c,\":c;c.bmp\",0\nld r,\":c;r.bmp\",0\n";

TEST(Composition, LayerOrderHumanZAndHumanOrder) {
    struct Case {
        const char* name;
        std::string define, body;
        Rgb leftCentre, centreRight, rightOnly, spriteA, spriteB;
    } cases[] = {
        // Right in front; sprite 600 lies behind the standing pictures, sprite 10 before them.
        {"default order", "", std::string(kStanding) + "lsp 600,\":c;y.bmp\",115,150\nlsp 10,\":c;m.bmp\",195,150\n",
         kGreen, kBlue, kBlue, kGreen, kMagenta},
        // humanz 0: only sprite 0 is in front.
        {"humanz 0", "humanz 0\n", std::string(kStanding) + "lsp 1,\":c;y.bmp\",115,150\nlsp 0,\":c;m.bmp\",195,150\n",
         kGreen, kBlue, kBlue, kGreen, kMagenta},
        // The first letter of humanorder is in front.
        {"humanorder lcr", "", std::string(kStanding) + "humanorder \"lcr\",0\n", kRed, kGreen, kBlue, kRed, kGreen},
        // A position missing from humanorder is not drawn.
        {"humanorder cl", "", std::string(kStanding) + "humanorder \"cl\",0\n", kGreen, kGreen, kCyan, kGreen, kGreen},
    };
    for (const Case& c : cases) {
        GameDir game;
        WriteStandingPictures(game);
        ShotRun run = RunScreenGame(game, "bg \"#00ffff\",0\n" + c.body + "print 1\ndelay 1000\n", "shot a\n",
                                    {"a"}, c.define);
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        const Picture& a = run["a"];
        ExpectPixel(a, 120, 200, c.leftCentre, std::string(c.name) + ": left and centre");
        ExpectPixel(a, 200, 200, c.centreRight, std::string(c.name) + ": centre and right");
        ExpectPixel(a, 250, 200, c.rightOnly, std::string(c.name) + ": right alone");
        ExpectPixel(a, 5, 5, kCyan, std::string(c.name) + ": background");
        ExpectPixel(a, 120, 155, c.spriteA, std::string(c.name) + ": sprite over left and centre");
        ExpectPixel(a, 200, 155, c.spriteB, std::string(c.name) + ": sprite over centre and right");
    }
}

TEST(Composition, BackgroundColoursAndCentring) {
    auto gradient = [](int x, int y) { return Rgb{uint8_t(x), uint8_t(y), 77}; };
    struct Case {
        const char* name;
        std::string bg;
        int x, y;
        Rgb want;
    } cases[] = {
        {"colour", "\"#123456\"", 10, 10, {0x12, 0x34, 0x56}},
        {"unquoted colour", "#654321", 300, 230, {0x65, 0x43, 0x21}},
        {"white word", "white", 0, 0, kWhite},
        {"white string", "\"white\"", 319, 239, kWhite},
        {"black", "black", 100, 100, kBlack},
        // 100 × 60 centred: top-left at (110, 90).
        {"small picture inside", "\"small.bmp\"", 110, 90, gradient(0, 0)},
        {"small picture far corner", "\"small.bmp\"", 209, 149, gradient(99, 59)},
        {"small picture leaves black", "\"small.bmp\"", 109, 90, kBlack},
        // 400 × 300 cropped: screen (0, 0) shows picture (40, 30).
        {"large picture cropped", "\"large.bmp\"", 0, 0, gradient(40, 30)},
        {"large picture far corner", "\"large.bmp\"", 319, 239, gradient(359, 269)},
    };
    for (const Case& c : cases) {
        GameDir game;
        game.WriteBytes("small.bmp", Bmp24(100, 60, gradient));
        game.WriteBytes("large.bmp", Bmp24(400, 300, gradient));
        ShotRun run = RunScreenGame(game, "bg \"#ff00ff\",1\nbg " + c.bg + ",1\ndelay 1000\n", "shot a\n", {"a"});
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        ExpectPixel(run["a"], c.x, c.y, c.want, c.name);
    }
}

TEST(Composition, BgClearsStandingPicturesAndAliasShiftsTheBackground) {
    GameDir game;
    WriteStandingPictures(game);
    game.WriteBytes("g.bmp", Bmp24(320, 240, [](int x, int y) { return Rgb{uint8_t(x), uint8_t(y), 9}; }));
    ShotRun run = RunScreenGame(game,
                                std::string(kStanding) + "print 1\ndelay 1000\nbg \"white\",1\ndelay 1000\n"
                                                         "bg \"g.bmp\",1\ndelay 1000\n",
                                "shot a\nclick\nshot b\nclick\nshot c\n", {"a", "b", "c"}, "bgalia 10,20,50,40\n");
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ExpectPixel(run["a"], 60, 200, kRed, "left picture before bg");
    // The white background is alias-sized; outside it the screen is black.
    ExpectPixel(run["b"], 60, 200, kBlack, "bg clears the standing pictures");
    ExpectPixel(run["b"], 30, 30, kWhite, "white within the alias");
    // With the alias, screen (px, py) shows background (px - 10, py - 20), 50 × 40 of it.
    ExpectPixel(run["c"], 10, 20, (Rgb{0, 0, 9}), "alias origin");
    ExpectPixel(run["c"], 59, 59, (Rgb{49, 39, 9}), "alias far corner");
    ExpectPixel(run["c"], 60, 59, kBlack, "right of the alias");
    ExpectPixel(run["c"], 9, 20, kBlack, "left of the alias");
}

TEST(Composition, OpaqueCoverSkipsOnlyWhatReallyCovers) {
    struct Case {
        const char* name;
        std::string cover;
        Rgb column0;
    } cases[] = {
        // Whole screen, Copy, alpha 255: the sprite alone is seen.
        {"cover", "lsp 0,\":c;red.bmp\",0,0,255\n", kRed},
        // One pixel to the right: column 0 still needs the background.
        {"cover moved right", "lsp 0,\":c;red.bmp\",1,0,255\n", kBlue},
        // Not opaque: it is blended over the background.
        {"cover with alpha", "lsp 0,\":c;red.bmp\",0,0,128\n", Over(kBlue, kRed, 128)},
        // In the hidden range it is not drawn, so the background must be.
        {"hidden cover", "lsp 0,\":c;red.bmp\",0,0,255\nsphide 0,0\n", kBlue},
        // A full-screen standing picture in Copy mode.
        {"standing cover", "ld c,\":c;red.bmp\",0\n", kRed},
    };
    for (const Case& c : cases) {
        GameDir game;
        game.WriteBytes("red.bmp", SolidBmp(320, 240, kRed));
        game.WriteBytes("strip.bmp", SolidBmp(1, 240, kGreen));
        // The strip leaves green in column 0 of the old composition.
        std::string body = "bg \"#0000ff\",1\nlsp 1,\":c;strip.bmp\",0,0\nprint 1\ncsp 1\n" + c.cover +
                           "print 1\ndelay 1000\n";
        ShotRun run = RunScreenGame(game, body, "shot a\n", {"a"});
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        ExpectPixel(run["a"], 0, 100, c.column0, c.name);
    }
}

TEST(Composition, ChangesWaitForTheRefresh) {
    GameDir game;
    WriteStandingPictures(game);
    ShotRun run = RunScreenGame(game,
                                "bg \"#00ffff\",1\nlsp 5,\":c;y.bmp\",10,10\ndelay 1000\nmsp 5,5,0\nprint 0\n"
                                "delay 1000\nprint 1\ndelay 1000\n"
                                "ld l,\":c;l.bmp\",1\nld l,\":c;y.bmp\",0\nld l,\":c;m.bmp\",1\ndelay 1000\n"
                                "repaint\ndelay 1000\n",
                                "shot a\nclick\nshot b\nclick\nshot c\nclick\nshot d\nclick\nshot e\n", {"a", "b", "c", "d", "e"});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ExpectPixel(run["a"], 12, 12, kCyan, "lsp alone");
    ExpectPixel(run["b"], 16, 12, kCyan, "print 0");
    ExpectPixel(run["c"], 16, 12, kYellow, "print 1 shows the moved sprite");
    ExpectPixel(run["c"], 12, 12, kCyan, "old place cleared");
    // Two ld at one position, one refresh: it covers the first picture's place too.
    ExpectPixel(run["d"], 75, 225, kMagenta, "second ld");
    ExpectPixel(run["d"], 40, 150, kCyan, "the big picture's place");
    ExpectPixel(run["e"], 75, 225, kMagenta, "repaint");
}

TEST(Composition, ScriptErrors) {
    struct Case {
        const char* name;
        std::string define, body;
        const char* title;
        const char* text;
    } cases[] = {
        {"humanz range", "humanz 1000\n", "", "エラー", "humanz指定が範囲外です。"},
        {"undefined effect", "", "print 7\n", "エラー", "未定義のエフェクトを使いました"},
        {"bad effect kind", "", "print 33,100\n", "エラー", "不正なエフェクト番号です。EFFECT命令をチェックしてください。"},
        {"getwindowsize operand", "", "getwindowsize 3,%1\n", "構文エラー", "getwindowsizeの第一引数は数字変数です。"},
        {"missing picture", "", "bg \"nothing.bmp\",1\n", "ロードエラー", "ファイルnothing.bmpを開けません。"},
    };
    for (const Case& c : cases) ExpectScreenGameError(c.define, c.body, c.title, c.text, c.name);
}

TEST(Composition, GetwindowsizeGivesTheScreen) {
    GameDir game;
    ShotRun run = RunScreenGame(game, "getwindowsize %1,%2\nitoa $1,%1\nitoa $2,%2\nmesbox $1+\"x\"+$2,\"size\"\n", "", {});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    std::vector<Box> boxes = ParseBoxes(run.result.err);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "320x240");
}

}  // namespace

namespace {

// The text window (the whole screen, tinted #999999 by default) lies over every sprite;
// with windowback the sprites in front of the standing pictures lie over it.
TEST(Composition, WindowbackPutsFrontSpritesOverTheTextWindow) {
    struct Case {
        const char* name;
        std::string define;
        Rgb sprite, background;
    } cases[] = {
        {"text window on top", "", Rgb{153, 0, 0}, Rgb{153, 153, 153}},
        {"windowback", "windowback\n", kRed, Rgb{153, 153, 153}},
    };
    for (const Case& c : cases) {
        GameDir game;
        game.WriteBytes("r.bmp", SolidBmp(20, 20, kRed));
        ShotRun run = RunScreenGame(game, "bg white,1\nlsp 0,\":c;r.bmp\",200,200\nprint 1\nあ@\n", "shot a\n", {"a"},
                                    c.define);
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        ASSERT_EQ(run["a"].width, 320) << c.name;
        EXPECT_EQ(ToString(run["a"].At(205, 205)), ToString(c.sprite)) << c.name;
        EXPECT_EQ(ToString(run["a"].At(150, 150)), ToString(c.background)) << c.name;
    }
}

}  // namespace

namespace {

// humanpos and underline in the define block place the next ld; the first composition
// keeps them.
TEST(Composition, HumanposAndUnderlinePlaceStandingPictures) {
    GameDir game;
    game.WriteBytes("y.bmp", SolidBmp(20, 20, kYellow));
    ShotRun run = RunScreenGame(game, "bg black,1\nld c,\":c;y.bmp\",1\ndelay 1000\n", "shot a\n", {"a"},
                                "underline 200\nhumanpos 40,100,200\n");
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ExpectPixel(run["a"], 90, 180, kYellow, "top-left at (100 - 10, 200 - 20)");
    ExpectPixel(run["a"], 109, 199, kYellow, "bottom-right");
    ExpectPixel(run["a"], 110, 199, kBlack, "right of it");
    ExpectPixel(run["a"], 100, 200, kBlack, "below the base line");
}

}  // namespace
