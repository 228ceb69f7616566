// Text reaching the screen in a headless run: the window's tint, a text sprite and a
// string picture in the shots, and the window commands' errors as the player sees them.
#include <gtest/gtest.h>

#include "support/screen_game.h"

namespace {

// Pixels of the shot inside a rectangle that `pick` accepts.
template <class F>
int Count(const Picture& p, int left, int top, int right, int bottom, F pick) {
    int n = 0;
    for (int y = top; y <= bottom && y < p.height; ++y)
        for (int x = left; x <= right && x < p.width; ++x) n += pick(p.At(x, y)) ? 1 : 0;
    return n;
}

}  // namespace

TEST(TextScenario, WindowTextSpriteAndStringPictureInTheShot) {
    GameDir game;
    ShotRun run = RunScreenGame(game,
                                "bg \"#808080\",1\n"
                                "setwindow 10,170,12,3,20,20,0,4,0,1,1,#000000,0,160,319,239\n"
                                "strsp 5,\"文字を表示\",20,20,5,1,32,32,2,0,1,1,#ffff00\n"
                                "lsp 6,\":s/24,24,0;#ff0000赤い字\",20,100\n"
                                "print 1\n"
                                "texton\n"   // after them: a picture change hides the window
                                "delay 1000\n",
                                "shot a\n", {"a"});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const Picture& a = run["a"];
    ASSERT_EQ(a.width, 320);
    // The window tinted black over the grey background; the picture above it untouched.
    EXPECT_EQ(ToString(a.At(5, 200)), ToString(Rgb{0, 0, 0}));
    EXPECT_EQ(ToString(a.At(5, 150)), ToString(Rgb{128, 128, 128}));
    // The text sprite: solid yellow strokes, their smoothed edges between yellow and grey,
    // and the black shadow; nothing of it outside its cell.
    auto yellow = [](Rgb c) { return c.r == 255 && c.g == 255 && c.b == 0; };
    auto edge = [](Rgb c) { return c.b < 128 && c.r > c.b && c.r != 255; };
    EXPECT_GT(Count(a, 20, 20, 20 + 5 * 34 + 3, 20 + 34, yellow), 200);
    EXPECT_GT(Count(a, 20, 20, 20 + 5 * 34 + 3, 20 + 34, edge), 20);
    EXPECT_EQ(Count(a, 0, 0, 319, 19, yellow), 0);
    // The string picture: red strokes from the ":s" tag.
    auto red = [](Rgb c) { return c.r == 255 && c.g == 0 && c.b == 0; };
    EXPECT_GT(Count(a, 20, 100, 20 + 3 * 24 + 3, 100 + 26, red), 50);
}

TEST(TextScenario, WindowCommandErrorsEndTheRun) {
    struct Case { const char* body; const char* message; };
    const Case cases[] = {
        {"setwindow 0,0,-3,3,20,20,0,4,0,1,1,#000000,0,160,319,239\n",
         "setwindowの縦横文字数指定が間違っています。"},
        {"setcolor 300,#ffffff\n", "setcolorの番号は0-255です"},
        {"spfont cancel\n", "spfontの引数は、文字列もしくはclearです。"},
    };
    for (const Case& c : cases) {
        GameDir game;
        ShotRun run = RunScreenGame(game, c.body, "", {});
        EXPECT_EQ(run.result.status, 1) << c.body;
        std::vector<Box> boxes = ParseBoxes(run.result.err);
        ASSERT_FALSE(boxes.empty()) << c.body;
        EXPECT_EQ(boxes[0].title, "エラー");
        EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('\n')), c.message);
    }
}
