// The right-click menu as a player meets it in a click wait: drawn over the shaded
// screen, highlighted under the pointer, its actions, the in-window confirmation, the
// right-click modes, systemcall, the voices and the errors.
#include <gtest/gtest.h>

#include <algorithm>

#include "sound/sound_game.h"
#include "support/screen_game.h"

namespace {

// The menu's font: 12 × 12 glyphs in 12 × 14 cells; the entry under the pointer red, the
// others blue, the disabled lines green.
const std::string kLook = "menusetwindow 12,12,0,2,0,0\nmenuselectcolor #ff0000,#0000ff,#00ff00\n";
const std::string kMenu = "rmenu \"セーブ\",save,\"ロード\",load,\"リセット\",reset,\"おわり\",end\n";
// A black window over the top 60 rows, text from (8, 8) at once, over a grey screen.
const std::string kWindow =
    "bg \"#808080\",1\nsetwindow 8,8,24,3,12,12,0,2,0,0,0,#000000,0,0,319,59\n";

constexpr int kPitchX = 12, kPitchY = 14;
// The four items centred on the widest, リセット (8 bytes): 136 to 184, rows from 92.
constexpr int kItemLeft = 160 - kPitchX * 8 / 4, kItemRight = 160 + kPitchX * 8 / 4;
int ItemTop(int i, int count = 4) { return 120 - (count / 2 - i) * kPitchY; }
std::string Item(int i) { return std::to_string(kItemLeft + 3) + " " + std::to_string(ItemTop(i) + 5); }
// The save menu's rows (9 slots, 34 bytes a line) and the confirmation's two choices.
int SlotTop(int i) { return 120 - (9 / 2 - 1) * kPitchY + i * kPitchY; }
std::string Slot(int i) { return "100 " + std::to_string(SlotTop(i) + 5); }
const std::string kYes = "120 139", kNo = "190 139";

// The shaded grey: T(128, 0x99).
constexpr Rgb kShaded{76, 76, 76};

Area ItemArea(int i, int chars) { return {kItemLeft, ItemTop(i), kItemLeft + chars * kPitchX, ItemTop(i) + kPitchY - 1}; }

template <class F>
int Count(const Picture& p, const Area& a, F pick) {
    int n = 0;
    for (int y = std::max(a.top, 0); y <= a.bottom && y < p.height; ++y)
        for (int x = std::max(a.left, 0); x <= a.right && x < p.width; ++x) n += pick(p.At(x, y)) ? 1 : 0;
    return n;
}
// Over the shaded grey a blue glyph raises blue only, a red one red only.
bool Bluish(Rgb c) { return c.b > kShaded.b + 30 && c.r < kShaded.r; }
bool Reddish(Rgb c) { return c.r > kShaded.r + 30 && c.b < kShaded.b; }
bool NotShaded(Rgb c) { return !(c == kShaded); }

std::vector<std::string> BoxTexts(const RunResult& r) {
    std::vector<std::string> texts;
    for (const Box& b : ParseBoxes(r.err)) texts.push_back(b.title + ":" + b.text);
    return texts;
}

// A global counter shown in a box each time the game starts: resets show up as a second start.
const std::string kCountStarts = "add %200,1\nitoa $200,%200\nmesbox $200,\"start\"\n";

}  // namespace

TEST(RightClickMenu, DrawnOverTheShadedScreenAndHighlighted) {
    GameDir game;
    ShotRun run = RunScreenGame(game, kWindow + "あいう@\n",
                                "shot before\nrclick\nshot open\nmove " + Item(1) + "\nshot hover\nmove " + Item(2) +
                                    "\nshot next\nmove 300 230\nshot none\nkey escape\nshot after\n",
                                {"before", "open", "hover", "next", "none", "after"}, kLook + kMenu);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const Picture& open = run["open"];
    ASSERT_EQ(open.width, 320);
    // The screen is composed without the text window and shaded: the window's black rows
    // and the text are gone, and everything else is the background times 0x999999.
    EXPECT_EQ(open.At(4, 4), kShaded);
    EXPECT_EQ(open.At(300, 230), kShaded);
    const std::vector<Area> items = {ItemArea(0, 3), ItemArea(1, 3), ItemArea(2, 4), ItemArea(3, 3)};
    for (const Area& a : items) EXPECT_GT(Count(open, a, Bluish), 15);
    EXPECT_EQ(CountOutside(open, items, NotShaded), 0);
    for (const Area& a : items) EXPECT_EQ(Count(open, a, Reddish), 0);
    // The item under the pointer alone is red, wholly.
    const Picture& hover = run["hover"];
    EXPECT_GT(Count(hover, items[1], Reddish), 15);
    EXPECT_EQ(Count(hover, items[1], Bluish), 0);
    EXPECT_EQ(Count(hover, items[0], Reddish) + Count(hover, items[2], Reddish), 0);
    const Picture& next = run["next"];
    EXPECT_GT(Count(next, items[2], Reddish), 15);
    EXPECT_EQ(Count(next, items[1], Reddish), 0);
    // Off every item the menu is as it opened; Esc leaves it, and the page is back.
    EXPECT_TRUE(run["none"].pixels == open.pixels);
    EXPECT_TRUE(run["after"].pixels == run["before"].pixels);
}

