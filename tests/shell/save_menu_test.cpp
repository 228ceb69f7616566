// The save and load menus: the slot lines and the names the questions quote, the menu
// as drawn and picked, what a click on a slot does, slots whose files are broken or
// cannot be opened, and the screenshot commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include "graphics/bmp.h"
#include "platform/text_conv.h"
#include "shell/save_menu.h"
#include "support/screen_game.h"

namespace {

const std::string kLook = "menusetwindow 12,12,0,2,0,0\nmenuselectcolor #ff0000,#0000ff,#00ff00\n";
const std::string kScreen = "bg \"#808080\",1\n";
constexpr int kPitchX = 12, kPitchY = 14;
// Nine slots: the title two rows above the first, the rows from y 78, each line 34
// bytes wide from x 58; the question's はい at (112, 134).
constexpr int kTitleTop = 120 - (9 / 2 + 1) * kPitchY, kFirstRow = 120 - (9 / 2 - 1) * kPitchY;
constexpr int kRowLeft = 160 - 34 * kPitchX / 4, kRowRight = 160 + 34 * kPitchX / 4 - 1;
std::string Slot(int i, int x = 100) { return std::to_string(x) + " " + std::to_string(kFirstRow + i * kPitchY + 5); }
const std::string kYes = "120 139";

constexpr Rgb kShaded{76, 76, 76};

Area Row(int i) { return {kRowLeft, kFirstRow + i * kPitchY, kRowRight, kFirstRow + i * kPitchY + kPitchY - 1}; }

template <class F>
int Count(const Picture& p, const Area& a, F pick) {
    int n = 0;
    for (int y = std::max(a.top, 0); y <= a.bottom && y < p.height; ++y)
        for (int x = std::max(a.left, 0); x <= a.right && x < p.width; ++x) n += pick(p.At(x, y)) ? 1 : 0;
    return n;
}
bool Bluish(Rgb c) { return c.b > kShaded.b + 30 && c.r < kShaded.r && c.g < kShaded.g; }
bool Reddish(Rgb c) { return c.r > kShaded.r + 30 && c.b < kShaded.b; }
bool Greenish(Rgb c) { return c.g > kShaded.g + 30 && c.r < kShaded.r; }
bool Whitish(Rgb c) { return c.r > kShaded.r + 30 && c.g > kShaded.g + 30 && c.b > kShaded.b + 30; }
bool NotShaded(Rgb c) { return !(c == kShaded); }

}  // namespace

TEST(SaveMenu, SlotLinesAndNames) {
    const LocalTime march{2024, 3, 7, 9, 5, 0}, december{2026, 12, 18, 23, 40, 0};
    struct Case {
        const char* name;
        int slotCount;
        const char* slotWord;
        int slot;
        const LocalTime* time;
        const char* line;
        const char* quoted;
    } cases[] = {
        {"saved on 7 March at 9:05", 9, "しおり", 2, &march, "しおり３　　３月　７日　９時０５分", "しおり３"},
        {"two digits each", 9, "しおり", 0, &december, "しおり１　１２月１８日２３時４０分", "しおり１"},
        {"empty", 9, "しおり", 8, nullptr, "しおり９　－－－－－－－－－－－－", "しおり９"},
        {"more than 9 slots: slot 1 lines up", 12, "しおり", 0, nullptr, "しおり　１　－－－－－－－－－－－－",
         "しおり　１"},
        {"more than 9 slots: slot 10", 12, "しおり", 9, &march, "しおり１０　　３月　７日　９時０５分", "しおり１０"},
        {"another slot word", 9, "ファイル", 2, nullptr, "ファイル３　－－－－－－－－－－－－", "ファイル３"},
    };
    for (const Case& c : cases) {
        saveMenu = DefaultSaveMenu();
        saveMenu.slotCount = c.slotCount;
        saveMenu.slotWord = Utf8ToCp932(c.slotWord);
        EXPECT_EQ(Cp932ToUtf8(SlotLine(c.slot, c.time)), c.line) << c.name;
        EXPECT_EQ(Cp932ToUtf8(SlotName(c.slot)), c.quoted) << c.name;
    }
    saveMenu = DefaultSaveMenu();
    EXPECT_EQ(Cp932ToUtf8(saveMenu.saveTitle), "＜セーブ＞");
    EXPECT_EQ(Cp932ToUtf8(saveMenu.loadTitle), "＜ロード＞");
}

