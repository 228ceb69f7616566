// Buttons as a player meets them: highlights under the pointer, sprite buttons changing
// cell, the value a click, a key, the wheel or the time returns, the settings of the
// table, and the errors.
#include <gtest/gtest.h>

#include "sound/sound_game.h"
#include "support/screen_game.h"

namespace {

// The highlight picture: every pixel tells where it lies.
Rgb MenuPixel(int x, int y) { return {uint8_t(x % 256), uint8_t(y), 200}; }
const Rgb kGrey{128, 128, 128};

void WritePictures(GameDir& game) {
    game.WriteBytes("menu.bmp", Bmp24(320, 240, MenuPixel));
    // Two cells of 20 × 20: red, then green.
    game.WriteBytes("two.bmp", Bmp24(40, 20, [](int x, int) { return x < 20 ? kRed : kGreen; }));
    game.WriteBytes("blue.bmp", SolidBmp(20, 20, kBlue));
    // Its left half has the top-left pixel's colour: transparent by the default mode.
    game.WriteBytes("half.bmp", Bmp24(20, 20, [](int x, int) { return x < 10 ? kBlack : kWhite; }));
}

// Four picture buttons on a grey screen.
const std::string kScreen = "bg \"#808080\",1\nbtndef \"menu.bmp\"\n";
const std::string kFour =
    "btn 1,100,100,100,40,0,0\nbtn 2,20,20,60,30,0,0\nbtn 5,20,180,60,30,0,0\nbtn 6,240,180,60,30,0,0\n";
const char* const kOn1 = "150 120";
const char* const kOn2 = "50 35";
const char* const kOn5 = "50 195";
const char* const kOn6 = "270 195";
const char* const kOnNone = "300 20";

// Shows %0 (and %1 after a comma when `two`) in a box "r".
std::string ShowResult(bool two = false) {
    return two ? "itoa $90,%0\nitoa $91,%1\nmesbox $90+\",\"+$91,\"r\"\n" : "itoa $90,%0\nmesbox $90,\"r\"\n";
}

// Pixels of the area that differ from what `want` gives.
template <class F>
int Wrong(const Picture& p, const Area& a, F want) {
    int n = 0;
    for (int y = a.top; y <= a.bottom; ++y)
        for (int x = a.left; x <= a.right; ++x) n += p.At(x, y) == want(x, y) ? 0 : 1;
    return n;
}
int WrongColour(const Picture& p, const Area& a, Rgb c) {
    return Wrong(p, a, [c](int, int) { return c; });
}
// Pixels outside the area that are not grey.
int NotGreyOutside(const Picture& p, const Area& a) {
    int n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            bool inside = x >= a.left && x <= a.right && y >= a.top && y <= a.bottom;
            n += !inside && !(p.At(x, y) == kGrey) ? 1 : 0;
        }
    return n;
}

struct ResultCase {
    const char* name;
    std::string define, setup, autoplay;
    std::string want;
};

void ExpectResults(const std::vector<ResultCase>& cases, const std::string& wait = "btnwait %0\n",
                   bool showTimer = false) {
    for (const ResultCase& c : cases) {
        GameDir game;
        WritePictures(game);
        std::string body = kScreen + kFour + c.setup + wait + (showTimer ? "getbtntimer %1\n" : "") + ShowResult(showTimer);
        ShotRun run = RunScreenGame(game, body, c.autoplay + "\n", {}, c.define);
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        EXPECT_EQ(BoxText(run.result, "r"), c.want) << c.name;
    }
}

std::string Move(const char* at) { return std::string("move ") + at; }
std::string Click(const char* at) { return std::string("click ") + at; }

}  // namespace