TEST(RightClickMenu, ShadeColourAndHitArea) {
    // The seventh operand of menusetwindow shades by another colour; the hit area spans
    // the widest item, [left, right) across and one line down.
    struct Case {
        const char* name;
        int x, y;
        bool chosen;
    } cases[] = {
        {"left edge", kItemLeft, ItemTop(3) + 5, true},
        {"left of it", kItemLeft - 1, ItemTop(3) + 5, false},
        {"last column", kItemRight - 1, ItemTop(3) + 5, true},
        {"right edge", kItemRight, ItemTop(3) + 5, false},
        {"first row", kItemLeft + 3, ItemTop(3), true},
        {"below the last item", kItemLeft + 3, ItemTop(3) + kPitchY, false},
    };
    for (const Case& c : cases) {
        GameDir game;
        // おわり is the last item: chosen, the question comes, and はい ends the run.
        ShotRun run = RunScreenGame(game, kWindow + "あいう@\nmesbox \"still\",\"here\"\n",
                                    "rclick\nshot open\nclick " + std::to_string(c.x) + " " + std::to_string(c.y) +
                                        "\nclick " + kYes + "\nkey escape\n",
                                    {"open"}, "menusetwindow 12,12,0,2,0,0,#ff0000\n" + kMenu);
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        EXPECT_EQ(run.result.err.find("still") == std::string::npos, c.chosen) << c.name;
        EXPECT_EQ(run["open"].At(300, 230), (Rgb{128, 0, 0})) << c.name;
    }
}

TEST(RightClickMenu, ItemsRunTheirActions) {
    struct Case {
        const char* name;
        std::string menu, body, autoplay;
        std::vector<std::string> boxes;
        const char* file;   // a save file the run leaves, or null for none
    } cases[] = {
        {"save: menu, slot, yes", kMenu, "あ@\nmesbox \"done\",\"d\"\n",
         "rclick\nclick " + Item(0) + "\nclick " + Slot(2) + "\nclick " + kYes + "\nclick\n", {"d:done"}, "save3.dat"},
        {"save: the menu left by Esc", kMenu, "あ@\nmesbox \"done\",\"d\"\n",
         "rclick\nclick " + Item(0) + "\nkey escape\nkey escape\nclick\n", {"d:done"}, nullptr},
        // The save point is the start of the page: the load goes back there, with the
        // local variable as it was then.
        {"load: back to the save point", kMenu,
         "mov %1,7\nひとつめ@\nitoa $1,%1\nmesbox $1,\"v\"\nmov %1,8\nif %200 = 0 savegame 4\nadd %200,1\n"
         "ふたつめ@\nmesbox \"done\",\"d\"\n",
         "click\nrclick\nclick " + Item(1) + "\nclick " + Slot(3) + "\nclick " + kYes + "\nclick\nclick\n",
         {"v:7", "v:7", "d:done"}, "save4.dat"},
        {"reset: yes restarts the game", kMenu, kCountStarts + "あ@\nmesbox \"done\",\"d\"\n",
         "rclick\nclick " + Item(2) + "\nclick " + kYes + "\nclick\n", {"start:1", "start:2", "d:done"}, nullptr},
        {"reset: no goes back to the menu", kMenu, kCountStarts + "あ@\nmesbox \"done\",\"d\"\n",
         "rclick\nclick " + Item(2) + "\nclick " + kNo + "\nkey escape\nclick\n", {"start:1", "d:done"}, nullptr},
        {"end: yes ends the run", kMenu, "あ@\nmesbox \"done\",\"d\"\n",
         "rclick\nclick " + Item(3) + "\nclick " + kYes + "\n", {}, nullptr},
        {"end: no goes back to the menu", kMenu, "あ@\nmesbox \"done\",\"d\"\n",
         "rclick\nclick " + Item(3) + "\nclick " + kNo + "\nkey escape\nclick\n", {"d:done"}, nullptr},
        {"skip: the waits pass by themselves", "rmenu \"スキップ\",skip\n",
         "あ@い@う@\nisskip %0\nitoa $0,%0\nmesbox $0,\"skip\"\n",
         "rclick\nclick 150 125\n", {"skip:1"}, nullptr},
        {"resetdlg: the box, then the reset", "rmenu \"タイトル\",resetdlg\n", kCountStarts + "あ@\n",
         "rclick\nclick 150 125\nanswer yes\nclick\n",
         {"start:1", "タイトルに戻る:タイトルに戻ります。よろしいですか？", "start:2"}, nullptr},
        {"resetdlg: no goes on", "rmenu \"タイトル\",resetdlg\n", kCountStarts + "あ@\nmesbox \"done\",\"d\"\n",
         "rclick\nclick 150 125\nanswer no\nclick\n",
         {"start:1", "タイトルに戻る:タイトルに戻ります。よろしいですか？", "d:done"}, nullptr},
    };
    for (const Case& c : cases) {
        GameDir game;
        ShotRun run = RunScreenGame(game, kWindow + c.body, c.autoplay, {}, kLook + c.menu);
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        EXPECT_EQ(BoxTexts(run.result), c.boxes) << c.name;
        for (int slot = 1; slot <= 9; ++slot) {
            std::string name = "save" + std::to_string(slot) + ".dat";
            EXPECT_EQ(game.Exists(name), c.file && name == c.file) << c.name << ": " << name;
        }
    }
}

