// Selections as a player meets them: the entries drawn in the window, highlighted under
// the pointer, chosen by clicks and keys, what the commands do after the choice, the
// voices, the operands and the errors.
#include <gtest/gtest.h>

#include "sound/sound_game.h"
#include "support/screen_game.h"

namespace {

// The window of these games: text from (20, 20) in cells of 20 × 24 pixels, 10 columns,
// 8 rows, no delay, bold and shadowed, tinted black over the whole 320 × 240 screen.
constexpr int kLeft = 20, kTop = 20, kPitchX = 20, kPitchY = 24, kGlyph = 20;
const std::string kWindow = "bg \"#808080\",1\nsetwindow 20,20,10,8,20,20,0,4,0,1,1,#000000,0,0,319,239\n";
// The entry under the pointer red, the others blue.
const std::string kColours = "selectcolor #ff0000,#0000ff\n";

// The cells of `chars` characters from the start of a line, with the shadow column.
Area Cells(int line, int chars, int column = 0) {
    int x = kLeft + column * kPitchX, y = kTop + line * kPitchY;
    return {x, y, x + chars * kPitchX, y + kGlyph - 1};
}
// A point inside line `line` of the hit area of entries drawn from column 0.
std::string At(int line) { return std::to_string(kLeft + 5) + " " + std::to_string(kTop + line * kPitchY + 5); }

template <class F>
int Count(const Picture& p, const Area& a, F pick) {
    int n = 0;
    for (int y = std::max(a.top, 0); y <= a.bottom && y < p.height; ++y)
        for (int x = std::max(a.left, 0); x <= a.right && x < p.width; ++x) n += pick(p.At(x, y)) ? 1 : 0;
    return n;
}
// Over the black window the blue entries have only blue, the red one only red.
bool Reddish(Rgb c) { return c.r > 0; }
bool Bluish(Rgb c) { return c.b > 0; }
bool Lit(Rgb c) { return c.r > 0 || c.g > 0 || c.b > 0; }

// Shows %0 in a box "n".
const std::string kShowNumber = "itoa $90,%0\nmesbox $90,\"n\"\n";

}  // namespace

TEST(Selection, EntriesDrawnAndHighlightedUnderThePointer) {
    GameDir game;
    ShotRun run = RunScreenGame(game,
                                kWindow + "locate 0,3\n"
                                          "select \"あかい\",*red,\"あおいろ\",*blue\n"
                                          "*red\nmesbox \"red\",\"chosen\"\ngoto *done\n"
                                          "*blue\nmesbox \"blue\",\"chosen\"\n"
                                          "*done\nclick\n",
                                "shot open\nmove " + At(4) + "\nshot hover1\nmove " + At(3) +
                                    "\nshot hover0\nmove " + At(4) +
                                    "\nshot again\nmove 300 200\nshot none\n"
                                    "click 300 200\nclick " + At(4) + "\nshot after\n",
                                {"open", "hover1", "hover0", "again", "none", "after"}, kColours);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(BoxText(run.result, "chosen"), "blue");
    // Drawn from the cursor's cell: line 3 and the line after it, nothing elsewhere.
    const Area entry0 = Cells(3, 3), entry1 = Cells(4, 4);
    const Picture& open = run["open"];
    ASSERT_EQ(open.width, 320);
    EXPECT_GT(Count(open, entry0, Bluish), 20);
    EXPECT_GT(Count(open, entry1, Bluish), 20);
    EXPECT_EQ(Count(open, entry0, Reddish) + Count(open, entry1, Reddish), 0);
    EXPECT_EQ(CountOutside(open, {entry0, entry1}, Lit), 0);
    // The entry under the pointer alone is red, wholly: no blue left under it.
    const Picture& hover1 = run["hover1"];
    EXPECT_GT(Count(hover1, entry1, Reddish), 20);
    EXPECT_EQ(Count(hover1, entry1, Bluish), 0);
    EXPECT_EQ(Count(hover1, entry0, Reddish), 0);
    const Picture& hover0 = run["hover0"];
    EXPECT_GT(Count(hover0, entry0, Reddish), 20);
    EXPECT_EQ(Count(hover0, entry0, Bluish), 0);
    EXPECT_EQ(Count(hover0, entry1, Reddish), 0);
    // Redrawing is exact: the same highlight gives the same picture, and with the
    // pointer off every entry the screen is as it opened.
    EXPECT_TRUE(run["again"].pixels == hover1.pixels);
    EXPECT_TRUE(run["none"].pixels == open.pixels);
    // After the choice the page is cleared.
    EXPECT_EQ(CountOutside(run["after"], {}, Lit), 0);
}