TEST(Buttons, PictureButtonHighlightsUnderThePointer) {
    GameDir game;
    WritePictures(game);
    ShotRun run = RunScreenGame(game, kScreen + kFour + "btnwait %0\n" + ShowResult() + "btnwait2 %0\n" + ShowResult(),
                                "shot open\nmove 150 120\nshot hover\nmove 160 130\nshot still\nmove 50 35\n"
                                "shot other\nmove 300 20\nshot none\nclick 150 120\nclick 150 120\n",
                                {"open", "hover", "still", "other", "none"});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const Area one{100, 100, 199, 139}, two{20, 20, 79, 49};
    // Nothing is drawn until the pointer is over a button.
    const Picture& open = run["open"];
    ASSERT_EQ(open.width, 320);
    EXPECT_EQ(NotGreyOutside(open, {0, 0, -1, -1}), 0);
    // The area (0, 0)-(99, 39) of the picture shows over the button, nothing elsewhere.
    const Picture& hover = run["hover"];
    EXPECT_EQ(Wrong(hover, one, [](int x, int y) { return MenuPixel(x - 100, y - 100); }), 0);
    EXPECT_EQ(NotGreyOutside(hover, one), 0);
    EXPECT_TRUE(run["still"].pixels == hover.pixels);
    // Moving to another button restores the first; its own source area is (0, 0) too.
    const Picture& other = run["other"];
    EXPECT_EQ(Wrong(other, two, [](int x, int y) { return MenuPixel(x - 20, y - 20); }), 0);
    EXPECT_EQ(NotGreyOutside(other, two), 0);
    EXPECT_TRUE(run["none"].pixels == open.pixels);
    // The click chooses 1 and empties the table: the same click then finds nothing.
    std::vector<Box> boxes = ParseBoxes(run.result.err);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "1");
    EXPECT_EQ(boxes[1].text, "0");
}

TEST(Buttons, TheHighlightComesFromTheSourceArea) {
    GameDir game;
    WritePictures(game);
    ShotRun run = RunScreenGame(game, kScreen + "btn 3,40,60,30,20,150,200\nbtnwait %0\n", "move 50 70\nshot hover\n",
                                {"hover"});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const Area b{40, 60, 69, 79};
    EXPECT_EQ(Wrong(run["hover"], b, [](int x, int y) { return MenuPixel(x - 40 + 150, y - 60 + 200); }), 0);
    EXPECT_EQ(NotGreyOutside(run["hover"], b), 0);
}

TEST(Buttons, ClicksAndTheTable) {
    ExpectResults({
        {"a click on a button", "", "", Click(kOn1), "1"},
        {"a click outside every button", "", "", Click(kOnNone), "0"},
        {"a right click", "", "", "rclick " + std::string(kOn1), "-1"},
        {"two overlapping: the later wins", "", "btn 7,150,110,40,20,0,0\n", "click 160 115", "7"},
        {"the edges count", "", "", "click 199 139", "1"},
        {"one past the edge", "", "", "click 200 139", "0"},
        {"maskbtn: at the mask", "", "maskbtn 5\n", Click(kOn5), "0"},
        {"maskbtn: above it", "", "maskbtn 5\n", Click(kOn6), "6"},
        {"delbtn", "", "delbtn 1\n", Click(kOn1), "0"},
        {"delbtn leaves the others", "", "delbtn 1\n", Click(kOn2), "2"},
        {"btncancel removes the last ones", "", "btncancel 2\n", Click(kOn5), "0"},
        {"btncancel keeps the first ones", "", "btncancel 2\n", Click(kOn2), "2"},
        {"btncancel of more than there are", "", "btncancel 9\nbtn 4,20,180,60,30,0,0\n", Click(kOn5), "4"},
        {"spbtn2 replaces in place", "", "lsp 10,\"blue.bmp\",240,20\nspbtn2 10,2\n", Click(kOn2), "0"},
        {"the replaced button is the sprite's", "", "lsp 10,\"blue.bmp\",240,20\nspbtn2 10,2\n", "click 250 30", "2"},
        {"spbtn2 of a new value appends", "", "lsp 10,\"blue.bmp\",240,20\nspbtn2 10,8\n", "click 250 30", "8"},
        {"btndef empties the table", "", "btndef \"menu.bmp\"\n", Click(kOn1), "0"},
        // Numbers far outside the screen and the picture: the hover shows what lies inside.
        {"a button with extreme numbers", "",
         "btndef \"menu.bmp\"\nbtn 3,-50,-50,2147483647,2147483647,-2147483648,2147483647\n"
         "btn 4,2147483000,10,2000,10,0,0\nbtn 5,10,200,100,30,2147483000,-2147483000\n",
         "move 10 10\nmove 20 210\nmove 300 10\nclick 300 10", "3"},
        {"btndef clear empties it too", "", "btndef clear\n", Click(kOn1), "0"},
        {"a wheel turn does nothing by itself", "", "", "wheel up\n" + Click(kOn2), "2"},
        {"getmouseover returns on hovering", "", "getmouseover 2,5\n", Move(kOn2), "2"},
        {"getmouseover outside its range", "", "getmouseover 2,5\n", Move(kOn6) + "\n" + Click(kOn1), "1"},
        {"getmouseover with lo 0 is off", "", "getmouseover 0,5\n", Move(kOn2) + "\n" + Click(kOn1), "1"},
        {"btndown chooses on the press", "", "btndown 1\n", Click(kOn5), "5"},
        // The click command before the wait leaves the pointer over button 1.
        {"btnarea: above the line", "", "click\nbtnarea 100\n", Click(kOn1) + "\nmove 150 99", "-4"},
        {"btnarea: on the line is free", "", "click\nbtnarea 100\n", Click(kOn1) + "\nmove 150 100\n" + Click(kOn1), "1"},
        {"btnarea: outside when the wait starts", "", "btnarea 100\n", "", "-4"},
        {"btnarea negative: below the line", "", "click\nbtnarea -150\n", Click(kOn1) + "\nmove 150 151", "-4"},
        {"btnarea negative: on the line is free", "", "click\nbtnarea -150\n", Click(kOn1) + "\nmove 150 150\n" + Click(kOn1), "1"},
        {"getskipoff: skip mode", "", "getskipoff\n", "menu 40006", "-60"},
        {"getskipoff: auto mode", "", "getskipoff\n", "menu 40019", "-61"},
        {"btndef clears getskipoff", "", "getskipoff\nbtndef \"menu.bmp\"\n" + kFour, "menu 40019\n" + Click(kOn2), "2"},
    });
}