TEST(RightClickMenu, NoToTheSaveQuestionShowsTheSaveMenuAgain) {
    GameDir game;
    ShotRun run = RunScreenGame(game, kWindow + "あ@\n",
                                "rclick\nshot menu\nclick " + Item(0) + "\nshot slots\nclick " + Slot(0) +
                                    "\nclick " + kNo + "\nshot again\nkey escape\nshot back\nkey escape\nshot after\n",
                                {"menu", "slots", "again", "back", "after"}, kLook + kMenu);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    // The save menu comes again as it was (the pointer is over いいえ's place, off every
    // row); Esc there goes back to the right-click menu; Esc there back to the game.
    EXPECT_FALSE(run["slots"].pixels == run["menu"].pixels);
    EXPECT_TRUE(run["again"].pixels == run["slots"].pixels);
    const Picture& back = run["back"];
    for (int i = 0; i < 4; ++i) EXPECT_GT(Count(back, ItemArea(i, 3), Bluish), 15) << i;
    EXPECT_FALSE(game.Exists("save1.dat"));
    EXPECT_NE(run["after"].At(4, 4), kShaded);
}

TEST(RightClickMenu, ViewsOfThePage) {
    GameDir game;
    // One committed page, then a second with text in the window.
    ShotRun run = RunScreenGame(
        game, kWindow + "まえのページ\\\nいまのページ@\nclick\n",
        "click\nshot page\nrclick\nclick 150 " + std::to_string(ItemTop(0, 3) + 5) + "\nshot erased\nclick\nshot back\n" +
            "rclick\nclick 150 " + std::to_string(ItemTop(1, 3) + 5) + "\nshot viewer\nrclick\nshot left\n" +
            "rclick\nclick 150 " + std::to_string(ItemTop(2, 3) + 5) + "\nshot cleared\nclick\n",
        {"page", "erased", "back", "viewer", "left", "cleared"},
        kLook + "rmenu \"けす\",windowerase,\"かいそう\",lookback,\"クリア\",lookback2\n");
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    auto lit = [](Rgb c) { return c.r > 0 || c.g > 0 || c.b > 0; };
    auto yellowish = [](Rgb c) { return c.r > 100 && c.g > 100 && c.b < 100; };
    const Area line{8, 8, 8 + 6 * kPitchX, 8 + 12};
    // The page in the black window.
    EXPECT_GT(Count(run["page"], line, lit), 20);
    // windowerase: the picture without the window (grey, not shaded) until a click.
    EXPECT_EQ(run["erased"].At(4, 4), (Rgb{128, 128, 128}));
    EXPECT_EQ(Count(run["erased"], line, [](Rgb c) { return !(c == Rgb{128, 128, 128}); }), 0);
    EXPECT_TRUE(run["back"].pixels == run["page"].pixels);
    // lookback: the page before in the viewer's yellow; a right click leaves it.
    EXPECT_GT(Count(run["viewer"], line, yellowish), 20);
    EXPECT_TRUE(run["left"].pixels == run["page"].pixels);
    // lookback2: the page is cleared, the window stays.
    EXPECT_EQ(Count(run["cleared"], line, lit), 0);
    EXPECT_EQ(run["cleared"].At(4, 4), kBlack);
}