TEST(Selection, EntriesStartAtTheCursorColumn) {
    GameDir game;
    // A statement ending in `/` leaves the cursor after its five characters.
    ShotRun run = RunScreenGame(game, kWindow + "えらんで：/\nselnum %0,\"あか\",\"あお\"\n" + kShowNumber,
                                "shot open\nclick " + std::to_string(kLeft + 5 * kPitchX + 10) + " " +
                                    std::to_string(kTop + kPitchY + 5) + "\n",
                                {"open"}, kColours);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(BoxText(run.result, "n"), "1");
    const Picture& open = run["open"];
    EXPECT_GT(Count(open, Cells(0, 2, 5), Bluish), 20);
    EXPECT_GT(Count(open, Cells(1, 2, 5), Bluish), 20);
    // The next line's entry starts at the same column: nothing blue left of it.
    EXPECT_EQ(Count(open, Cells(1, 5), Bluish), 0);
}

TEST(Selection, WhereAClickChooses) {
    // The hit area of an entry spans the widest entry and the entry's lines; a click
    // outside every entry does nothing, and the click after it chooses the last entry.
    struct Case {
        const char* name;
        std::string entries;
        int x, y;
        int want;
    } cases[] = {
        {"left edge", "\"あか\",\"あおいろ\",\"き\"", kLeft, kTop + 5, 2},
        {"first pixel inside", "\"あか\",\"あおいろ\",\"き\"", kLeft + 1, kTop, 0},
        {"right edge of the widest", "\"あか\",\"あおいろ\",\"き\"", kLeft + 4 * kPitchX, kTop + kPitchY - 1, 0},
        {"past the widest", "\"あか\",\"あおいろ\",\"き\"", kLeft + 4 * kPitchX + 1, kTop + 5, 2},
        {"the next entry's first row", "\"あか\",\"あおいろ\",\"き\"", kLeft + 1, kTop + kPitchY, 1},
        {"above the entries", "\"あか\",\"あおいろ\",\"き\"", kLeft + 5, kTop - 1, 2},
        // A wrapped entry covers both its lines; the next one starts below them.
        {"wrapped entry, second line", "\"あいうえおかきくけこさし\",\"たち\",\"つ\"", kLeft + 5, kTop + kPitchY + 5, 0},
        {"after a wrapped entry", "\"あいうえおかきくけこさし\",\"たち\",\"つ\"", kLeft + 5, kTop + 2 * kPitchY + 5, 1},
        // The empty text is left out; the indices count the shown entries.
        {"empty entry left out", "\"\",\"あか\",\"あお\",\"き\"", kLeft + 5, kTop + 5, 0},
    };
    for (const Case& c : cases) {
        GameDir game;
        std::string last = At(std::string(c.name).find("wrapped") != std::string::npos ? 3 : 2);
        ShotRun run = RunScreenGame(game, kWindow + "selnum %0," + c.entries + "\n" + kShowNumber,
                                    "click " + std::to_string(c.x) + " " + std::to_string(c.y) + "\nclick " + last + "\n",
                                    {});
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        EXPECT_EQ(BoxText(run.result, "n"), std::to_string(c.want)) << c.name;
    }
}

TEST(Selection, KeysMoveThePointerFromEntryToEntry) {
    struct Case {
        const char* name;
        std::string keys;
        int want;
    } cases[] = {
        {"down from none: the first", "key down\nkey enter\n", 0},
        {"up from none: the last", "key up\nkey enter\n", 2},
        {"up from the first: the last", "key down\nkey up\nkey enter\n", 2},
        {"down from the last: the first", "key down\nkey down\nkey down\nkey down\nkey enter\n", 0},
        {"space chooses too", "key down\nkey down\nkey space\n", 1},
        // The pointer itself moves: a click where it is chooses that entry.
        {"the pointer follows", "key up\nkey up\nclick\n", 1},
        // Held, the key repeats every 125 ms: the first entry at once, the second later.
        {"held key repeats", "down down\nwait 200\nup down\nkey enter\n", 1},
        // Ctrl (the skip key) chooses nothing; the keys still work after it.
        {"ctrl chooses nothing", "down ctrl\nwait 300\nup ctrl\nkey down\nkey enter\n", 0},
        {"a click outside chooses nothing", "click 300 230\nkey up\nkey enter\n", 2},
        // A right click or Esc chooses nothing; the entry under the pointer comes back.
        {"a right click chooses nothing", "move " + At(1) + "\nrclick\nkey enter\n", 1},
        {"escape chooses nothing", "key escape\nkey down\nkey enter\n", 0},
    };
    for (const Case& c : cases) {
        GameDir game;
        ShotRun run = RunScreenGame(game, kWindow + "selnum %0,\"あか\",\"あお\",\"き\"\n" + kShowNumber, c.keys, {});
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        EXPECT_EQ(BoxText(run.result, "n"), std::to_string(c.want)) << c.name;
    }
}