TEST(Buttons, WaitsKeepOrEmptyTheTable) {
    GameDir game;
    WritePictures(game);
    // btnwait2 keeps the table; btnwait empties it on a value above 0 but not on 0 or -1.
    ShotRun run = RunScreenGame(game,
                                kScreen + kFour + "btnwait2 %0\n" + ShowResult() + "btnwait %0\n" + ShowResult() +
                                    "btnwait %0\n" + ShowResult() + "btnwait %0\n" + ShowResult() + "btnwait2 %0\n" +
                                    ShowResult(),
                                Click(kOn1) + "\n" + Click(kOnNone) + "\nrclick\n" + Click(kOn6) + "\n" + Click(kOn6) + "\n",
                                {});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    std::vector<std::string> got;
    for (const Box& b : ParseBoxes(run.result.err)) got.push_back(b.text);
    EXPECT_EQ(got, (std::vector<std::string>{"1", "0", "-1", "6", "0"}));
}

TEST(Buttons, TimeoutsAndTheTimer) {
    ExpectResults(
        {
            {"btntime with no input", "", "btntime 3000\n", "wait 4000", "-2,3000"},
            {"btntimer is the same", "", "btntimer 500\n", "wait 1000", "-2,500"},
            {"with usewheel the timeout is -5", "usewheel\n", "btntime 300\n", "wait 1000", "-5,300"},
        },
        "btnwait %0\n", true);
    // A click: the time the wait took.
    for (const char* setup : {"btntime 3000\n", "btntime 300\nbtndef \"menu.bmp\"\n"}) {
        GameDir game;
        WritePictures(game);
        ShotRun run = RunScreenGame(game, kScreen + setup + kFour + "btnwait %0\ngetbtntimer %1\n" + ShowResult(true),
                                    "wait 1000\n" + Click(kOn1) + "\n", {});
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        std::string r = BoxText(run.result, "r");
        ASSERT_EQ(r.rfind("1,", 0), 0u) << setup << r;
        int ms = std::stoi(r.substr(2));
        EXPECT_GE(ms, 1000) << setup;
        EXPECT_LT(ms, 1100) << setup;
    }
}