TEST(RightClickMenu, ModeVeylHidesTheLowSpritesWhileTheWindowIsErased) {
    // Sprite 0 is one of the ten that mode_veyl leaves out while the menu hides the window.
    for (bool veyl : {false, true}) {
        GameDir game;
        game.WriteBytes("red.bmp", SolidBmp(20, 20, kRed));
        ShotRun run = RunScreenGame(game, kWindow + "lsp 0,\":c;red.bmp\",200,150\nprint 1\nあ@\n",
                                    "rclick\nclick 150 125\nshot erased\nclick\nshot back\n", {"erased", "back"},
                                    kLook + "rmenu \"けす\",windowerase\n" + (veyl ? "mode_veyl\n" : ""));
        ASSERT_EQ(run.result.status, 0) << veyl << "\n" << run.result.err;
        EXPECT_EQ(run["erased"].At(210, 160), veyl ? (Rgb{128, 128, 128}) : kRed) << veyl;
        EXPECT_EQ(run["back"].At(210, 160), kRed) << veyl;
    }
}

TEST(RightClickMenu, ModesAndSystemCalls) {
    struct Case {
        const char* name;
        std::string define, body, autoplay;
        std::vector<std::string> boxes;
    } cases[] = {
        {"without rmenu a right click does nothing", "", "あ@\nmesbox \"done\",\"d\"\n", "rclick\nclick\n",
         {"d:done"}},
        {"roff: right clicks and systemcall rmenu do nothing", kMenu + "roff\n",
         "あ@\nsystemcall rmenu\nmesbox \"done\",\"d\"\n", "rclick\nclick\n", {"d:done"}},
        {"roff: systemcall save still works", kMenu + "roff\n",
         "systemcall save\nsavefileexist %0,1\nitoa $0,%0\nmesbox $0,\"saved\"\n",
         "click " + Slot(0) + "\nclick " + kYes + "\n", {"saved:1"}},
        {"rmode 0: right clicks and systemcall rmenu are ignored", kMenu,
         "rmode 0\nあ@\nsystemcall rmenu\nmesbox \"done\",\"d\"\n", "rclick\nclick\n", {"d:done"}},
        {"rmode 1 again", kMenu, "rmode 0\nrmode 1\nあ@\nmesbox \"done\",\"d\"\n",
         "rclick\nclick " + Item(3) + "\nclick " + kYes + "\n", {}},
        {"systemcall rmenu opens the menu", kMenu, "systemcall rmenu\nmesbox \"done\",\"d\"\n",
         "click " + Item(3) + "\nclick " + kYes + "\n", {}},
        {"systemcall reset: restarted before the next command", "",
         kCountStarts + "if %200 = 1 systemcall reset\nmesbox \"after\",\"a\"\n", "click " + kYes + "\n",
         {"start:1", "start:2", "a:after"}},
        {"systemcall automode", "", "systemcall automode\nwait 10\nisskip %0\nitoa $0,%0\nmesbox $0,\"skip\"\n", "",
         {"skip:2"}},
        {"systemcall skip", "", "systemcall skip\nwait 10\nisskip %0\nitoa $0,%0\nmesbox $0,\"skip\"\n", "",
         {"skip:1"}},
        // The dialog saves nothing; its text is recorded by the next save from the menu.
        {"systemcall savedlg, then a save", "",
         "あ@\nsystemcall savedlg,\"だい１しょう\"\nsavefileexist %0,1\nsystemcall save\ngetsavestr $1,1\n"
         "itoa $0,%0\nmesbox $0,\"before\"\nmesbox $1,\"note\"\n",
         "click\nclick " + Slot(0) + "\nclick " + kYes + "\n", {"before:0", "note:だい１しょう"}},
        {"systemcall loaddlg loads nothing", "", "systemcall loaddlg\nmesbox \"done\",\"d\"\n", "", {"d:done"}},
        // rlookback opens the viewer, which an empty backlog makes a no-op; a system
        // call in this mode still runs its own action.
        {"rlookback: systemcall save still saves", "rlookback\n",
         "systemcall save\nsavefileexist %0,1\nitoa $0,%0\nmesbox $0,\"saved\"\n",
         "click " + Slot(0) + "\nclick " + kYes + "\n", {"saved:1"}},
    };
    for (const Case& c : cases) {
        GameDir game;
        ShotRun run = RunScreenGame(game, kWindow + c.body, c.autoplay, {}, kLook + c.define);
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        EXPECT_EQ(BoxTexts(run.result), c.boxes) << c.name;
    }
}

