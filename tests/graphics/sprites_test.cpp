// Sprites: the tables' commands, visibility, cell animation on the virtual clock and the
// rotated sprites, seen in shots and compared with the drawing formulas.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine_state.h"
#include "graphics/composition.h"
#include "graphics/sprites.h"
#include "support/screen_game.h"

namespace {

void ExpectPixel(const Picture& p, int x, int y, Rgb want, const std::string& what) {
    ASSERT_EQ(p.width, 320) << what << ": no shot";
    EXPECT_EQ(ToString(p.At(x, y)), ToString(want)) << what << " at " << x << "," << y;
}

// Three 10 × 10 cells side by side: red, green, blue.
std::string ThreeCells() {
    return Bmp24(30, 10, [](int x, int) { return x < 10 ? kRed : x < 20 ? kGreen : kBlue; });
}

TEST(Sprites, CellAnimationOnTheVirtualClock) {
    struct Case {
        const char* name;
        const char* tag;
        std::vector<Rgb> cells;   // the cell shown 50, 150, 250, 350 and 450 ms after the load
    } cases[] = {
        {"wrap", ":c/3,100,0;", {kRed, kGreen, kBlue, kRed, kGreen}},
        {"stop on last", ":c/3,100,1;", {kRed, kGreen, kBlue, kBlue, kBlue}},
        {"bounce", ":c/3,100,2;", {kRed, kGreen, kBlue, kGreen, kRed}},
        {"no animation", ":c/3,100,3;", {kRed, kRed, kRed, kRed, kRed}},
        // 100 ms for cell 0, 200 for cell 1, 300 for cell 2.
        {"per-cell times", ":c/3,<100,200,300>,0;", {kRed, kGreen, kGreen, kBlue, kBlue}},
    };
    for (const Case& c : cases) {
        GameDir game;
        game.WriteBytes("cells.bmp", ThreeCells());
        // The first delay anchors the clock: the click that ends it is the time origin.
        std::string body = "bg black,1\ndelay 100000\nlsp 3,\"" + std::string(c.tag) +
                           "cells.bmp\",40,40\nprint 1\ndelay 100000\n";
        std::string autoplay = "click\nafter 50 shot s0\nafter 100 shot s1\nafter 100 shot s2\n"
                               "after 100 shot s3\nafter 100 shot s4\n";
        ShotRun run = RunScreenGame(game, body, autoplay, {"s0", "s1", "s2", "s3", "s4"});
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        for (size_t i = 0; i < c.cells.size(); ++i)
            ExpectPixel(run["s" + std::to_string(i)], 45, 45, c.cells[i], std::string(c.name) + " shot " + std::to_string(i));
    }
}

TEST(Sprites, VisibilitySwitchesAndHidingRanges) {
    struct Case {
        const char* name;
        std::string commands;
        Rgb at10, at15, at20;   // sprites 10, 15 and 20 lie at x = 10, 15 and 20 (5 wide)
    } cases[] = {
        {"all shown", "", kRed, kGreen, kBlue},
        {"lsph", "lsph 15,\":c;g.bmp\",15,0\n", kRed, kBlack, kBlue},
        {"vsp off", "vsp 20,0\n", kRed, kGreen, kBlack},
        {"vsp off and on", "vsp 20,0\nvsp 20,1\n", kRed, kGreen, kBlue},
        {"sphide range", "sphide 10,15\n", kBlack, kBlack, kBlue},
        {"spresume", "sphide 10,19\nspresume\n", kRed, kGreen, kBlue},
        {"allsphide", "allsphide\n", kBlack, kBlack, kBlack},
        {"allspresume", "allsphide\nallspresume\n", kRed, kGreen, kBlue},
        {"csp one", "csp 15\n", kRed, kBlack, kBlue},
        {"csp all", "csp -1\n", kBlack, kBlack, kBlack},
        // alpha -1 counts as 255: -300 leaves alpha 0, still named and visible.
        {"msp alpha to zero", "msp 10,0,0,-300\n", kBlack, kGreen, kBlue},
        {"amsp moves", "amsp 10,15,0\n", kBlack, kRed, kBlue},
        {"amsp alpha", "amsp 20,20,0,128\n", kRed, kGreen, Over(kBlack, kBlue, 128)},
        // The same specification again only resets the cell: the alpha stays.
        {"lsp keeps the alpha", "lsp 10,\":c;r.bmp\",10,0,128\nlsp 10,\":c;r.bmp\",10,0\n", Over(kBlack, kRed, 128),
         kGreen, kBlue},
        // A spstr string: hide 10 and 15, move 20 onto 15's place.
        {"spstr", "spstr \"C10-15 M20,15,0\"\n", kBlack, kBlue, kBlack},
    };
    for (const Case& c : cases) {
        GameDir game;
        game.WriteBytes("r.bmp", SolidBmp(5, 10, kRed));
        game.WriteBytes("g.bmp", SolidBmp(5, 10, kGreen));
        game.WriteBytes("b.bmp", SolidBmp(5, 10, kBlue));
        std::string body = "bg black,1\nlsp 10,\":c;r.bmp\",10,0\nlsp 15,\":c;g.bmp\",15,0\n"
                           "lsp 20,\":c;b.bmp\",20,0\n" + c.commands + "print 1\ndelay 1000\n";
        ShotRun run = RunScreenGame(game, body, "shot a\n", {"a"});
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        ExpectPixel(run["a"], 12, 5, c.at10, std::string(c.name) + ": sprite 10");
        ExpectPixel(run["a"], 17, 5, c.at15, std::string(c.name) + ": sprite 15");
        ExpectPixel(run["a"], 22, 5, c.at20, std::string(c.name) + ": sprite 20");
    }
}

TEST(Sprites, RotatedSprites) {
    // A 20 × 10 picture of 2 × 2 blocks. Quarter and half turns land source points exactly
    // on pixel edges, where the fixed-point stepping may fall either side; the probes sit
    // where both sides are the same block.
    auto pixel = [](int x, int y) { return Rgb{uint8_t(20 * (x / 2) + 5), uint8_t(40 * (y / 2) + 5), 200}; };
    const Rgb grey{100, 100, 100};
    auto add = [](Rgb d, Rgb s) {
        return Rgb{uint8_t(std::min(255, d.r + s.r)), uint8_t(std::min(255, d.g + s.g)), uint8_t(std::min(255, d.b + s.b))};
    };
    struct Check {
        int x, y;
        Rgb want;
    };
    struct Case {
        const char* name;
        std::string command;
        std::vector<Check> checks;
    } cases[] = {
        // Centred on (100, 100): source (u, v) = (10 + dx, 5 + dy).
        {"plain", "lsp2 0,\":c;p.bmp\",100,100,100,100,0\n",
         {{90, 95, pixel(0, 0)}, {109, 104, pixel(19, 9)}, {100, 100, pixel(10, 5)}, {89, 95, grey}, {110, 100, grey}}},
        // Half turn: (u, v) = (10 - dx, 5 - dy).
        {"half turn", "lsp2 0,\":c;p.bmp\",100,100,100,100,180\n",
         {{101, 100, pixel(8, 4)}, {109, 98, pixel(0, 6)}, {91, 104, pixel(18, 0)}}},
        // Twice as wide: u = 10 + dx / 2.
        {"double width", "lsp2 0,\":c;p.bmp\",100,100,200,100,0\n",
         {{81, 100, pixel(0, 5)}, {119, 100, pixel(19, 5)}, {80, 100, pixel(0, 5)}, {79, 100, grey}}},
        {"alpha", "lsp2 0,\":c;p.bmp\",100,100,100,100,0,128\n", {{100, 100, Over(grey, pixel(10, 5), 128)}}},
        {"additive", "lsp2add 0,\":c;p.bmp\",100,100,100,100,0\n", {{100, 100, add(grey, pixel(10, 5))}}},
        {"hidden", "lsph2 0,\":c;p.bmp\",100,100,100,100,0\n", {{100, 100, grey}}},
        {"allsp2hide", "lsp2 0,\":c;p.bmp\",100,100,100,100,0\nallsp2hide\n", {{100, 100, grey}}},
        // amsp2 folds 450 to 90 and msp2 moves the centre to (110, 100); a quarter turn
        // shows source (10 - dy, 5 + dx).
        {"amsp2 and msp2", "lsp2 0,\":c;p.bmp\",100,100,100,100,0\namsp2 0,100,100,100,100,450\nmsp2 0,10,0,0,0,0\n",
         {{110, 101, pixel(8, 4)}, {114, 99, pixel(10, 8)}, {108, 103, pixel(6, 2)}, {100, 100, grey}}},
        {"csp2", "lsp2 0,\":c;p.bmp\",100,100,100,100,0\ncsp2 0\n", {{100, 100, grey}}},
    };
    for (const Case& c : cases) {
        GameDir game;
        game.WriteBytes("p.bmp", Bmp24(20, 10, pixel));
        ShotRun run = RunScreenGame(game, "bg \"#646464\",1\n" + c.command + "print 1\ndelay 1000\n", "shot a\n", {"a"});
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        for (const Check& k : c.checks) ExpectPixel(run["a"], k.x, k.y, k.want, c.name);
    }
}

TEST(Sprites, QueriesGiveTheTableValues) {
    GameDir game;
    game.WriteBytes("cells.bmp", ThreeCells());
    ShotRun run = RunScreenGame(game,
                                "lsph 7,\":c/3,100,0;cells.bmp\",0,0\ngetspmode %1,7\ngetspsize 7,%2,%3,%4\n"
                                "vsp 7,1\ngetspmode %5,7\ngetspsize 7,%6,%7\n"
                                "itoa $1,%1\nitoa $2,%2\nitoa $3,%3\nitoa $4,%4\nitoa $5,%5\nitoa $6,%6\n"
                                "mesbox $1+\" \"+$2+\" \"+$3+\" \"+$4+\" \"+$5+\" \"+$6,\"q\"\n",
                                "", {});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    std::vector<Box> boxes = ParseBoxes(run.result.err);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "0 10 10 3 1 10");
}