TEST(Buttons, KeysAndTheWheel) {
    ExpectResults({
        {"usewheel: up", "usewheel\n", "", "wheel up", "-2"},
        {"usewheel: down", "usewheel\n", "", "wheel down", "-3"},
        {"getenter", "", "getenter\n", "key enter", "-19"},
        {"without getenter Enter is a click", "", "", Move(kOn2) + "\nkey enter", "2"},
        {"gettab", "", "gettab\n", "key tab", "-20"},
        {"getfunction: F1", "", "getfunction\n", "key f1", "-21"},
        {"getfunction: F12", "", "getfunction\n", "key f12", "-32"},
        {"getcursor: up", "", "getcursor\n", "key up", "-40"},
        {"getcursor: right", "", "getcursor\n", "key right", "-41"},
        {"getcursor: down", "", "getcursor\n", "key down", "-42"},
        {"getcursor: left", "", "getcursor\n", "key left", "-43"},
        {"getpage: page up", "", "getpage\n", "key pageup", "-12"},
        {"getpage: page down", "", "getpage\n", "key pagedown", "-13"},
        {"getpageup: page up", "", "getpageup\n", "key pageup", "-12"},
        {"getpageup: not page down", "", "getpageup\n", "key pagedown\n" + Click(kOn1), "1"},
        {"getinsert", "", "getinsert\n", "key insert", "-50"},
        {"getzxc: z", "", "getzxc\n", "key z", "-51"},
        {"getzxc: x", "", "getzxc\n", "key x", "-52"},
        {"getzxc: c", "", "getzxc\n", "key c", "-53"},
        {"useescspc: space", "useescspc\n", "", "key space", "-11"},
        {"useescspc: escape", "useescspc\n", "", "key escape", "-10"},
        {"spclclk: space is a click again", "useescspc\n", "spclclk\n", Move(kOn5) + "\nkey space", "5"},
        {"without useescspc space is a click", "", "", Move(kOn6) + "\nkey space", "6"},
        {"escoutcursor moves the pointer off the button", "useescspc\n", "escoutcursor 300,230\n",
         Move(kOn1) + "\nkey escape\nclick", "0"},
        {"escoutcursor without a hovered button", "useescspc\n", "escoutcursor 300,230\n", "key escape", "-10"},
        {"btndef clears the keys", "", "getenter\nbtndef \"menu.bmp\"\n" + kFour, Move(kOn1) + "\nkey enter", "1"},
        {"usewheel outlasts btndef", "usewheel\n", "btndef \"menu.bmp\"\n", "wheel down", "-3"},
        // A key the wait does not report is no click: the button after it is.
        {"an unreported key", "", "", "key f1\n" + Click(kOn2), "2"},
    });
}

TEST(Buttons, ArrowKeysMoveThePointerFromButtonToButton) {
    ExpectResults({
        {"down from none: the first", "", "", "key down\nkey enter", "1"},
        {"down twice: the second", "", "", "key down\nkey down\nkey enter", "2"},
        {"up from none: the last", "", "", "key up\nkey enter", "6"},
        {"up from the first: the last", "", "", "key down\nkey up\nkey enter", "6"},
        {"down from the last: the first", "", "", "key up\nkey down\nkey enter", "1"},
        // A button at x 0 or off the screen is passed over.
        {"passing one at the edge", "", "btn 9,0,40,20,20,0,0\n", "key up\nkey enter", "6"},
        {"passing a deleted one", "", "delbtn 6\n", "key up\nkey enter", "5"},
        // The pointer itself moves: a click where it is chooses that button.
        {"the pointer follows", "", "", "key down\nkey down\nclick", "2"},
        // Held, the key repeats every 125 ms.
        {"a held key repeats", "", "", "down down\nwait 200\nup down\nkey enter", "2"},
    });
}

TEST(Buttons, ThePointerIsNudgedAtTheStart) {
    // The pointer rests over button 1 when the wait starts: a click without a move
    // chooses it, unless mode_orim is set.
    for (bool orim : {false, true}) {
        GameDir game;
        WritePictures(game);
        ShotRun run = RunScreenGame(game, "click\n" + kScreen + kFour + "btnwait %0\n" + ShowResult(),
                                    Click(kOn1) + "\nclick\n", {}, orim ? "mode_orim\n" : "");
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_EQ(BoxText(run.result, "r"), orim ? "0" : "1") << orim;
    }
}

TEST(Buttons, SpriteButtonsChangeCell) {
    GameDir game;
    WritePictures(game);
    // Sprite 10 of two cells at (100, 100); the wait starts it at cell 0 whatever it showed.
    ShotRun run = RunScreenGame(game,
                                "bg \"#808080\",1\nlsp 10,\":c/2,0,3;two.bmp\",100,100\ncell 10,1\nprint 1\n"
                                "btndef \"\"\nspbtn 10,3\nbtnwait %0\n" + ShowResult() + "print 1\nclick\n",
                                "shot open\nmove 110 110\nshot hover\nmove 5 5\nshot leave\nclick 119 119\nshot after\n",
                                {"open", "hover", "leave", "after"});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(BoxText(run.result, "r"), "3");
    const Area sprite{100, 100, 119, 119};
    EXPECT_EQ(WrongColour(run["open"], sprite, kRed), 0);
    EXPECT_EQ(WrongColour(run["hover"], sprite, kGreen), 0);
    EXPECT_EQ(NotGreyOutside(run["hover"], sprite), 0);
    EXPECT_EQ(WrongColour(run["leave"], sprite, kRed), 0);
    // Chosen, the sprite stays as the hover left it.
    EXPECT_EQ(WrongColour(run["after"], sprite, kGreen), 0);
}