TEST(RightClickMenu, SubroutineModeAndLookbackMode) {
    GameDir game;
    // rgosub: the subroutine runs instead of the wait; its return shows the same wait
    // again and the rest of the line follows.
    ShotRun run = RunScreenGame(game,
                                kWindow + "あいう@えお\\\nmesbox \"done\",\"d\"\nend\n*rc\nmesbox \"in\",\"sub\"\nreturn\n",
                                "rclick\nshot back\nclick\nshot rest\nclick\n", {"back", "rest"}, "rgosub *rc\n");
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(BoxTexts(run.result), (std::vector<std::string>{"sub:in", "d:done"}));
    auto lit = [](Rgb c) { return c.r > 0 || c.g > 0 || c.b > 0; };
    EXPECT_GT(Count(run["back"], Area{8, 8, 8 + 3 * kPitchX, 20}, lit), 20);
    EXPECT_EQ(Count(run["back"], Area{8 + 3 * kPitchX + 1, 8, 8 + 5 * kPitchX, 20}, lit), 0);
    EXPECT_GT(Count(run["rest"], Area{8 + 3 * kPitchX + 1, 8, 8 + 5 * kPitchX, 20}, lit), 20);

    GameDir viewer;
    ShotRun look = RunScreenGame(viewer, kWindow + "まえのページ\\\nいま@\n", "click\nrclick\nshot viewer\nrclick\n",
                                 {"viewer"}, "rlookback\n");
    ASSERT_EQ(look.result.status, 0) << look.result.err;
    auto yellowish = [](Rgb c) { return c.r > 100 && c.g > 100 && c.b < 100; };
    EXPECT_GT(Count(look["viewer"], Area{8, 8, 8 + 6 * kPitchX, 20}, yellowish), 20);
}

TEST(RightClickMenu, FromASelection) {
    // The selection's entries from the window's first line: at (8, 8 + 14 i).
    auto entry = [](int i) { return "15 " + std::to_string(8 + i * kPitchY + 5); };
    const std::string select = "selnum %0,\"あか\",\"あお\"\nitoa $0,%0\nmesbox $0,\"n\"\n";
    struct Case {
        const char* name;
        std::string define, body, autoplay;
        std::vector<std::string> boxes;
        bool saved;
    } cases[] = {
        {"the menu left by Esc: the selection goes on", kMenu, select,
         "rclick\nkey escape\nclick " + entry(1) + "\n", {"n:1"}, false},
        {"a save from the selection", kMenu, select,
         "rclick\nclick " + Item(0) + "\nclick " + Slot(0) + "\nclick " + kYes + "\nclick " + entry(0) + "\n",
         {"n:0"}, true},
        // The subroutine ends the selection without a choice; it returns after it.
        {"rgosub ends the selection", "rgosub *rc\n",
         "mov %0,5\n" + select + "end\n*rc\nmesbox \"in\",\"sub\"\nreturn\n", "rclick\n", {"sub:in", "n:5"}, false},
    };
    for (const Case& c : cases) {
        GameDir game;
        ShotRun run = RunScreenGame(game, kWindow + c.body, c.autoplay, {}, kLook + c.define);
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        EXPECT_EQ(BoxTexts(run.result), c.boxes) << c.name;
        EXPECT_EQ(game.Exists("save1.dat"), c.saved) << c.name;
    }
}