TEST(Selection, WheelOpensTheBacklog) {
    GameDir game;
    ShotRun run = RunScreenGame(game, kWindow + "まえのページ\\\nselnum %0,\"あか\",\"あお\"\n" + kShowNumber,
                                "click\nshot open\nwheel up\nshot viewer\nrclick\nshot back\nclick " + At(1) + "\n",
                                {"open", "viewer", "back"}, kColours);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(BoxText(run.result, "n"), "1");
    // The viewer shows the page before in its yellow, without the entries.
    auto yellowish = [](Rgb c) { return c.r > 0 && c.g > 0; };
    const Picture& viewer = run["viewer"];
    EXPECT_GT(Count(viewer, Cells(0, 6), yellowish), 20);
    EXPECT_EQ(Count(viewer, Cells(1, 2), Bluish), 0);
    // Left with a right click, the selection is back as it was and goes on.
    EXPECT_TRUE(run["back"].pixels == run["open"].pixels);
}

TEST(Selection, SkipModeEndsAtASelection) {
    GameDir game;
    // The menu's skip command comes during the delay; the selection switches it off and
    // waits for the player all the same.
    ShotRun run = RunScreenGame(game,
                                kWindow + "delay 100\nselnum %0,\"あか\",\"あお\"\nisskip %1\n"
                                          "itoa $90,%0\nitoa $91,%1\nmesbox $90+\",\"+$91,\"n\"\n",
                                "menu 40006\nwait 500\nclick " + At(1) + "\n", {});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(BoxText(run.result, "n"), "1,0");
}

TEST(Selection, WhatTheCommandsDoWithTheChoice) {
    struct Case {
        const char* name;
        std::string define, body;
        std::string autoplay;
        std::string want;   // the box "r"
    } cases[] = {
        {"select jumps", "", "select \"あ\",*a,\"い\",*b\nmesbox \"none\",\"r\"\n*a\nmesbox \"a\",\"r\"\nend\n*b\nmesbox \"b\",\"r\"\n",
         "click " + At(1), "b"},
        {"selgosub returns after itself", "",
         "selgosub \"あ\",*a,\"い\",*b\nitoa $90,%3\nmesbox $90,\"r\"\nend\n*a\nmov %3,1\nreturn\n*b\nmov %3,2\nreturn\n",
         "click " + At(0), "1"},
        {"selnum stores 0 for the first", "", "selnum %0,\"あ\",\"い\"\nitoa $90,%0\nmesbox $90,\"r\"\n", "click " + At(0), "0"},
        // Entries over several lines of the script, with comment lines between them.
        {"entries over several lines", "",
         "select \"あ\",*a,\n  ; the second\n\n   \"い\",*b,\n\"う\",*c\nend\n*a\n*b\nend\n*c\nmesbox \"c\",\"r\"\n",
         "click " + At(2), "c"},
        // Texts and labels are string expressions.
        {"texts and labels from variables", "",
         "mov $1,\"*b\"\nmov $2,\"い\"\nselect \"あ\",*a,$2+\"う\",$1\nend\n*a\nend\n*b\nmesbox \"b\",\"r\"\n",
         "click " + At(1), "b"},
        // With no entry left there is nothing to wait for.
        {"no entries", "", "select \"\",*a\nmesbox \"after\",\"r\"\nend\n*a\nmesbox \"a\",\"r\"\n", "", "after"},
        // The page with the question goes to the backlog; the new page is empty.
        {"backlog commit", "",
         "どちらですか\nselnum %0,\"あ\",\"い\"\ngetlog $1,1\ngettext $2\nmesbox $1+\"|\"+$2,\"r\"\n",
         "click " + At(1), "どちらですか\n|"},
    };
    for (const Case& c : cases) {
        GameDir game;
        ShotRun run = RunScreenGame(game, kWindow + c.body, c.autoplay + "\n", {}, c.define);
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        EXPECT_EQ(BoxText(run.result, "r"), c.want) << c.name;
    }
}

TEST(Selection, CustomSelectionRoutine) {
    struct Case {
        const char* name;
        std::string body;
        std::string want;
    } cases[] = {
        // csel hands its entries to *customsel, which reads them and ends with cselgoto.
        {"csel and cselgoto",
         "gosub *check:csel \"いち\",*one,\"\",*none,\"に\",*two\n"
         "*check\nnextcsel %2\nreturn\n"
         "*customsel\ngetcselnum %0\ngetcselstr $1,1\ncselbtn 1,5,100,50\ncselgoto 1\n"
         "*one\nend\n*none\nend\n"
         "*two\nitoa $90,%0\nitoa $92,%2\nmesbox $90+\",\"+$1+\",\"+$92,\"r\"\n",
         "2,に,1"},
        // nextcsel looks past the return position: here another command follows.
        {"nextcsel without csel",
         "gosub *check\nitoa $92,%2\nmesbox $92,\"r\"\nend\n*check\nnextcsel %2\nreturn\n", "0"},
        {"nextcsel over comments and lines",
         "gosub *check\n; the menu\n\n  csel \"あ\",*a\n*check\nnextcsel %2\nreturn\n"
         "*customsel\nitoa $92,%2\nmesbox $92,\"r\"\n",
         "1"},
    };
    for (const Case& c : cases) {
        GameDir game;
        ShotRun run = RunScreenGame(game, kWindow + c.body, "", {});
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        EXPECT_EQ(BoxText(run.result, "r"), c.want) << c.name;
    }
}