TEST(Buttons, ExtendedButtonsRunTheirStrings) {
    GameDir game;
    WritePictures(game);
    // Hovering sprite 10 shows sprite 11 in cell 1 and hides sprite 12; leaving runs the
    // default string, which puts both back.
    ShotRun run = RunScreenGame(game,
                                "bg \"#808080\",1\nlsp 10,\":c/2,0,3;two.bmp\",100,100\n"
                                "lsp 11,\":c/2,0,3;two.bmp\",200,100\nlsp 12,\":c;blue.bmp\",200,150\nprint 1\n"
                                "btndef \"\"\nexbtn_d \"P11,0P12\"\nexbtn 10,3,\"P11,1C12\"\nbtnwait %0\n" + ShowResult(),
                                "shot open\nmove 110 110\nshot hover\nmove 5 5\nshot leave\nclick 110 110\n",
                                {"open", "hover", "leave"});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(BoxText(run.result, "r"), "3");
    const Area ten{100, 100, 119, 119}, eleven{200, 100, 219, 119}, twelve{200, 150, 219, 169};
    const Picture& open = run["open"];
    EXPECT_EQ(WrongColour(open, ten, kRed), 0);
    EXPECT_EQ(WrongColour(open, eleven, kRed), 0);
    EXPECT_EQ(WrongColour(open, twelve, kBlue), 0);
    const Picture& hover = run["hover"];
    EXPECT_EQ(WrongColour(hover, ten, kGreen), 0);
    EXPECT_EQ(WrongColour(hover, eleven, kGreen), 0);
    EXPECT_EQ(WrongColour(hover, twelve, kGrey), 0);
    EXPECT_TRUE(run["leave"].pixels == open.pixels);
}

TEST(Buttons, WhichSpritesMakeButtons) {
    const std::string sprites = "lsp 10,\":c/2,0,3;two.bmp\",100,100\nlsp 11,\"blue.bmp\",200,100\n";
    ExpectResults({
        {"spbtn of a sprite without a picture", "", "spbtn 20,4\n", "click 5 5", "0"},
        {"existspbtn", "", sprites + "existspbtn 11,4\n", "click 210 110", "4"},
        {"cellcheckspbtn over two cells", "", sprites + "cellcheckspbtn 10,4\n", "click 110 110", "4"},
        {"cellcheckspbtn over one cell", "", sprites + "cellcheckspbtn 11,4\n", "click 210 110", "0"},
        {"cellcheckexbtn over two cells", "", sprites + "cellcheckexbtn 10,4,\"\"\n", "click 110 110", "4"},
        {"cellcheckexbtn over one cell", "", sprites + "cellcheckexbtn 11,4,\"\"\n", "click 210 110", "0"},
        {"exbtn of a sprite without a picture", "", "exbtn 20,4,\"C1\"\n", "click 5 5", "0"},
        // The button covers the sprite's cell, not its whole picture: beside the cell the
        // picture button below it is hit.
        {"the cell, not the whole picture", "", sprites + "spbtn 10,4\n", "click 125 110", "1"},
        // transbtn: the left half of sprite 12 is transparent and hits nothing there.
        {"transbtn: a transparent pixel", "", "lsp 12,\"half.bmp\",200,100\ntransbtn\nspbtn 12,4\n", "click 205 110", "0"},
        {"transbtn: a drawn pixel", "", "lsp 12,\"half.bmp\",200,100\ntransbtn\nspbtn 12,4\n", "click 215 110", "4"},
        {"without transbtn the whole cell", "", "lsp 12,\"half.bmp\",200,100\nspbtn 12,4\n", "click 205 110", "4"},
        // With transbtn the keys take the pointer to the first drawn pixel.
        {"transbtn and the keys", "", "btndef \"\"\nlsp 12,\"half.bmp\",200,100\ntransbtn\nspbtn 12,4\n",
         "key down\nclick", "4"},
    });
}

