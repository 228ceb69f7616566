// Traps, input queries, the input dialog and the text field as a player meets them:
// headless runs on the virtual clock, the player's part played by autoplay files.
#include <gtest/gtest.h>

#include "engine/script_support.h"
#include "support/scenario.h"
#include "support/screen_game.h"
#include "text/text_input.h"
#include "text/traps.h"

namespace {

// The titles of the boxes in order, each with its text: "title:text|...".
std::string Boxes(const RunResult& r) {
    std::string out;
    for (const Box& b : ParseBoxes(r.err)) out += b.title + ":" + b.text + "|";
    return out;
}

RunResult Play(const std::string& body, const std::string& autoplay, const std::string& define = "") {
    GameDir game;
    game.WriteScript("0.txt", "*define\n" + define + "game\n*start\n" + body);
    return game.RunWithAutoplay(autoplay);
}

// The game starts with a click wait, so that the file's `after` events count from a
// known moment of the script rather than from the start-up.
RunResult PlayFromClick(const std::string& body, const std::string& autoplay) {
    return Play("click\n" + body, "click\n" + autoplay);
}

// Waits in steps of 100 ms for a second, then says "none"; the labels say where a trap went.
// The clicks come in the middle of a wait: each wait starts by discarding pending clicks.
const std::string kWaitLoop =
    "resettimer\n*loop\nwait 100\ngettimer %9\nif %9 < 1000 goto *loop\nmesbox \"none\",\"went\"\nend\n"
    "*l\nmesbox \"l\",\"went\"\nend\n*t\nmesbox \"t\",\"went\"\nend\n";

}  // namespace

TEST(Traps, KindsAgainstClicksSkipAndTimers) {
    struct Case {
        const char* name;
        const char* arm;        // before the waiting loop
        const char* autoplay;
        const char* went;
    } cases[] = {
        {"a left click", "trap *l\n", "after 250 click\n", "l"},
        {"r_trap takes left clicks as lr_trap does", "r_trap *l\n", "after 250 click\n", "l"},
        {"trap ignores right clicks", "trap *l\n", "after 250 rclick\n", "none"},
        {"lr_trap takes right clicks", "lr_trap *l\n", "after 250 rclick\n", "l"},
        {"trap2 keeps lr_trap's right clicks", "lr_trap *x\ntrap2 *l\n", "after 250 rclick\n", "l"},
        {"trap forgets lr_trap's right clicks", "lr_trap *x\ntrap *l\n", "after 250 rclick\n", "none"},
        {"skip mode does not trigger trap", "trap *l\n", "after 250 menu 40006\n", "none"},
        {"skip mode triggers trap2", "trap2 *l\n", "after 250 menu 40006\n", "l"},
        {"skip mode triggers lr_trap2", "lr_trap2 *l\n", "after 250 menu 40006\n", "l"},
        {"off", "trap *l\ntrap OFF\n", "after 250 click\n", "none"},
        {"stopped: remembered only", "trap *l\ntrap stop\n", "after 250 click\n", "none"},
        {"a timer trap", "timertrap *t, 300\n", "", "t"},
        {"the timer trap stopped", "timertrap *t, 300\ntimertrap stop\n", "", "none"},
        {"timertrap off", "timertrap *t, 300\ntimertrap off\n", "", "none"},
        // The kind set last is the one examined; the other's label stays but is not looked at.
        {"a click trap after a timer trap", "timertrap *t, 300\ntrap *l\n", "after 600 click\n", "l"},
        {"a timer trap after a click trap", "trap *l\ntimertrap *t, 500\n", "after 250 click\n", "t"},
        {"timertrap off leaves click traps unexamined", "trap *l\ntimertrap *t, 500\ntimertrap off\n",
         "after 250 click\n", "none"},
        // A click that ends a click wait is the wait's.
        {"a click wait's click", "trap *l\nclick\n", "click\n", "none"},
    };
    for (const Case& c : cases) {
        RunResult r = PlayFromClick(std::string(c.arm) + kWaitLoop, c.autoplay);
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
        EXPECT_EQ(BoxText(r, "went"), c.went) << c.name;
    }
}