TEST(Selection, ErrorReports) {
    struct Case {
        const char* define;
        std::string body;
        const char* title;
        const char* message;
    } cases[] = {
        {"", "selnum 5,\"あ\",\"い\"\n", "構文エラー", "selnumの第一引数は数値変数です。"},
        {"selectcolor ff0000,#0000ff\n", "", "エラー", "selectcolorのパラメータが違います。"},
        {"selectcolor #ff0000,0000ff\n", "", "エラー", "selectcolorのパラメータが違います。"},
        {"", "getcselnum $0\n", "構文エラー", "getcselnumの第一引数は数字変数です。"},
        {"", "getcselstr %0,0\n", "構文エラー", "getcselstrの第一引数は文字変数です。"},
        {"", "nextcsel $0\n", "エラー", "nextcsel命令の第一パラメータは数字変数です。"},
        // The button table takes 511 buttons; the 512th is reported.
        {"", "csel \"あ\",*a\n*customsel\nfor %1=1 to 512\ncselbtn 0,%1,0,0\nnext\n*a\n", "エラー",
         "ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？"},
        {"", "csel \"あ\",*a\n*customsel\ncselgoto 1\n*a\n", "エラー", "cselgotoの選択肢番号が範囲外です。"},
        {"", "csel \"あ\",*a\n*customsel\ngetcselstr $0,-1\n*a\n", "エラー", "getcselstrの選択肢番号が範囲外です。"},
    };
    for (const Case& c : cases) ExpectScreenGameError(c.define, kWindow + c.body, c.title, c.message, c.message);
    // 511 buttons fit.
    GameDir game;
    ShotRun run = RunScreenGame(game, "csel \"あ\",*a\n*customsel\nfor %1=1 to 511\ncselbtn 0,%1,0,0\nnext\ncselgoto 0\n*a\n", "", {});
    EXPECT_EQ(run.result.status, 0) << run.result.err;
}

TEST(Selection, SelgosubAtAFullStack) {
    GameDir game;
    // A thousand frames below the selection: its own push overflows the stack.
    ShotRun run = RunScreenGame(game,
                                kWindow + "gosub *deep\n*deep\ninc %1\nif %1<1000 gosub *deep\n"
                                          "selgosub \"あ\",*a\n*a\nreturn\n",
                                "click " + At(0) + "\n", {});
    EXPECT_EQ(run.result.status, 1);
    std::vector<Box> boxes = ParseBoxes(run.result.err);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].title, "スタックエラー");
    EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('\n')), "gosub文のせいでスタックが溢れました。");
}

TEST(Selection, VoicesWhenItOpensMovesAndChooses) {
    SoundGame g;
    // Three short tones of three levels: opening, moving to another entry, choosing.
    g.Wav("open.wav", SquareTone(2205, 2, 100, 1000));
    g.Wav("move.wav", SquareTone(2205, 2, 100, 2000));
    g.Wav("choose.wav", SquareTone(2205, 2, 100, 3000));
    g.Run(kWindow + "@T 1\nselnum %0,\"あか\",\"あお\"\n@T 2\nwait 200\n",
          kColours + "selectvoice \"open.wav\",\"move.wav\",\"choose.wav\"\n",
          "wait 300\nmove " + At(0) + "\nwait 300\nmove " + At(0) + "\nwait 300\nmove " + At(1) +
              "\nwait 300\nclick\n");
    ASSERT_EQ(g.result.status, 0) << g.result.err;
    ASSERT_EQ(g.times.size(), 2u);
    const int64_t t = g.times[0];
    // Opening, then each move to another entry, then the choice; the move within the
    // same entry is silent.
    EXPECT_EQ(g.Peak(t, t + 100), 1000);
    EXPECT_EQ(g.Peak(t + 100, t + 290), 0);
    EXPECT_EQ(g.Peak(t + 290, t + 420), 2000);
    EXPECT_EQ(g.Peak(t + 420, t + 890), 0);
    EXPECT_EQ(g.Peak(t + 890, t + 1020), 2000);
    EXPECT_EQ(g.Peak(t + 1020, g.times[1] - 20), 0);
    EXPECT_EQ(g.Peak(g.times[1] - 20, g.times[1] + 100), 3000);
}