TEST(Buttons, SelectionByButtons) {
    GameDir game;
    WritePictures(game);
    // A script's own selection screen: the entries as buttons, chosen with selectbtnwait.
    ShotRun run = RunScreenGame(game,
                                "bg \"#000000\",1\nsetwindow 0,0,16,10,20,20,0,4,0,1,1,#000000,0,0,319,239\n"
                                "csel \"あか\",*red,\"あお\",*blue\n"
                                "*red\nmesbox \"red\",\"chosen\"\nend\n*blue\nmesbox \"blue\",\"chosen\"\nend\n"
                                "*customsel\nbtndef \"\"\ncselbtn 0,1,100,50\ncselbtn 1,2,100,100\n"
                                "selectbtnwait %0\nsub %0,1\ncselgoto %0\n",
                                "move 110 110\nshot hover\nclick 110 110\n", {"hover"}, "selectcolor #ff0000,#0000ff\n");
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(BoxText(run.result, "chosen"), "blue");
    // Each entry drawn at its button in its colour: the hovered one red, the other blue.
    auto count = [&](const Area& a, bool red) {
        int n = 0;
        for (int y = a.top; y <= a.bottom; ++y)
            for (int x = a.left; x <= a.right; ++x) {
                Rgb c = run["hover"].At(x, y);
                n += (red ? c.r > 0 && c.b == 0 : c.b > 0 && c.r == 0) ? 1 : 0;
            }
        return n;
    };
    const Area entry0{100, 50, 140, 70}, entry1{100, 100, 140, 120};
    EXPECT_GT(count(entry0, false), 20);
    EXPECT_EQ(count(entry0, true), 0);
    EXPECT_GT(count(entry1, true), 20);
    EXPECT_EQ(count(entry1, false), 0);
}

TEST(Buttons, ErrorReports) {
    struct Case {
        const char* define;
        std::string body;
        const char* title;
        const char* message;
    } cases[] = {
        {"", "btnwait $0\n", "構文エラー", "btnwaitの第一引数は数字変数です。"},
        {"", "btnwait2 0\n", "構文エラー", "btnwaitの第一引数は数字変数です。"},
        {"", "selectbtnwait ?0\n", "構文エラー", "selectbtnwaitの第一引数は数字変数です。"},
        {"", "getbtntimer $0\n", "構文エラー", "getbtntimerの第一引数は数字変数です。"},
        {"", "btnwait %5000\n", "実行時エラー", "変数番号が範囲外です。:5000"},
        // The table takes 511 buttons; the 512th is reported.
        {"", "for %1=1 to 512\nbtn %1,0,0,1,1,0,0\nnext\n", "エラー",
         "ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？"},
        {"", "lsp 10,\"blue.bmp\",0,0\nfor %1=1 to 512\nspbtn 10,%1\nnext\n", "エラー",
         "ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？"},
        {"", "spbtn 1000,1\n", "エラー", "スプライト番号1000は範囲外です。"},
        {"", "exbtn -1,1,\"C1\"\n", "エラー", "スプライト番号-1は範囲外です。"},
        {"", "btndef \"nothing.bmp\"\n", "ロードエラー", nullptr},
        // An extended string is read when the hover runs it.
        {"", "lsp 10,\"blue.bmp\",0,0\nexbtn 10,1,\"Q1\"\nbtnwait %0\n", "エラー", "拡張ボタン指定が間違っています：Q1"},
        {"", "lsp 10,\"blue.bmp\",0,0\nexbtn_d \"P1234567890123456789\"\nexbtn 10,1,\"\"\nbtnwait %0\n", "構文エラー",
         "数字が長すぎます。:1234567890123456789"},
        {"", "mode_orim\n", "構文エラー", "不正な命令\"mode_orim\"です。"},
    };
    for (const Case& c : cases) {
        GameDir game;
        WritePictures(game);
        ShotRun run = RunScreenGame(game, c.body, "move 5 5\n", {}, c.define);
        EXPECT_EQ(run.result.status, 1) << c.body;
        std::vector<Box> boxes = ParseBoxes(run.result.err);
        ASSERT_FALSE(boxes.empty()) << c.body;
        EXPECT_EQ(boxes[0].title, c.title) << c.body;
        if (c.message) EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('\n')), c.message) << c.body;
    }
    // 511 buttons fit.
    GameDir game;
    ShotRun run = RunScreenGame(game, "for %1=1 to 511\nbtn %1,0,0,1,1,0,0\nnext\n", "", {});
    EXPECT_EQ(run.result.status, 0) << run.result.err;
}