TEST(Traps, StopResumeAndTheirTiming) {
    // Stopped, a click is remembered; resume then jumps at once.
    RunResult r = PlayFromClick("trap *l\ntrap stop\nwait 300\nmesbox \"before\",\"step\"\ntrap resume\n"
                       "mesbox \"after\",\"step\"\nend\n*l\nmesbox \"l\",\"step\"\nend\n",
                       "after 100 click\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Boxes(r), "step:before|step:l|");
    // resume without a trigger only arms again; a later click then jumps.
    r = PlayFromClick("trap *l\ntrap stop\ntrap resume\n" + kWaitLoop, "after 250 click\n");
    EXPECT_EQ(BoxText(r, "went"), "l");
    // A stopped timer trap that ran out fires at resume.
    r = Play("timertrap *t, 100\ntimertrap stop\nwait 300\nmesbox \"before\",\"step\"\ntimertrap resume\n"
             "mesbox \"after\",\"step\"\nend\n*t\nmesbox \"t\",\"step\"\nend\n",
             "");
    EXPECT_EQ(Boxes(r), "step:before|step:t|");
    // The timer trap fires at the first step after its time; a trap fires once.
    r = Play("resettimer\ntimertrap *t, 500\n*loop\nwait 10\ngoto *loop\n*t\ngettimer %0\nitoa $0,%0\n"
             "mesbox $0,\"ms\"\nwait 1000\nmesbox \"once\",\"fired\"\nend\n",
             "");
    ASSERT_EQ(r.status, 0) << r.err;
    int ms = std::stoi(BoxText(r, "ms"));
    EXPECT_GE(ms, 500);
    EXPECT_LE(ms, 515);
    EXPECT_EQ(BoxText(r, "fired"), "once");
    // A click during `wait` jumps at the step after it, not before the wait has run out.
    r = PlayFromClick("trap *l\nresettimer\nwait 500\nmesbox \"x\",\"never\"\n*l\ngettimer %0\nitoa $0,%0\n"
             "mesbox $0,\"ms\"\nend\n",
             "after 100 click\n");
    EXPECT_EQ(BoxText(r, "never"), "(no box never)");
    EXPECT_GE(std::stoi(BoxText(r, "ms")), 500);
}

TEST(Traps, ClickValueVariable) {
    struct Case {
        const char* script;
        const char* autoplay;
        const char* value;
    } cases[] = {
        {"lr_trap_value %5\nlrclick\n", "click\n", "1"},
        {"lr_trap_value %5\nlrclick\n", "rclick\n", "-1"},
        {"mov %5,7\nlr_trap_value %5\nlr_trap_value off\nlrclick\n", "click\n", "0"},
        // The value is stored once: the second click leaves what the script put there.
        {"lr_trap_value %5\nlrclick\nmov %5,9\nlrclick\n", "click\nrclick\n", "9"},
    };
    for (const Case& c : cases) {
        RunResult r = Play(std::string(c.script) + "itoa $5,%5\nmesbox $5,\"v\"\nend\n", c.autoplay);
        ASSERT_EQ(r.status, 0) << c.script << r.err;
        EXPECT_EQ(BoxText(r, "v"), c.value) << c.script;
    }
}

// Without a trap the main loop's decoded steps go on; a trap that fired, or is off, takes
// nothing from them.
TEST(Traps, ArmedOnlyWhileATrapIsExamined) {
    struct Case {
        const char* body;
        bool armed;
    } cases[] = {
        {"trap *a\ntrap off\nend\n*a\nend\n", false},
        {"trap *a\nend\n*a\nend\n", true},
        {"timertrap *a, 100000\nend\n*a\nend\n", true},
        {"trap *a\ntimertrap *b, 10\nwait 50\nend\n*b\nend\n*a\nend\n", false},
    };
    for (const Case& c : cases) {
        GameRun run = RunGame(Game(c.body));
        EXPECT_EQ(run.status, 0) << c.body;
        EXPECT_EQ(trapState.armed, c.armed) << c.body;
    }
}

TEST(InputQueries, AfterAutoplayEvents) {
    RunResult r = Play("click\ngetmousepos %1,%2\nitoa $1,%1\nitoa $2,%2\nmesbox $1+\",\"+$2,\"pos\"\n"
                       "isdown %3\nitoa $3,%3\nmesbox $3,\"down\"\n"
                       "click\nisfull %4\nitoa $4,%4\nmesbox $4,\"full\"\n"
                       "click\nisfull %4\nitoa $4,%4\nmesbox $4,\"windowed\"\n"
                       "movemousecursor 7,8\ngetmousepos %1,%2\nitoa $1,%1\nitoa $2,%2\nmesbox $1+\",\"+$2,\"moved\"\n"
                       "end\n",
                       "move 100 50\nclick\nmenu 40002\nclick\nmenu 40003\nclick\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(BoxText(r, "pos"), "100,50");
    EXPECT_EQ(BoxText(r, "down"), "0");
    EXPECT_EQ(BoxText(r, "full"), "1");
    EXPECT_EQ(BoxText(r, "windowed"), "0");
    EXPECT_EQ(BoxText(r, "moved"), "7,8");
}

TEST(InputQueries, IspageAfterTextgosubWaitPoints) {
    RunResult r = Play("あ@い\\\nend\n*tg\nispage %0\nitoa $0,%0\nmesbox $0,\"page\"\ntexec\nreturn\n", "",
                       "textgosub *tg\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Boxes(r), "page:0|page:1|");
}

TEST(TextInput, DialogRules) {
    struct Case {
        const char* name;
        const char* command;   // stores into $0 (or %0 for inputnum)
        const char* autoplay;
        const char* boxes;     // the refusals shown, then the stored value
    } cases[] = {
        {"a number", "inputnum %0,\"数\"\n", "type -42\n", "v:-42|"},
        {"empty and a lone minus are 0", "inputnum %0,\"数\"\n", "type -\n", "v:0|"},
        {"digits and a letter", "inputnum %0,\"数\"\n", "type 12a\ntype 3-4\ntype 5\n",
         "数値入力:数値を入力してください。|数値入力:数値を入力してください。|v:5|"},
        {"Escape does nothing without a default", "inputnum %0,\"数\"\n", "key escape\ntype 6\n", "v:6|"},
        {"full width, five characters fit ten bytes", "inputstr $0,\"名前\",10,1\n", "type ＡＢＣＤＥ\n",
         "v:ＡＢＣＤＥ|"},
        {"six are too long", "inputstr $0,\"名前\",10,1\n", "type ＡＢＣＤＥＦ\ntype 山田\n",
         "文字列入力:文字列が長すぎます。|v:山田|"},
        {"half width among full width", "inputstr $0,\"名前\",10,1\n", "type ＡaＢ\ntype ＡＢ\n",
         "文字列入力:全て全角文字で入力してください。|v:ＡＢ|"},
        {"half-width kana are not full width", "inputstr $0,\"名前\",10,1\n", "type ｱｲ\ntype アイ\n",
         "文字列入力:全て全角文字で入力してください。|v:アイ|"},
        {"empty text", "inputstr $0,\"名前\",10,0\n", "type\ntype ab\n",
         "文字列入力:文字列を入力してください。|v:ab|"},
        {"a default, then Escape", "input $0,\"名前\",\"太郎\",10,1\n", "key escape\n", "v:太郎|"},
        {"a default replaced", "input $0,\"名前\",\"太郎\",10,1\n", "type 花子\n", "v:花子|"},
        {"the four sizes", "inputstr $0,\"名前\",10,0,200,80,120,20\n", "type ok\n", "v:ok|"},
        // No form in the code page: one '?' a character, which full width refuses.
        {"a character without a CP932 form", "inputstr $0,\"名前\",10,0\n", "type a😀b\n", "v:a?b|"},
        {"... refused where full width is asked", "inputstr $0,\"名前\",10,1\n", "type Ａ😀\ntype Ａ\n",
         "文字列入力:全て全角文字で入力してください。|v:Ａ|"},
        // The input method's wave dash is the code page's full-width tilde.
        {"the wave dash", "inputstr $0,\"名前\",10,1\n", "type あ〜\n", "v:あ～|"},
    };
    for (const Case& c : cases) {
        bool number = std::string(c.command).rfind("inputnum", 0) == 0;
        RunResult r = Play(std::string(c.command) + (number ? "itoa $0,%0\n" : "") + "mesbox $0,\"v\"\nend\n",
                           c.autoplay);
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
        EXPECT_EQ(Boxes(r), c.boxes) << c.name;
    }
}

TEST(TextInput, PlayerTextIsCutAtACharacter) {
    EXPECT_EQ(PlayerTextToCp932(std::string(300, 'a')).size(), 255u);
    std::string fullWidth;
    for (int i = 0; i < 128; ++i) fullWidth += "Ａ";   // 256 bytes in CP932
    std::string cut = PlayerTextToCp932("a" + fullWidth);
    EXPECT_EQ(cut.size(), 255u);
    EXPECT_TRUE(AllFullWidth(cut.substr(1)));
    cut = PlayerTextToCp932(fullWidth);
    EXPECT_EQ(cut.size(), 254u);
    // Broken UTF-8 and control characters do not survive into the text.
    EXPECT_EQ(PlayerTextToCp932("a\xE3\x81"), "a??");
    EXPECT_EQ(PlayerTextToCp932("a\tb"), "ab");
}

TEST(TextInput, TextField) {
    struct Case {
        const char* name;
        const char* start;        // $0 before
        int fullWidthOnly;
        const char* autoplay;
        const char* boxes;        // refusals, then $0 and getret
    } cases[] = {
        {"typed and confirmed", "", 0, "type 山田\n", "v:山田|ret:0|"},
        {"starts with the variable, keys add to it", "ab", 0, "key c\nkey enter\n", "v:abc|ret:0|"},
        {"Tab confirms and leaves 1", "ab", 0, "key tab\n", "v:ab|ret:1|"},
        {"Escape empties, then confirms the empty field", "ab", 0, "key escape\nkey escape\n", "v:|ret:0|"},
        {"a click elsewhere confirms", "ab", 0, "click 300 200\n", "v:ab|ret:0|"},
        {"full width only", "ab", 1, "key enter\ntype 山田\n",
         "文字列入力:全て全角文字で入力してください。|v:山田|ret:0|"},
        {"full width only, empty is accepted", "", 1, "key enter\n", "v:|ret:0|"},
    };
    for (const Case& c : cases) {
        std::string script = std::string("mov $0,\"") + c.start + "\"\ntextfield $0,10,10,209,33,8,16," +
                             std::to_string(c.fullWidthOnly) +
                             "\nmesbox $0,\"v\"\ngetret %1\nitoa $1,%1\nmesbox $1,\"ret\"\nend\n";
        RunResult r = Play(script, c.autoplay);
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
        EXPECT_EQ(Boxes(r), c.boxes) << c.name;
    }
}

TEST(TextButtons, Commands) {
    RunResult r = Play("gettextbtnstr $0,5\nmesbox \"[\"+$0+\"]\",\"none\"\n"
                       // A number given becomes the next automatic one: both buttons are 5.
                       "<5ボタン>と<次>/\ngettextbtnstr $0,5\nmesbox $0,\"five\"\n"
                       "gettextbtnstr $0,6\nmesbox \"[\"+$0+\"]\",\"six\"\n"
                       "textbtnstart 10\nlinkcolor #ff0000,#00ff00\nerasetextbtn\ntextbtnoff\ntextexbtn 5,\"P1\"\n"
                       "tbtnwait %1\nitoa $1,%1\nmesbox $1,\"tbtnwait\"\n"
                       "gettextbtnstr $0,5\nmesbox \"[\"+$0+\"]\",\"gone\"\nend\n",
                       "");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Boxes(r), "none:[]|five:ボタン|six:[]|tbtnwait:0|gone:[]|");
}

TEST(InputTraps, Errors) {
    struct Case {
        const char* line;
        const char* title;
        const char* message;
    } cases[] = {
        {"trap go", "エラー", "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"},
        {"lr_trap2 5", "エラー", "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"},
        {"timertrap go", "エラー",
         "timertrap命令の第一パラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"},
        {"lr_trap_value $1", "エラー", "getclick命令の引数は数字変数です"},
        {"getmousepos 1,%1", "構文エラー", "getmouseposの第一引数は数字変数です。"},
        {"getmousepos %1,2", "構文エラー", "getmouseposの第ニ引数は数字変数です。"},
        {"isdown $1", "構文エラー", "isdownの引数は数字変数です。"},
        {"isfull 1", "構文エラー", "isfullの引数は数字変数です。"},
        {"ispage 1", "構文エラー", "ispageの引数は数字変数です。"},
        {"inputstr %1,\"a\",10,0", "構文エラー", "inputstrの第一引数は文字変数です。"},
        {"input %1,\"a\",\"b\",10,0", "構文エラー", "inputの第一引数は文字変数です。"},
        {"inputnum $1,\"a\"", "構文エラー", "inputnumの第一引数は数字変数です。"},
        {"textfield %1,0,0,9,9,8,16,0", "エラー", "textfield命令の第一引数は文字列変数です"},
        {"tbtnwait $1", "構文エラー", "tbtnwaitの第一引数は数字変数です。"},
        {"gettextbtnstr %1,1", "構文エラー", "gettextbtnstrの第１引数は文字変数です。"},
        {"linkcolor 1,#000000", "エラー", "linkcolor命令の第一引数はリンク部分の#カラー指定です。"},
        {"linkcolor #000000,1", "エラー", "linkcolor命令の第ニ引数はアクティブ時の#カラー指定です。"},
    };
    for (const Case& c : cases) {
        GameRun run = RunGame(Game(std::string(c.line) + "\nend\n"));
        EXPECT_EQ(run.status, 1) << c.line;
        EXPECT_EQ(run.Title(), c.title) << c.line;
        EXPECT_EQ(run.Message(), c.message) << c.line;
    }
}

TEST(TextButtons, Wait) {
    // Text from (20, 20) in cells of 20 × 24: button 1 over the first two cells, button 2
    // over cells 3 to 5 of the first line.
    const std::string page = "setwindow 20,20,10,8,20,20,0,4,0,1,1,#000000,0,0,319,239\nbtndef \"\"\n"
                             "<1はい>　<2いいえ>/\n";
    struct Case {
        const char* name;
        const char* before;
        const char* autoplay;
        const char* result;
    } cases[] = {
        {"the first button", "", "click 30 25\n", "1"},
        {"the second button", "", "click 100 40\n", "2"},
        {"nothing there", "", "click 300 200\n", "0"},
        {"a right click", "", "rclick 30 25\n", "-1"},
        {"text buttons off", "textbtnoff\n", "click 30 25\n", "0"},
        {"skip mode ends it", "", "menu 40006\n", "0"},
        {"auto mode ends it by its time", "automode_time 300\n", "menu 40019\nwait 2000\n", "0"},
        {"autoclick ends it by its time", "autoclick 200\n", "wait 2000\n", "0"},
    };
    for (const Case& c : cases) {
        RunResult r = Play(page + c.before + "resettimer\ntextbtnwait %0\ngettimer %1\nitoa $0,%0\nmesbox $0,\"v\"\n"
                                             "itoa $1,%1\nmesbox $1,\"ms\"\nend\n",
                           c.autoplay);
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
        EXPECT_EQ(BoxText(r, "v"), c.result) << c.name;
    }
    RunResult r = Play(page + "automode_time 300\nresettimer\ntextbtnwait %0\ngettimer %1\nitoa $1,%1\nmesbox $1,\"ms\"\nend\n",
                       "menu 40019\nwait 2000\n");
    int ms = std::stoi(BoxText(r, "ms"));
    EXPECT_GE(ms, 300);
    EXPECT_LE(ms, 330);
}

// Hovered, a text button is drawn in the active link colour, the others in the link colour;
// leaving it draws it back, without the redraws blending.
TEST(TextButtons, HoverColours) {
    GameDir game;
    ShotRun run = RunScreenGame(game,
                                "setwindow 20,20,10,8,20,20,0,4,0,0,0,#000000,0,0,319,239\nbtndef \"\"\n"
                                "linkcolor #ff0000,#0000ff\n<1はい>　<2いいえ>/\ntextbtnwait %0\n",
                                "move 300 200\nshot rest\nmove 30 25\nshot hover\nmove 300 200\nmove 30 25\n"
                                "move 300 200\nshot left\nclick 30 25\n",
                                {"rest", "hover", "left"});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    auto count = [](const Picture& p, int left, int right, bool (*pick)(Rgb)) {
        int n = 0;
        for (int y = 20; y < 44; ++y)
            for (int x = left; x <= right; ++x) n += pick(p.At(x, y)) ? 1 : 0;
        return n;
    };
    auto red = [](Rgb c) { return c.r > 0 && c.b == 0; };
    auto blue = [](Rgb c) { return c.b > 0 && c.r == 0; };
    const Picture& rest = run["rest"];
    const Picture& hover = run["hover"];
    const Picture& left = run["left"];
    EXPECT_GT(count(rest, 20, 59, red), 20);
    EXPECT_EQ(count(rest, 20, 59, blue), 0);
    EXPECT_GT(count(hover, 20, 59, blue), 20);
    EXPECT_EQ(count(hover, 20, 59, red), 0);
    EXPECT_GT(count(hover, 80, 139, red), 20);
    // Back as it was at rest, pixel for pixel.
    for (int y = 20; y < 44; ++y)
        for (int x = 20; x < 140; ++x) ASSERT_EQ(left.At(x, y), rest.At(x, y)) << x << "," << y;
}