TEST(Sprites, ScriptErrors) {
    struct Case {
        const char* name;
        std::string body;
        const char* title;
        const char* text;
    } cases[] = {
        {"msp unnamed", "msp 4,1,1\n", "エラー", "定義されていないスプライト4を使おうとしました。"},
        {"amsp unnamed", "amsp 4,1,1\n", "エラー", "定義されていないスプライト4を使おうとしました。"},
        {"msp2 unnamed", "msp2 9,1,1,0,0,0\n", "エラー", "定義されていないスプライト２9を使おうとしました。"},
        {"amsp2 unnamed", "amsp2 9,1,1,100,100,0\n", "エラー", "定義されていないスプライト２9を使おうとしました。"},
        {"getspmode operand", "getspmode 1,2\n", "構文エラー", "getspmodeの第一引数は数字変数です。"},
        {"getspsize second", "getspsize 1,2,%3\n", "構文エラー", "getspsizeの第ニ引数は数字変数です。"},
        {"getspsize third", "getspsize 1,%2,3\n", "構文エラー", "getspsizeの第三引数は数字変数です。"},
        {"getspsize fourth", "getspsize 1,%2,%3,4\n", "構文エラー", "getspsizeの第四引数は数字変数です。"},
        {"sprite 1000", "lsp 1000,\"x.bmp\",0,0\n", "エラー", "スプライト番号1000は範囲外です。"},
        {"sprite -2", "vsp -2,1\n", "エラー", "スプライト番号-2は範囲外です。"},
        {"rotated 256", "csp2 256\n", "エラー", "スプライト番号256は範囲外です。"},
        {"bad spstr", "spstr \"X1\"\n", "エラー", "拡張ボタン指定が間違っています：X1"},
    };
    for (const Case& c : cases) ExpectScreenGameError("", c.body, c.title, c.text, c.name);
}