TEST(Buttons, TheResetAndTheSaveData) {
    // The game-start reset ends the timeout: the wait after it is still open a second on.
    {
        GameDir game;
        WritePictures(game);
        ShotRun run = RunScreenGame(game,
                                    "if %300==1 goto *after\n" + kScreen + kFour +
                                        "btntime 100\nmov %300,1\nreset\n*after\nbtnwait %0\n" + ShowResult(),
                                    "wait 1000\n" + Click(kOn2) + "\n", {});
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_EQ(BoxText(run.result, "r"), "2");
    }
    // The picture's specification travels in the save: a load brings the picture back
    // although btndef "" had freed it.
    GameDir game;
    WritePictures(game);
    const std::string body = "savefileexist %10,1\n"
                             "if %10==1 mov %300,1 : btndef \"\" : loadgame 1\n" +
                             kScreen + "一頁目\\\nsavegame 1\nif %300==0 end\nbtn 1,100,100,100,40,0,0\nbtnwait %0\n";
    ShotRun first = RunScreenGame(game, body, "click\n", {});
    ASSERT_EQ(first.result.status, 0) << first.result.err;
    ASSERT_TRUE(game.Exists("save1.dat"));
    ShotRun second = RunScreenGame(game, body, "move 150 120\nshot hover\n", {"hover"});
    ASSERT_EQ(second.result.status, 0) << second.result.err;
    const Area one{100, 100, 199, 139};
    EXPECT_EQ(Wrong(second["hover"], one, [](int x, int y) { return MenuPixel(x - 100, y - 100); }), 0);
}

TEST(Buttons, TheTextWindowAtTheStart) {
    // A window that darkens the whole screen, shown by a statement: btnwait hides it
    // first; btnnowindowerase and selectbtnwait leave it.
    struct Case {
        const char* name;
        const char* define;
        const char* wait;
        bool hidden;
    } cases[] = {
        {"btnwait", "", "btnwait %0", true},
        {"btnnowindowerase", "btnnowindowerase\n", "btnwait %0", false},
        {"selectbtnwait", "", "selectbtnwait %0", false},
    };
    for (const Case& c : cases) {
        GameDir game;
        WritePictures(game);
        ShotRun run = RunScreenGame(game,
                                    "bg \"#808080\",1\nsetwindow 20,20,10,8,20,20,0,4,0,1,1,#000000,0,0,319,239\n"
                                    "あ/\n" + std::string(c.wait) + "\n",
                                    "shot wait\nclick\n", {"wait"}, c.define);
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        const Picture& p = run["wait"];
        ASSERT_EQ(p.width, 320) << c.name;
        EXPECT_EQ(p.At(300, 220) == kGrey, c.hidden) << c.name;
    }
}

TEST(Buttons, Btntime2WaitsForTheVoice) {
    // A voice of 1.5 s on channel 0: btntime2 500 times out only when it has ended,
    // btntime 500 at 500 ms; getbtntimer gives the timeout in both.
    for (bool forVoice : {true, false}) {
        SoundGame game;
        WritePictures(game.dir);
        game.Wav("voice.wav", SquareTone(44100 * 3 / 2, 2));
        game.Run(kScreen + kFour + "dwave 0,\"voice.wav\"\nresettimer\n" + (forVoice ? "btntime2 500\n" : "btntime 500\n") +
                     "btnwait %0\ngetbtntimer %1\n" + ShowResult(true) + "@T 2\n",
                 "", "wait 3000\n");
        ASSERT_EQ(game.result.status, 0) << game.result.err;
        ASSERT_EQ(game.errors.size(), 1u) << game.result.err;
        EXPECT_EQ(game.errors[0].text, "-2,500") << forVoice;
        ASSERT_EQ(game.times.size(), 1u);
        if (forVoice) {
            EXPECT_GE(game.times[0], 1500);
            EXPECT_LT(game.times[0], 1700);
        } else {
            EXPECT_GE(game.times[0], 500);
            EXPECT_LT(game.times[0], 600);
        }
    }
}