TEST(SaveMenu, DrawnAndPicked) {
    GameDir game;
    game.WriteBytes("save2.dat", "x");
    ShotRun run = RunScreenGame(game, kScreen + "systemcall save\nsystemcall load\n",
                                "shot save\nmove " + Slot(1) + "\nshot hover\nmove 5 5\nshot none\nkey escape\n"
                                "shot load\nclick " + Slot(0) + "\nshot refused\nkey escape\n",
                                {"save", "hover", "none", "load", "refused"}, kLook);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    // The title in the text colour, centred on its 10 bytes, two rows above the slots.
    const Area title{160 - 10 * kPitchX / 4, kTitleTop, 160 + 10 * kPitchX / 4, kTitleTop + kPitchY - 1};
    std::vector<Area> areas{title};
    for (int i = 0; i < 9; ++i) areas.push_back(Row(i));
    const Picture& save = run["save"];
    EXPECT_GT(Count(save, title, Whitish), 15);
    // Every slot in the normal colour while saving, the empty ones too; nothing else drawn.
    for (int i = 0; i < 9; ++i) EXPECT_GT(Count(save, Row(i), Bluish), 40) << i;
    EXPECT_EQ(CountOutside(save, areas, NotShaded), 0);
    const Picture& hover = run["hover"];
    EXPECT_GT(Count(hover, Row(1), Reddish), 40);
    EXPECT_EQ(Count(hover, Row(1), Bluish), 0);
    EXPECT_EQ(Count(hover, Row(0), Reddish) + Count(hover, Row(2), Reddish), 0);
    EXPECT_TRUE(run["none"].pixels == save.pixels);
    // Loading: the empty slots disabled; the one with a file as normal.
    const Picture& load = run["load"];
    EXPECT_GT(Count(load, Row(1), Bluish), 40);
    for (int i : {0, 2, 8}) EXPECT_GT(Count(load, Row(i), Greenish), 40) << i;
    EXPECT_EQ(Count(load, Row(0), Bluish), 0);
    // An empty slot cannot be loaded: the menu stays, the slot picked.
    const Picture& refused = run["refused"];
    EXPECT_GT(Count(refused, Row(0), Reddish), 40);
    EXPECT_GT(Count(refused, title, Whitish), 15);
}

TEST(SaveMenu, WhereAClickChooses) {
    // Every row's box is the first line's, [left, right] across and one line down.
    struct Case {
        const char* name;
        std::string at;
        bool saved;   // slot 2 is written
    } cases[] = {
        {"left edge", Slot(1, kRowLeft), true},
        {"left of it", Slot(1, kRowLeft - 1), false},
        {"right edge", Slot(1, kRowRight), true},
        {"right of it", Slot(1, kRowRight + 1), false},
        {"the row's first pixel row", std::to_string(100) + " " + std::to_string(kFirstRow + kPitchY), true},
    };
    for (const Case& c : cases) {
        GameDir game;
        ShotRun run = RunScreenGame(game, kScreen + "あ@\nsystemcall save\n",
                                    "click\nclick " + c.at + "\nclick " + kYes + "\nkey escape\nkey escape\n", {}, kLook);
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        EXPECT_EQ(game.Exists("save2.dat"), c.saved) << c.name;
    }
}

TEST(SaveMenu, KeysMoveThePointerFromSlotToSlot) {
    // The slot is taken with Enter, then はい with the keys; the save shows which it was.
    struct Case {
        const char* name;
        std::string keys;
        int slot;
    } cases[] = {
        {"down from none: the first", "key down\n", 1},
        {"up from none: the last", "key up\n", 9},
        {"down twice", "key down\nkey down\n", 2},
        {"up from the first: the last", "key down\nkey up\n", 9},
        {"down from the last: the first", "key up\nkey down\n", 1},
        // Held, the key repeats every 125 ms: the first slot at once, the second later.
        {"held key repeats", "down down\nwait 200\nup down\n", 2},
    };
    for (const Case& c : cases) {
        GameDir game;
        ShotRun run = RunScreenGame(game, kScreen + "systemcall save\n", c.keys + "key enter\nkey left\nkey enter\n", {},
                                    kLook);
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        for (int slot = 1; slot <= 9; ++slot)
            EXPECT_EQ(game.Exists("save" + std::to_string(slot) + ".dat"), slot == c.slot) << c.name << ": " << slot;
    }
}