TEST(RightClickMenu, ConfirmationByKeys) {
    // おわり's question answered with the keys: はい ends the run, いいえ goes back to the
    // menu, which Esc leaves. From nothing picked every arrow picks はい.
    struct Case {
        const char* name;
        std::string keys;
        bool ended;
    } cases[] = {
        {"left picks はい", "key left\nkey enter\n", true},
        {"right picks はい too", "key right\nkey enter\n", true},
        {"up, then down: いいえ", "key up\nkey down\nkey enter\n", false},
        {"left twice: いいえ", "key left\nkey left\nkey enter\n", false},
        {"enter with nothing picked does nothing", "key enter\nkey left\nkey enter\n", true},
        {"space chooses like enter", "key right\nkey space\n", true},
        {"escape cancels", "key escape\n", false},
        {"a right click cancels", "rclick\n", false},
    };
    for (const Case& c : cases) {
        GameDir game;
        ShotRun run = RunScreenGame(game, kWindow + "あ@\nmesbox \"done\",\"d\"\n",
                                    "rclick\nclick " + Item(3) + "\n" + c.keys + "key escape\nclick\n", {}, kLook + kMenu);
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        EXPECT_EQ(run.result.err.find("done") == std::string::npos, c.ended) << c.name;
    }
}

TEST(RightClickMenu, ErrorReports) {
    struct Case {
        const char* name;
        std::string define, body;
        const char* title;
        const char* text;
    } cases[] = {
        {"rmenu with an unknown keyword", "rmenu \"あ\",save,\"い\",fly\n", "", "エラー",
         "rmenu命令へのパラメータが間違っています。"},
        {"rmenu with a keyword only systemcall knows", "rmenu \"あ\",savedlg\n", "", "エラー",
         "rmenu命令へのパラメータが間違っています。"},
        {"systemcall with an unknown keyword", "", "systemcall fly\n", "エラー",
         "systemcall命令へのパラメータが間違っています。"},
        {"systemcall with a keyword only rmenu knows", "", "systemcall lookback2\n", "エラー",
         "systemcall命令へのパラメータが間違っています。"},
        {"systemcall end", "", "systemcall end\n", "エラー", "systemcall命令へのパラメータが間違っています。"},
        {"menuselectcolor without #", "menuselectcolor #ff0000,00ff00,#0000ff\n", "", "エラー",
         "menuselectcolorのパラメータが違います。"},
        {"menusetwindow beyond any screen", "menusetwindow 26,26,0,100000,0,0\n", "", "エラー",
         "menusetwindowのパラメータが範囲外です。"},
    };
    for (const Case& c : cases) ExpectScreenGameError(c.define, c.body, c.title, c.text, c.name);
}

TEST(RightClickMenu, Voices) {
    SoundGame g;
    // Seven tones of seven levels, one a voice.
    std::string voices = "menuselectvoice ";
    for (int n = 1; n <= 7; ++n) {
        g.Wav("v" + std::to_string(n) + ".wav", SquareTone(4410, 2, 100, int16_t(1000 * n)));
        voices += std::string(n > 1 ? "," : "") + "\"v" + std::to_string(n) + ".wav\"";
    }
    // At 640 × 480 with the default look: the items from (268, 184), 28 pixels apart; the
    // slots from y 156; はい at (216, 268).
    g.Run("あ@\nsystemcall lookback\n@T 1\n", voices + "\n" + kMenu,
          "rclick\nwait 300\nmove 280 217\nwait 300\nclick\nwait 300\nmove 200 160\nwait 300\nclick\nwait 300\n"
          "key escape\nwait 300\nmove 280 190\nwait 300\nclick\nwait 300\nmove 200 160\nwait 300\nclick\nwait 300\n"
          "move 230 275\nwait 300\nclick\nwait 300\nrclick\nwait 300\nkey escape\nwait 300\nclick\n");
    ASSERT_EQ(g.result.status, 0) << g.result.err;
    ASSERT_EQ(g.times.size(), 1u);
    // The voices as they were heard, each once for as long as it lasted.
    std::vector<int> heard;
    for (int64_t t = 0; t + 5 <= g.times[0] + 200; t += 5) {
        int level = (g.Peak(t, t + 5) + 500) / 1000;
        if (level > 0 && (heard.empty() || heard.back() != level)) heard.push_back(level);
        if (level == 0 && !heard.empty() && heard.back() != 0) heard.push_back(0);
    }
    heard.erase(std::remove(heard.begin(), heard.end(), 0), heard.end());
    // Opening the menu, moving to ロード, the load menu opening, moving to an empty slot,
    // refused there; Esc, whose sound the menu opening again cuts off at once; セーブ;
    // the save menu; the slot, its voice cut short by the question opening; はい; and then
    // a menu cancelled, and lookback with no page to show.
    EXPECT_EQ(heard, (std::vector<int>{1, 3, 1, 3, 5, 1, 3, 1, 3, 4, 1, 3, 6, 1, 2, 5}));
}