// The cell stepping rules, one step at a time past each cell's time.
TEST(SpriteCells, LoopModes) {
    struct Case {
        int loopMode;
        std::vector<int> cells;
    } cases[] = {
        {0, {1, 2, 0, 1, 2, 0}},
        {1, {1, 2, 2, 2, 2, 2}},
        {2, {1, 2, 1, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        ImageObject o;
        o.cellCount = 3;
        o.cellInterval = 100;
        o.loopMode = c.loopMode;
        uint32_t now = 0;
        for (size_t i = 0; i < c.cells.size(); ++i) {
            EXPECT_FALSE(AdvanceCell(o, now + 100)) << "mode " << c.loopMode << ": not due at exactly 100 ms";
            now += 101;
            bool moved = AdvanceCell(o, now);
            EXPECT_EQ(o.cell, c.cells[i]) << "mode " << c.loopMode << " step " << i;
            // A stop at the end changes nothing and does not restart the cell's time.
            if (!moved) EXPECT_EQ(o.animStartTime, 202u) << "mode " << c.loopMode;
            else now = o.animStartTime;
        }
    }
}

TEST(DirtyRect, GrowsAndStaysOnTheScreen) {
    engine.screenWidth = 320;
    engine.screenHeight = 240;
    EmptyDirtyRect();
    AddDirty(10, 20, 30, 40);
    AddDirty(-5, 25, 400, 35);
    DirtyRectangle d = screen.dirty;
    EXPECT_EQ(d.left, 0);
    EXPECT_EQ(d.top, 20);
    EXPECT_EQ(d.right, 319);
    EXPECT_EQ(d.bottom, 40);

    // A rotated sprite dirties the square of side trunc(sqrt(w'^2 + h'^2) + 1) round its centre.
    EmptyDirtyRect();
    Sprite2 s;
    MakeSurface(&s.image.surface, 30, 40, 24);
    s.cx = 100;
    s.cy = 100;
    s.xScale = 200;
    s.yScale = 50;
    AddSprite2Dirty(s);   // w' = 60, h' = 20: d = 64
    d = screen.dirty;
    EXPECT_EQ(d.left, 68);
    EXPECT_EQ(d.top, 68);
    EXPECT_EQ(d.right, 132);
    EXPECT_EQ(d.bottom, 132);
    EmptyDirtyRect();
}

}  // namespace

namespace {

// The game-start reset forgets the sprites, the standing pictures, the hiding range and
// the filters; the global %300 tells the second start from the first.
TEST(Sprites, GameStartResetClearsTheScreenState) {
    GameDir game;
    game.WriteBytes("r.bmp", SolidBmp(20, 20, kRed));
    ShotRun run = RunScreenGame(game,
                                "if %300 == 1 goto *again\nmov %300,1\n"
                                "lsp 5,\":c;r.bmp\",10,10\nlsp2 0,\":c;r.bmp\",100,100,100,100,0\n"
                                "ld c,\":c;r.bmp\",1\nsphide 0,4\nmonocro #00ff00\nallsp2hide\nprint 1\nreset\n"
                                "*again\nbg white,1\nlsp 3,\":c;r.bmp\",50,50\nprint 1\ndelay 1000\n",
                                "shot a\n", {"a"});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const Picture& a = run["a"];
    ExpectPixel(a, 15, 15, kWhite, "sprite 5 forgotten");
    ExpectPixel(a, 100, 100, kWhite, "rotated sprite forgotten");
    ExpectPixel(a, 160, 230, kWhite, "standing picture forgotten");
    ExpectPixel(a, 55, 55, kRed, "no hiding range, allsp2hide or tint after the reset");
}

}  // namespace