TEST(SaveMenu, TwentySlotsAtMost) {
    GameDir game;
    // 8 × 8 glyphs in rows of 10: the title at y 10, twenty slots from y 30 to 229, 36
    // bytes a line from x 88.
    ShotRun run = RunScreenGame(game, kScreen + "systemcall save\n", "shot many\nkey escape\n", {"many"},
                                "menusetwindow 8,8,0,2,0,0\nmenuselectcolor #ff0000,#0000ff,#00ff00\nsavenumber 25\n");
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const Picture& many = run["many"];
    EXPECT_GT(Count(many, Area{88, 220, 232, 229}, Bluish), 20);
    EXPECT_EQ(Count(many, Area{0, 230, 319, 239}, NotShaded), 0);
    EXPECT_EQ(Count(many, Area{0, 0, 319, 9}, NotShaded), 0);
}

TEST(SaveMenu, SlotsThatCannotBeLoaded) {
    // A save that cannot be opened (here a folder of that name) is an empty slot; a broken
    // one is listed with its time, and loading it is reported as a broken save.
    GameDir game;
    ASSERT_EQ(mkdir(game.File("save2.dat").c_str(), 0755), 0);
    game.WriteBytes("save3.dat", "garbage");
    ShotRun run = RunScreenGame(game, kScreen + "systemcall load\nmesbox \"no\",\"loaded\"\n",
                                "shot load\nclick " + Slot(1) + "\nshot still\nclick " + Slot(2) + "\nclick " + kYes +
                                    "\n",
                                {"load", "still"}, kLook);
    EXPECT_EQ(run.result.status, 1) << run.result.err;
    const Picture& load = run["load"];
    EXPECT_GT(Count(load, Row(1), Greenish), 40);
    EXPECT_GT(Count(load, Row(2), Bluish), 40);
    EXPECT_GT(Count(run["still"], Row(1), Reddish), 40);
    std::vector<Box> boxes = ParseBoxes(run.result.err);
    ASSERT_EQ(boxes.size(), 1u) << run.result.err;
    EXPECT_EQ(boxes[0].title, "エラー");
    EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('\n')), "セーブデータが壊れています。");
}

TEST(Screenshots, Commands) {
    // One-pixel stripes, black and white: a picture of half the size averages each pair.
    std::string stripes = Bmp24(320, 240, [](int x, int) { return x % 2 ? kWhite : kBlack; });
    struct Case {
        const char* name;
        std::string body;
        std::vector<const char*> written, notWritten;
    } cases[] = {
        {"getscreenshot and savescreenshot", "getscreenshot 160,120\nsavescreenshot \"thumb.bmp\"\n", {"thumb.bmp"}, {}},
        {"savescreenshot frees it", "getscreenshot 160,120\nsavescreenshot \"a.bmp\"\nsavescreenshot \"b.bmp\"\n",
         {"a.bmp"}, {"b.bmp"}},
        {"savescreenshot2 keeps it", "getscreenshot 160,120\nsavescreenshot2 \"a.bmp\"\nsavescreenshot \"b.bmp\"\n",
         {"a.bmp", "b.bmp"}, {}},
        {"deletescreenshot", "getscreenshot 160,120\ndeletescreenshot\nsavescreenshot \"a.bmp\"\n", {}, {"a.bmp"}},
        {"nothing to save", "savescreenshot \"a.bmp\"\n", {}, {"a.bmp"}},
        {"a name that leaves the game folder", "getscreenshot 160,120\nsavescreenshot2 \"../out.bmp\"\n"
                                               "savescreenshot2 \"sub/../../out.bmp\"\nsavescreenshot \"a.bmp\"\n",
         {"a.bmp"}, {"../out.bmp"}},
    };
    for (const Case& c : cases) {
        GameDir game;
        game.WriteBytes("stripes.bmp", stripes);
        ShotRun run = RunScreenGame(game, "bg \"stripes.bmp\",1\n" + c.body, "", {});
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        for (const char* name : c.written) {
            std::string bytes = game.Read(name);
            Surface s;
            ASSERT_TRUE(DecodeBmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &s)) << c.name;
            ASSERT_EQ(s.width, 160) << c.name;
            ASSERT_EQ(s.height, 120) << c.name;
            // Each pixel the mean of a black and a white one: 127.5, rounded.
            for (int y : {0, 60, 119})
                for (int x : {0, 80, 159}) EXPECT_EQ(RowAt(s, y)[size_t(3 * x)], 128) << c.name << " " << x << "," << y;
        }
        for (const char* name : c.notWritten) EXPECT_FALSE(game.Exists(name)) << c.name << ": " << name;
    }
    ExpectScreenGameError("", "getscreenshot 0,10\n", "エラー", "getscreenshotの大きさが正しくありません。", "zero wide");
    ExpectScreenGameError("", "getscreenshot 100000,100000\n", "エラー", "getscreenshotの大きさが正しくありません。",
                          "too large");
}
