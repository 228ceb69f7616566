// Display statements as a game meets them: layout and line breaking, the in-text
// controls, the waits they stop at, and the text-line subroutines.
#include <gtest/gtest.h>

#include "support/scenario.h"
#include "support/screen_pictures.h"

namespace {

// The default window: text at (21, 16), cells of 26 × 28 pixels, 23 columns, 16 rows.
constexpr int kLeft = 21, kTop = 16, kPitchX = 26, kPitchY = 28;

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A game whose *start runs `body`, then shows the cursor's pixel position in a box "pos".
std::string WithPos(const std::string& define, const std::string& body) {
    return "*define\n" + define + "game\n*start\n" + body +
           "getcursorpos %90,%91\nitoa $90,%90\nitoa $91,%91\nmesbox $90+\",\"+$91,\"pos\"\nend\n";
}

std::string Pos(int column, int line) {
    return std::to_string(kLeft + column * kPitchX) + "," + std::to_string(kTop + line * kPitchY);
}

int Pos0X(int column) { return kLeft + column * kPitchX; }

RunResult RunGame(const std::string& script, const std::string& autoplay = "") {
    GameDir game;
    game.WriteScript("0.txt", script);
    return game.RunWithAutoplay(autoplay);
}

TEST(DisplayStatement, LineBreaksAndKinsoku) {
    struct Case {
        const char* name;
        std::string define, body;
        std::string want;
    } cases[] = {
        // A trailing `/` keeps the cursor on the line, so the break shows in the column.
        {"fits on the line", "", Repeat("あ", 22) + "/\n", Pos(22, 0)},
        {"full line breaks after the last cell", "", Repeat("あ", 23) + "/\n", Pos(0, 1)},
        {"one more goes to the next line", "", Repeat("あ", 24) + "/\n", Pos(1, 1)},
        // The 23rd character keeps the full stop company on the next line.
        {"no line start: 。", "", Repeat("あ", 23) + "。/\n", Pos(2, 1)},
        {"no line start: two in a row", "", Repeat("あ", 22) + "」。/\n", Pos(3, 1)},
        // An opening bracket never ends a line: it moves down with the next character.
        {"no line end: 「", "", Repeat("あ", 22) + "「い/\n", Pos(2, 1)},
        {"kinsoku off breaks at the limit", "", "kinsoku off\n" + Repeat("あ", 23) + "。/\n", Pos(1, 1)},
        {"kinsoku on again", "", "kinsoku off\nkinsoku on\n" + Repeat("あ", 23) + "。/\n", Pos(2, 1)},
        {"setkinsoku replaces the sets", "setkinsoku \"い\",\"\"\n", Repeat("あ", 23) + "。/\n", Pos(1, 1)},
        {"addkinsoku adds to them", "addkinsoku \"い\",\"\"\n", Repeat("あ", 23) + "い/\n", Pos(2, 1)},
        // Automatic breaks are indented; a line of the script starts at column 0.
        {"indent", "", "indent 1\n" + Repeat("あ", 24) + "/\n", Pos(2, 1)},
        {"indent not after a script line", "", "indent 1\nあ\nい/\n", Pos(1, 1)},
        {"a statement ends with a line feed", "", "あいう\n", Pos(0, 1)},
        {"br", "", "あ/\nbr\n", Pos(0, 1)},
        {"locate", "", "locate 5,3\nあ/\n", Pos(6, 3)},
        // Blanks are skipped; half-width bytes take a cell two at a time.
        {"blanks and half-width pairs", "", "あ い\tabcd/\n", Pos(4, 0)},
    };
    for (const Case& c : cases) {
        RunResult r = RunGame(WithPos(c.define, c.body));
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
        EXPECT_EQ(BoxText(r, "pos"), c.want) << c.name;
    }
}

TEST(DisplayStatement, VerticalWritingRunsDownAndRightToLeft) {
    // 17 characters in columns of 16 rows: the 17th starts the second column.
    RunResult r = RunGame(WithPos("", "tateyoko 1\n" + Repeat("あ", 17) + "/\n"));
    ASSERT_EQ(r.status, 0) << r.err;
    // Column 1 of the page (cursorLine 1) is the second from the right.
    EXPECT_EQ(BoxText(r, "pos"), std::to_string(kLeft + (23 - 1 - 1) * kPitchX) + "," + std::to_string(kTop + 1 * kPitchY));
}

TEST(DisplayStatement, GetnextlineAndGetcursorpos) {
    RunResult r = RunGame("*define\ngame\n*start\nあいう/\ngetnextline %1,%2\nitoa $1,%1\nitoa $2,%2\n"
                          "mesbox $1+\",\"+$2,\"next\"\nend\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(BoxText(r, "next"), std::to_string(kLeft) + "," + std::to_string(kTop + kPitchY));
}

TEST(DisplayStatement, BracesAssignVariablesAndDrawNothing) {
    RunResult r = RunGame(WithPos("", "あ{%5,10, $2,abc ,%6,-7}い/\nitoa $1,%5\nitoa $3,%6\n"
                                      "mesbox $1+\" \"+$2+\" \"+$3,\"vars\"\n"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(BoxText(r, "vars"), "10 abc  -7");
    EXPECT_EQ(BoxText(r, "pos"), Pos(2, 0));
}

// Waits counted on the virtual clock: autoclick ends every click wait after 100 ms, and
// textspeed 0 draws without delay.
TEST(DisplayStatement, WaitsAndWhereTheyLeaveTheCursor) {
    struct Case {
        const char* name;
        std::string define, body;
        int waits;
        std::string pos;
    } cases[] = {
        {"click then page wait", "", "あいう@えお\\\n", 2, Pos(0, 0)},
        {"a page wait starts a new page", "", "あいう\\かき/\n", 1, Pos(2, 0)},
        {"_ drops the wait after it", "", "あ_@い_\\/\n", 0, Pos(2, 0)},
        // clickstr: a click wait, then a page wait within the last two lines.
        {"clickstr click wait", "clickstr \"。\",2\n", "locate 0,13\nあ。い/\n", 1, Pos(3, 13)},
        {"clickstr page wait", "clickstr \"。\",2\n", "locate 0,14\nあ。い/\n", 1, Pos(1, 0)},
        {"clickstr waits after a run", "clickstr \"。\",2\n", "あ。。い/\n", 1, Pos(4, 0)},
        {"clickstr not before a written wait", "clickstr \"。\",2\n", "あ。@い/\n", 1, Pos(3, 0)},
        {"clickstr suppressed by _", "clickstr \"。\",2\n", "あ_。い/\n", 0, Pos(3, 0)},
        {"linepage", "linepage\n", "あ\nい\n", 2, Pos(0, 0)},
        {"linepage2 near the end", "linepage2 1\n", "locate 0,14\nあ\nい\n", 2, Pos(0, 0)},
        {"!w waits", "", "あ!w300い/\n", 3, Pos(2, 0)},
    };
    for (const Case& c : cases) {
        RunResult r = RunGame(WithPos(c.define, "textspeed 0\nautoclick 100\nresettimer\n" + c.body +
                                                    "gettimer %0\nitoa $0,%0\nmesbox $0,\"t\"\n"),
                              "wait 100000\n");
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
        int ms = std::stoi(BoxText(r, "t"));
        EXPECT_GE(ms, c.waits * 100) << c.name;
        EXPECT_LT(ms, c.waits * 100 + 60) << c.name;
        EXPECT_EQ(BoxText(r, "pos"), c.pos) << c.name;
    }
}

TEST(DisplayStatement, WaitCursorsStandAfterTheText) {
    GameDir game;
    // Three cells of 10 × 10 on the top-left key colour: red for click waits, green for
    // page waits.
    auto cursor = [](Rgb c) { return Bmp24(30, 10, [c](int x, int y) { return x == 0 && y == 0 ? Rgb{0, 0, 255} : c; }); };
    game.WriteBytes("cursor0.bmp", cursor({255, 0, 0}));
    game.WriteBytes("cursor1.bmp", cursor({0, 255, 0}));
    game.WriteScript("0.txt", "*define\ngame\n*start\nあいう@えお\\\nsetcursor 0,\":l/3,160,2;cursor1.bmp\",4,-3\n"
                              "abssetcursor 1,\":l/3,160,2;cursor0.bmp\",300,200\nか@き\\\nend\n");
    std::string shots = game.path() + "/shots";
    // Each shot comes after the cursor's first interval, when it has been drawn.
    RunResult r = game.RunWithAutoplay("wait 400\nshot click\nclick\nwait 400\nshot page\nclick\n"
                                       "wait 400\nshot moved\nclick\nwait 400\nshot absolute\nclick\n",
                                       {"--shots", shots});
    ASSERT_EQ(r.status, 0) << r.err;
    const Rgb red{255, 0, 0}, green{0, 255, 0};
    Picture click = ReadPng(shots + "/click.png"), page = ReadPng(shots + "/page.png");
    Picture moved = ReadPng(shots + "/moved.png"), absolute = ReadPng(shots + "/absolute.png");
    ASSERT_EQ(click.width, 640);
    ASSERT_EQ(absolute.width, 640);
    // The click cursor at the fourth cell of line 0, the page cursor at the sixth.
    EXPECT_EQ(click.At(Pos0X(3) + 5, kTop + 5), red);
    EXPECT_EQ(page.At(Pos0X(5) + 5, kTop + 5), green);
    EXPECT_NE(page.At(Pos0X(3) + 5, kTop + 5), red) << "the click cursor's background is put back";
    // setcursor: relative to the next cell; abssetcursor: a screen position.
    EXPECT_EQ(moved.At(Pos0X(1) + 4 + 5, kTop - 3 + 5), green);
    EXPECT_EQ(absolute.At(305, 205), red);
}

TEST(DisplayStatement, AOneCellCursorIsNotShown) {
    GameDir game;
    game.WriteBytes("one.bmp", SolidBmp(10, 10, Rgb{255, 0, 0}));
    game.WriteScript("0.txt", "*define\ngame\n*start\nsetcursor 0,\":c;one.bmp\",0,0\nあいう@\nend\n");
    std::string shots = game.path() + "/shots";
    RunResult r = game.RunWithAutoplay("wait 1000\nshot click\nclick\n", {"--shots", shots});
    ASSERT_EQ(r.status, 0) << r.err;
    Picture click = ReadPng(shots + "/click.png");
    ASSERT_EQ(click.width, 640);
    EXPECT_NE(click.At(Pos0X(3) + 5, kTop + 5), (Rgb{255, 0, 0}));
}

TEST(DisplayStatement, TextSpeedOnTheVirtualClock) {
    struct Case {
        const char* name;
        std::string define, body, autoplay;
        int low, high;
    } cases[] = {
        {"textspeed 20 per character", "", "textspeed 20\nあいうえお/\n", "", 100, 130},
        {"!s changes the speed", "", "textspeed 10\nあ!s50いう/\n", "", 110, 140},
        {"the menu's speed", "defaultspeed 80,30,0\n", "textspeed -1\nあいう/\n", "", 90, 120},
        {"the menu's fast speed", "", "textspeed -1\nあいう/\n", "after 0 menu 40016\n", 0, 20},
        {"!sd is the menu's speed", "defaultspeed 80,30,0\n", "textspeed 10\n!sdあいう/\n", "", 90, 120},
        // Skip mode draws without delay and passes the click waits.
        {"skip mode", "", "textspeed 40\nあいう@えお@/\n", "after 0 menu 40006\n", 0, 20},
        // Holding the skip key: no character delays and no waits.
        {"skip key held", "", "textspeed 40\nあいう@えお\\かき/\n", "after 0 down ctrl\n", 0, 40},
        // A click during the delays (800 ms of them) shows the rest of the statement at
        // once; after a wait the delays come back. The first click starts the clock of
        // the "after" events.
        {"click shows the rest", "", "click\nresettimer\ntextspeed 40\n" + Repeat("あ", 20) + "/\n",
         "click\nafter 100 click\n", 95, 130},
        {"the delays come back after a wait", "",
         "click\nresettimer\ntextspeed 40\nあいう@えお@" + Repeat("か", 10) + "\\\n", "click\nafter 100 click\n",
         560, 680},
        // clickskippage: the rest of the page goes without delays and without its @ waits.
        // !d is a delay that a click ends, !w one that it does not.
        {"!d ends at a click", "", "click\nresettimer\ntextspeed 0\nあ!d1000い/\n", "click\nafter 100 click\n", 95, 130},
        {"!w does not", "", "click\nresettimer\ntextspeed 0\nあ!w300い/\n", "click\nafter 100 click\n", 300, 330},
        {"clickskippage", "clickskippage\n",
         "click\nresettimer\ntextspeed 40\nあいう@えお@" + Repeat("か", 10) + "\\\n", "click\nafter 100 click\n",
         95, 140},
        // automode_time -100: 100 ms per character of the statement (30 here) per wait.
        {"auto mode per character", "", "textspeed 0\nautomode_time -100\n" + Repeat("あ", 29) + "@/\n",
         "menu 40019\nwait 100000\n", 3000, 3030},
    };
    for (const Case& c : cases) {
        RunResult r = RunGame("*define\n" + c.define + "game\n*start\nresettimer\n" + c.body +
                                  "gettimer %0\nitoa $0,%0\nmesbox $0,\"t\"\nend\n",
                              c.autoplay);
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
        int ms = std::stoi(BoxText(r, "t"));
        EXPECT_GE(ms, c.low) << c.name;
        EXPECT_LE(ms, c.high) << c.name;
    }
}

TEST(DisplayStatement, TextgosubRoundTrip) {
    // Each wait point calls *tg, which counts and finishes it with texec.
    RunResult r = RunGame(WithPos("textgosub *tg\n", "あいう@えお\\\nかき/\nitoa $1,%1\nmesbox $1,\"calls\"\n") +
                          "*tg\ninc %1\ntexec\nreturn\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(BoxText(r, "calls"), "2");
    EXPECT_EQ(BoxText(r, "pos"), Pos(2, 0));   // the page wait point started a new page
}

TEST(DisplayStatement, TexecEndsTheLineOfAWaitAtTheLineEnd) {
    // A click wait point at the end of its line: texec gives the line feed the statement
    // did not reach.
    RunResult r = RunGame(WithPos("textgosub *tg\n", "あいう@\nかき/\n") + "*tg\ntexec\nreturn\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(BoxText(r, "pos"), Pos(2, 1));
}

TEST(DisplayStatement, TextgosubAtAnInsertedWait) {
    // The rest of the line after the clickstr character is read again after *tg.
    RunResult r = RunGame(WithPos("clickstr \"。\",0\ntextgosub *tg\n", "あ。いう/\nitoa $1,%1\nmesbox $1,\"calls\"\n") +
                          "*tg\ninc %1\ntexec\nreturn\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(BoxText(r, "calls"), "1");
    EXPECT_EQ(BoxText(r, "pos"), Pos(4, 0));
}

TEST(DisplayStatement, PretextgosubRunsBeforeEachLine) {
    RunResult r = RunGame(WithPos("pretextgosub *pt\n", "あい\nうえお/\nitoa $1,%1\nmesbox $1,\"calls\"\n") +
                          "*pt\ninc %1\nreturn\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(BoxText(r, "calls"), "2");
    EXPECT_EQ(BoxText(r, "pos"), Pos(3, 1));
}

TEST(DisplayStatement, PuttextShowsAString) {
    RunResult r = RunGame(WithPos("", "mov $1,\"あいう/\"\nputtext $1\n"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(BoxText(r, "pos"), Pos(3, 0));
}

TEST(DisplayStatement, Errors) {
    struct Case {
        std::string body;
        const char* title;
        const char* message;
    } cases[] = {
        {"locate 0,15\nbr\n", "エラー", "文字が枠をはみ出してしまいました。"},
        {"locate 0,15\n" + Repeat("あ", 24) + "\n", "エラー", "文字が枠をはみ出してしまいました。"},
        {"あ/い\n", "エラー", "表示文中の、/の次は改行文字でなければなりません。"},
        {"あ{x,1}\n", "エラー", "表示文中の{}の指定が間違っています。"},
        {"あ{%1 2}\n", "エラー", "表示文中の{}の指定が間違っています。"},
        {"kinsoku maybe\n", "エラー", "kinsoku命令にはonかoffを指定してください。"},
        {"getcursorpos 1,%0\n", "構文エラー", "getcurposの第１，２引数は数字変数です。"},
        {"getnextline %0,$1\n", "構文エラー", "getnextlineの第１，２引数は数字変数です。"},
        {"locate 30,0\nあ\n", "エラー！", "文字がウィンドウからはみ出ました"},
        {"textmode 0\nあ\n", "エラー！", "textmodeが非表示設定なのに文字を書こうとしました。"},
        {"setcursor 2,\"x.bmp\",0,0\n", "エラー", "カーソルは０（通常）と１（クリック消去用）です。"},
    };
    for (const Case& c : cases) {
        RunResult r = RunGame("*define\ngame\n*start\n" + c.body + "end\n");
        EXPECT_EQ(r.status, 1) << c.body;
        std::vector<Box> boxes = ParseBoxes(r.err);
        ASSERT_EQ(boxes.size(), 1u) << c.body << "\n" << r.err;
        EXPECT_EQ(boxes[0].title, c.title) << c.body;
        EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('\n')), c.message) << c.body;
    }
}

TEST(DisplayStatement, TextgosubStackLimit) {
    // A text subroutine that never returns fills the call stack at a wait point.
    RunResult r = RunGame("*define\ntextgosub *tg\ngame\n*start\n*loop\n@\ngoto *loop\n*tg\ngoto *loop\n");
    EXPECT_EQ(r.status, 1);
    std::vector<Box> boxes = ParseBoxes(r.err);
    ASSERT_EQ(boxes.size(), 1u) << r.err;
    EXPECT_EQ(boxes[0].title, "スタックエラー");
    EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('\n')), "textgosub処理のせいでスタックが溢れました。");
}

}  // namespace
