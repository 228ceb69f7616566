// The main window as the engine sees it: the window procedure's rules, the menu bar and
// every menu command through the headless host, and the setting dialogs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/main_loop.h"
#include "engine/variables.h"
#include "platform/autoplay.h"
#include "platform/font_raster.h"
#include "platform/headless_host.h"
#include "platform/host_options.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/menu_bar.h"
#include "shell/window.h"
#include "sound/sound.h"
#include "support/scenario.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace {

// ---- the window procedure, in process ----------------------------------------------

class WindowProcTest : public ::testing::Test {
protected:
    // The globals app, input and engine outlive a test, so each one starts here from a windowed,
    // mode-free state with the resource menu in place. Other globals the tests touch (vars, env,
    // mainLoop, sound, textWindow, waitState, debugState) are not reset, so a test that changes
    // one and matters to later ones puts it back itself. The options are static so that they
    // outlive this call.
    void SetUp() override {
        static HostOptions options;
        options.headless = true;
        host = OpenHeadlessHost(options);
        app = AppRecord{};
        app.menu = BuildResourceMenu();
        input = InputState{};
        engine.screenWidth = 640;
        engine.screenHeight = 480;
        // The predicate accepts every message, which empties the queue; a message left from before
        // would otherwise be counted by Pending().
        DiscardPendingMessages([](const Message&) { return true; });
    }
    void TearDown() override { DiscardPendingMessages([](const Message&) { return true; }); }

    // Hands every pending message to the window procedure.
    static void Drain() {
        // Messages that WindowProc posts while handling one are taken by the same loop, so a chain
        // such as key, posted command, posted pointer move runs to its end.
        Message m;
        while (TakeMessage(&m)) WindowProc(m);
    }
    // Takes the messages off the queue without handling them. A call that ignores the result is
    // therefore a way to empty the queue, and a message a test still wants carried out has to be
    // handed to WindowProc by hand.
    static std::vector<Message> Pending() {
        std::vector<Message> out;
        Message m;
        while (TakeMessage(&m)) out.push_back(m);
        return out;
    }
};

// A mouse button released during skip or auto mode is used up by ending the mode and sets no click
// flag, while Space and Enter both end skip and count as a left click. Only the release counts as
// a click, not the press.
TEST_F(WindowProcTest, ButtonsAndCharactersSetTheInputState) {
    struct Case {
        const char* name;
        // The modes before the message; the four flags after the message are the clicks and modes
        // expected once it is handled.
        bool skip, autoMode;
        Message message;
        bool left, right, skipAfter, autoAfter;
    } cases[] = {
        {"a click in auto mode only ends it", false, true, {MsgType::LButtonUp, 0, 5, 6}, false, false, false, false},
        {"a right click in skip mode only ends it", true, false, {MsgType::RButtonUp, 0, 5, 6}, false, false, false, false},
        {"a plain left click", false, false, {MsgType::LButtonUp, 0, 5, 6}, true, false, false, false},
        {"a plain right click", false, false, {MsgType::RButtonUp, 0, 5, 6}, false, true, false, false},
        {"Space in skip mode clicks and ends skip", true, false, {MsgType::Char, ' ', 0, 0}, true, false, false, false},
        {"Enter in skip mode clicks and ends skip", true, false, {MsgType::Char, '\r', 0, 0}, true, false, false, false},
        {"another character ends skip, not auto", true, true, {MsgType::Char, 'x', 0, 0}, false, false, false, true},
        {"a button press is no click", false, true, {MsgType::LButtonDown, 0, 5, 6}, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Click flags stay set until someone clears them, so each row needs a fresh state.
        input = InputState{};
        input.skipMode = c.skip;
        input.autoMode = c.autoMode;
        WindowProc(c.message);
        EXPECT_EQ(input.leftClicked, c.left);
        EXPECT_EQ(input.rightClicked, c.right);
        EXPECT_EQ(input.skipMode, c.skipAfter);
        EXPECT_EQ(input.autoMode, c.autoAfter);
        // The type is recorded even when the click itself was swallowed by a mode.
        EXPECT_EQ(input.lastMessage, c.message.type);
    }
}

// The trap holds the number of a script variable that receives the next click: 1 for left, -1 for
// right. It works once and then goes back to -1, the value for not armed. A click that only ends
// auto mode neither writes the variable nor disarms the trap.
TEST_F(WindowProcTest, AnArmedClickTrapTakesTheButton) {
    struct Case {
        const char* name;
        bool autoMode;
        MsgType button;
        int32_t stored;
    } cases[] = {
        {"left", false, MsgType::LButtonUp, 1},
        {"right", false, MsgType::RButtonUp, -1},
        {"a click that only ends auto mode", true, MsgType::LButtonUp, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 7 is neither of the values a click stores, so an untouched variable can be told from a
        // written one.
        vars.num[300] = 7;
        input = InputState{};
        input.autoMode = c.autoMode;
        input.lrTrapVariable = 300;
        WindowProc({c.button, 0, 1, 1});
        EXPECT_EQ(vars.num[300], c.stored);
        EXPECT_EQ(input.lrTrapVariable, c.autoMode ? 300 : -1);
    }
    vars.num[300] = 0;
}

// Both presses and releases set the click position. pointerX has more than one use: a coordinate
// after a button message, the signed wheel amount after a wheel turn (-120 here, not the x of 1),
// and the character code after a key. Its meaning depends on the type of the message last handled.
TEST_F(WindowProcTest, PositionsAndCodesGoWhereTheyBelong) {
    WindowProc({MsgType::RButtonDown, 0, 11, 12});
    EXPECT_EQ(input.clickX, 11);
    EXPECT_EQ(input.clickY, 12);
    EXPECT_EQ(input.pointerX, 11);
    WindowProc({MsgType::LButtonUp, 0, 30, 40});
    EXPECT_EQ(input.clickX, 30);
    EXPECT_EQ(input.clickY, 40);
    WindowProc({MsgType::Wheel, -120, 1, 1});
    EXPECT_EQ(input.pointerX, -120);
    WindowProc({MsgType::Char, 'q', 0, 0});
    EXPECT_EQ(input.pointerX, 'q');
}

// The key does not switch skip on by itself. It posts the menu's command, so the key and the menu
// item share one path, and skip begins only when that command is handled.
TEST_F(WindowProcTest, TheNKeyPostsSkip) {
    WindowProc({MsgType::Char, 'n', 0, 0});
    std::vector<Message> pending = Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].type, MsgType::Command);
    EXPECT_EQ(pending[0].param, MenuId::Skip);
}

// Skip is refused in just one combination: read mode on, a read table present, and the current
// position unread. An empty table means that nothing is being marked, so the first row skips
// although read mode is on.
TEST_F(WindowProcTest, SkipStopsAtUnreadTextOnlyWhenReadMarkingIsOn) {
    struct Case {
        const char* name;
        bool kidoku, marking, read;
        bool skips;
    } cases[] = {
        {"no read marking", true, false, false, true},
        {"unread text in read mode", true, true, false, false},
        {"read text in read mode", true, true, true, true},
        {"unread text with read mode off", false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input = InputState{};
        env.kidokuMode = c.kidoku;
        engine.scriptPos = 10;
        mainLoop.readFlags.clear();
        // All four entries get the same value, so the outcome does not depend on which of them
        // covers script position 10.
        if (c.marking) mainLoop.readFlags.assign(4, c.read ? 0xFF : 0x00);
        HandleMenuCommand(MenuId::Skip);
        EXPECT_EQ(input.skipMode, c.skips);
    }
    // The fixture does not reset these two, so they are put back before the next test.
    mainLoop.readFlags.clear();
    env.kidokuMode = true;

    HandleMenuCommand(MenuId::Auto);
    EXPECT_TRUE(input.autoMode);
}

TEST_F(WindowProcTest, TheDKeyOpensTheDebugWindowOnlyForTextFileScripts) {
    for (bool fromTextFiles : {false, true}) {
        SCOPED_TRACE(fromTextFiles);
        // A window opened in one pass would still count as open in the next, so the state is
        // cleared each time.
        debugState = DebugState{};
        engine.scriptFromTextFiles = fromTextFiles;
        WindowProc({MsgType::Char, 'd', 0, 0});
        EXPECT_EQ(debugState.windowOpen, fromTextFiles);
    }
    debugState = DebugState{};
    engine.scriptFromTextFiles = false;
}

TEST_F(WindowProcTest, FullScreenMenuBarFollowsThePointerAndAlt) {
    // The command changes the mode at once, but the bar's return comes only with the posted move.
    // The bar is therefore hidden here and shown after Drain().
    HandleMenuCommand(MenuId::Full);
    EXPECT_TRUE(app.fullScreen);
    EXPECT_TRUE(app.menuHidden);
    // The switch posts a pointer move at (0, 1), which brings the bar down at once.
    Drain();
    EXPECT_FALSE(app.menuHidden);
    // The bar shows for y below 20: row 20 hides it and row 19 brings it back. The move to 300
    // then hides it again, so that the Alt release has something to show.
    WindowProc({MsgType::MouseMove, 0, 100, 20});
    EXPECT_TRUE(app.menuHidden);
    WindowProc({MsgType::MouseMove, 0, 100, 19});
    EXPECT_FALSE(app.menuHidden);
    WindowProc({MsgType::MouseMove, 0, 100, 300});
    EXPECT_TRUE(app.menuHidden);
    WindowProc({MsgType::SysKeyUp, Key::Alt, 0, 0});
    EXPECT_FALSE(app.menuHidden);

    HandleMenuCommand(MenuId::Window);
    EXPECT_FALSE(app.fullScreen);
    EXPECT_FALSE(app.menuHidden);
    // Whatever the switch posted is handled first, so the move to y 300 below is the last word on
    // the bar.
    Drain();
    WindowProc({MsgType::MouseMove, 0, 100, 300});
    EXPECT_FALSE(app.menuHidden) << "windowed, the bar stays";
}

// Uses both ways that normally bring the bar down, the Alt key and a pointer at the top edge, and
// expects neither to work once the menu is removed.
TEST_F(WindowProcTest, WithoutAMenuBarFullScreenNeverShowsOne) {
    app.menuRemoved = true;
    HandleMenuCommand(MenuId::Full);
    Drain();
    WindowProc({MsgType::SysKeyUp, Key::Alt, 0, 0});
    WindowProc({MsgType::MouseMove, 0, 0, 0});
    EXPECT_TRUE(app.menuHidden);
}

// Restoring takes two steps: the size message drops the full-screen state and posts the Full
// command, and handling that command enters full screen again. Between the two the window counts
// as windowed.
TEST_F(WindowProcTest, RestoringAMinimisedFullScreenWindowEntersFullScreenAgain) {
    HandleMenuCommand(MenuId::Full);
    // Full posts a pointer move of its own. It has to be gone before the checks below, which count
    // what the size messages post.
    Drain();
    WindowProc({MsgType::Size, 1, 0, 0});   // minimised: nothing yet
    EXPECT_TRUE(Pending().empty());
    WindowProc({MsgType::Size, 0, 640, 480});
    EXPECT_FALSE(app.fullScreen);
    std::vector<Message> pending = Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].param, MenuId::Full);
    WindowProc(pending[0]);
    EXPECT_TRUE(app.fullScreen);

    // Windowed, a restore changes nothing.
    HandleMenuCommand(MenuId::Window);
    // Called only to empty the queue, so that the check after the size message sees nothing older.
    Pending();
    WindowProc({MsgType::Size, 0, 640, 480});
    EXPECT_TRUE(Pending().empty());
}

// Alt+Enter changes no mode directly; it posts the command for the mode that is not current, Full
// when windowed and Window when full screen. The first posted command is carried out so that the
// second Alt+Enter starts from full screen.
TEST_F(WindowProcTest, AltEnterPostsTheOtherMode) {
    HandleMenuCommand(MenuId::AltEnter);
    std::vector<Message> pending = Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].param, MenuId::Full);
    WindowProc(pending[0]);
    // Throws away the pointer move that entering full screen posts; with it the count below would
    // be 2 and not 1.
    Pending();
    HandleMenuCommand(MenuId::AltEnter);
    pending = Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].param, MenuId::Window);
}

// The items are replaced, not appended: two names listed twice still give two items plus the
// default, 3 and not 5. An item's id is its index in the list of names, which is how a menu
// command finds its font.
TEST_F(WindowProcTest, FontItemsGoBeforeTheDefaultItemOnce) {
    std::vector<std::string> names = {"FontA", "FontB"};
    SetFontItems(names);
    SetFontItems(names);   // a restart lists them again
    const std::vector<MenuItem>& fonts = app.menu[1].children;
    ASSERT_EQ(fonts.size(), 3u);
    EXPECT_EQ(fonts[0].text, "FontA");
    EXPECT_EQ(fonts[0].id, 0);
    EXPECT_EQ(fonts[1].id, 1);
    EXPECT_EQ(fonts[2].text, "デフォルト");

    // The command uses its id as an index into fontList, so id 1 picks FontB. Ids from fontCount
    // upwards are not fonts, and both fields have to agree for the check to hold.
    app.fontList = names;
    app.fontCount = 2;
    HandleMenuCommand(1);
    EXPECT_EQ(textWindow.textFontName, "FontB");
    EXPECT_EQ(app.checkedFontItem, 1);
    EXPECT_TRUE(app.menu[1].children[1].checked);
    HandleMenuCommand(2);   // at fontCount: nothing
    EXPECT_EQ(app.checkedFontItem, 1);
}

// ---- the setting dialogs, in process, answered from an autoplay file -----------------

class DialogTest : public WindowProcTest {
protected:
    // ctest runs the tests in parallel processes: each writes its own file.
    static std::string AutoplayPath() {
        return ::testing::TempDir() + "/dialog_autoplay_" + std::to_string(::getpid()) + ".txt";
    }
    void Autoplay(const std::string& lines) {
        // The stream is a temporary, closed at the end of this statement, so the lines are on disk
        // before the loader opens the file.
        std::ofstream(AutoplayPath()) << lines;
        std::string error;
        ASSERT_TRUE(LoadAutoplayFile(AutoplayPath(), &error)) << error;
    }
    // An empty event file is loaded before the file is deleted. The base version is called by name
    // because an override replaces it, and the message queue would otherwise keep what the dialogs
    // left there.
    void TearDown() override {
        Autoplay("");
        std::remove(AutoplayPath().c_str());
        WindowProcTest::TearDown();
    }
};

// The typed numbers go to the sliders in the order voice, sound effects, music. The music value is
// stored twice, as the current attenuation and as the setting, and the voice and music values are
// also seen in env.
TEST_F(DialogTest, VolumeSlidersSetTheAttenuations) {
    sound.musicSliderHidden = false;
    Autoplay("type 10 20 30\n");
    RunVolumeDialog();
    EXPECT_EQ(sound.voiceAttenuation, 10);
    EXPECT_EQ(sound.seAttenuation, 20);
    EXPECT_EQ(sound.currentMusicAttenuation, 30);
    EXPECT_EQ(sound.bgmAttenuation, 30);
    EXPECT_EQ(env.voiceAttenuation, 10);
    EXPECT_EQ(env.bgmAttenuation, 30);

    // delbgmvol: the music slider is gone, the numbers go to the other two.
    sound.musicSliderHidden = true;
    Autoplay("type 0 100 55\n");
    RunVolumeDialog();
    sound.musicSliderHidden = false;
    EXPECT_EQ(sound.voiceAttenuation, 0);
    EXPECT_EQ(sound.seAttenuation, 100);
    // Still the 30 from the first half: with its slider hidden, the third number, 55, has nowhere
    // to go.
    EXPECT_EQ(sound.currentMusicAttenuation, 30);
}

// Closing the dialog stores a value even when nothing was moved, and that value is clamped to the
// range first. A speed of 5 in the range 10 to 50 becomes 10, 90 becomes 50, and a typed 300 in
// the range 0 to 100 becomes 100.
TEST_F(DialogTest, SpeedSlidersAreClampedIntoTheirRange) {
    struct Case {
        const char* name;
        int32_t minimum, maximum, current;
        const char* typed;
        int32_t stored;
    } cases[] = {
        {"moved", 0, 100, 20, "type 55\n", 55},
        {"beyond the end", 0, 100, 20, "type 300\n", 100},
        {"closed at once: the current speed clamped", 10, 50, 5, "", 10},
        {"above the range", 10, 50, 90, "", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The range comes from the row and the value starts at 0, so a value equal to the stored
        // speed afterwards was written by the dialog.
        textSpeedDialog = TextSpeedDialogState{c.minimum, c.maximum, 0};
        textWindow.textSpeed = c.current;
        Autoplay(c.typed);
        RunTextSpeedDialog();
        EXPECT_EQ(textWindow.textSpeed, c.stored);
        EXPECT_EQ(textSpeedDialog.value, c.stored);
    }
    textSpeedDialog = TextSpeedDialogState{};

    // The auto-speed dialog: with the default range 0 to 0 closing stores 0.
    env.autoModeTime = 1000;
    waitState.autoSpeedMin = waitState.autoSpeedMax = 0;
    Autoplay("");
    RunAutoSpeedDialog();
    EXPECT_EQ(env.autoModeTime, 0);
    // With a real range in place the typed 2500 lies between 100 and 3000 and is stored as it is.
    waitState.autoSpeedMin = 100;
    waitState.autoSpeedMax = 3000;
    Autoplay("type 2500\n");
    RunAutoSpeedDialog();
    EXPECT_EQ(env.autoModeTime, 2500);
    // Neither the range nor the time is reset by the fixture, so both are put back by hand.
    waitState.autoSpeedMin = waitState.autoSpeedMax = 0;
    env.autoModeTime = 1000;
}

TEST_F(DialogTest, TheCdDriveListHoldsOnlyTheDefault) {
    struct Case {
        const char* name;
        const char* events;
        const char* drive;
    } cases[] = {
        {"OK with the default picks the platform's device", "answer ok\n", ""},
        {"a drive that is not listed cannot be picked", "type E:\\\nanswer ok\n", ""},
        {"cancel keeps the setting", "answer cancel\n", "E:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a drive that is not in the list, so a setting kept by cancel can be
        // told from one written by OK. Typing that drive does not select it, and OK then stores
        // the default entry as in the first row.
        env.cdDrive = "E:\\";
        Autoplay(c.events);
        RunCdDriveDialog();
        EXPECT_EQ(env.cdDrive, c.drive);
    }
    env.cdDrive.clear();
}

// ---- whole runs through the headless host ------------------------------------------

// The menu dump: the check mark of every item by command identifier.
std::map<int, bool> CheckMarks(const std::string& dump) {
    std::map<int, bool> marks;
    // Group 1 is the optional mark and group 2 the number in the last parentheses. "  [x] ウィンドウ
    // (40003)" gives 40003 and true. Headings without a number, such as 画面 or CD-DA再生, do not
    // match and are left out.
    std::regex line(R"(^ *(\[x\] )?.* \((\d+)\)$)");
    std::istringstream in(dump);
    std::string l;
    while (std::getline(in, l)) {
        std::smatch m;
        if (std::regex_match(l, m, line)) marks[std::stoi(m[2])] = m[1].matched;
    }
    return marks;
}

// The dump without the font items, whose number depends on the installed fonts.
std::string WithoutFontItems(const std::string& dump) {
    // Font ids run from 0 to at most 179, so one to three digits after a two-space indent mark a
    // font item. The menu's own commands have five digits and stay.
    std::regex fontItem(R"(^  (\[x\] )?.* \(\d{1,3}\)$)");
    std::istringstream in(dump);
    std::string l, out;
    while (std::getline(in, l))
        if (!std::regex_match(l, fontItem)) out += l + "\n";
    return out;
}

// The menu file is written inside the game's directory and read only after the run has ended. If
// it could not be opened, *dump is empty, so callers check the status first and then what the dump
// holds.
RunResult RunWithDump(const GameDir& game, const std::string& autoplay, std::string* dump) {
    std::string path = game.File("menu.txt");
    RunResult r = game.RunWithAutoplay(autoplay, {"--menu-dump", path});
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    *dump = s.str();
    return r;
}

// The delay keeps the game in a wait, which gives the scripted menu events time to be carried out
// before end.
const char kWaitingGame[] = "*define\ngame\n*start\ndelay 1000\nend\n";

TEST(MenuBar, TheResourceMenuWithItsFontItems) {
    GameDir game;
    game.WriteScript("0.txt", kWaitingGame);
    std::string dump;
    RunResult r = RunWithDump(game, "", &dump);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(WithoutFontItems(dump),
              "画面\n"
              "  フルスクリーン (40002)\n"
              "  [x] ウィンドウ (40003)\n"
              "フォント\n"
              "  [x] デフォルト (40004)\n"
              "表示形式\n"
              "  [x] デフォルト (40008)\n"
              "  一ページごと (40007)\n"
              "文字速度\n"
              "  低速 (40014)\n"
              "  [x] 普通 (40015)\n"
              "  高速 (40016)\n"
              "ボリューム\n"
              "  [x] オン (40017)\n"
              "  オフ (40018)\n"
              "  ボリューム (40024)\n"
              "選択肢まで進む (40006)\n"
              "オートモード (40019)\n"
              "CD-DA\n"
              "  演奏ドライブ選択 (40020)\n"
              "  CD-DA再生\n"
              "    [x] オン (40021)\n"
              "    オフ (40022)\n"
              "バージョン情報 (40005)\n"
              "終了 (40001)\n");

    // The font items: the fixed-pitch Japanese families, at most 180, ids from 0.
    std::vector<std::string> families = FixedPitchJapaneseFamilies();
    // The family names are in CP932 and the dump is in UTF-8, so each is converted before
    // comparing. With no suitable fonts installed both sides are empty and still agree.
    std::string expected;
    for (size_t i = 0; i < families.size() && i < 180; ++i)
        expected += "  " + FromCp932(families[i]) + " (" + std::to_string(i) + ")\n";
    // Cuts out the lines between the フォント heading and the default item, which is where the font
    // items stand.
    size_t start = dump.find("フォント\n") + std::string("フォント\n").size();
    size_t end = dump.find("  [x] デフォルト (40004)");
    EXPECT_EQ(dump.substr(start, end - start), expected);
}

// The marks work like radio buttons, so each row checks that the new item has the mark and that
// the others in its group have lost it. 40029 has no line in the menu; its effect shows in the
// marks of 40002 and 40003.
TEST(MenuBar, CommandsMoveTheCheckMarks) {
    struct Case {
        const char* name;
        const char* events;
        std::vector<int> checked, unchecked;
        const char* start = "";   // commands before the wait
    } cases[] = {
        {"full screen", "menu 40002\n", {40002}, {40003}},
        {"and back", "menu 40002\nmenu 40003\n", {40003}, {40002}},
        {"Alt+Enter", "menu 40029\n", {40002}, {40003}},
        {"Alt+Enter twice", "menu 40029\nmenu 40029\n", {40003}, {40002}},
        {"one page at a time", "menu 40007\n", {40007}, {40008}},
        {"and the default again", "menu 40007\nmenu 40008\n", {40008}, {40007}},
        {"fast text", "menu 40016\n", {40016}, {40014, 40015}},
        {"slow text", "menu 40014\n", {40014}, {40015, 40016}},
        {"wave off", "menu 40018\n", {40018}, {40017}},
        {"wave on again", "menu 40018\nmenu 40017\n", {40017}, {40018}},
        {"CD off", "menu 40022\n", {40022}, {40021}},
        {"CD on again", "menu 40022\nmenu 40021\n", {40021}, {40022}},
        {"an unknown command changes nothing", "menu 40099\n", {40003, 40008, 40015}, {40002}},
        {"one page at a time is refused under autoclick", "menu 40007\n", {40008}, {40007}, "autoclick 100\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are kept in the game's directory between runs, so each row needs its own or it
        // would begin with the marks of the row before.
        GameDir game;
        game.WriteScript("0.txt", std::string("*define\ngame\n*start\n") + c.start + "delay 1000\nend\n");
        std::string dump;
        RunResult r = RunWithDump(game, c.events, &dump);
        ASSERT_EQ(r.status, 0) << r.err;
        std::map<int, bool> marks = CheckMarks(dump);
        // Looking up an id that the dump does not list gives false, so the ids in the table have
        // to be ones the menu shows.
        for (int id : c.checked) EXPECT_TRUE(marks[id]) << id << "\n" << dump;
        for (int id : c.unchecked) EXPECT_FALSE(marks[id]) << id << "\n" << dump;
    }
}

TEST(MenuBar, FontItemsTakeTheCheckMarkAndTheTextFont) {
    std::vector<std::string> families = FixedPitchJapaneseFamilies();
    if (families.empty()) GTEST_SKIP() << "no fixed-pitch Japanese font installed";
    // The three runs share this directory on purpose. The first picks font 0, the second has no
    // events and must find it still checked, and the third goes back to the default.
    GameDir game;
    game.WriteScript("0.txt", kWaitingGame);
    std::string dump;
    ASSERT_EQ(RunWithDump(game, "menu 0\n", &dump).status, 0);
    std::map<int, bool> marks = CheckMarks(dump);
    EXPECT_TRUE(marks[0]);
    EXPECT_FALSE(marks[40004]);
    // envdata keeps the face after the four leading integers; the next run checks it again.
    EXPECT_EQ(game.Read("envdata").substr(16, families[0].size() + 1), families[0] + '\0');
    ASSERT_EQ(RunWithDump(game, "", &dump).status, 0);
    marks = CheckMarks(dump);
    EXPECT_TRUE(marks[0]);
    EXPECT_FALSE(marks[40004]);

    ASSERT_EQ(RunWithDump(game, "menu 40004\n", &dump).status, 0);
    marks = CheckMarks(dump);
    EXPECT_FALSE(marks[0]);
    EXPECT_TRUE(marks[40004]);
}

TEST(MenuBar, TheExitQuestion) {
    GameDir game;
    game.WriteScript("0.txt", "*define\ngame\n*start\ndelay 1000\nmesbox \"続き\",\"後\"\nend\n");
    // No keeps the game running: it reaches the box after the delay.
    RunResult r = game.RunWithAutoplay("quit\nanswer no\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Box> boxes = ParseBoxes(r.err);
    ASSERT_EQ(boxes.size(), 2u) << r.err;
    EXPECT_EQ(boxes[0].title, "終了確認");
    EXPECT_EQ(boxes[0].text, "終了しますか？");
    EXPECT_EQ(boxes[0].answer, "no");
    EXPECT_EQ(boxes[1].title, "後");

    // The menu's 終了 asks the same question; yes ends with status 0 before the box.
    r = game.RunWithAutoplay("menu 40001\nanswer yes\n");
    ASSERT_EQ(r.status, 0) << r.err;
    boxes = ParseBoxes(r.err);
    ASSERT_EQ(boxes.size(), 1u) << r.err;
    EXPECT_EQ(boxes[0].title, "終了確認");
}

// The game shows a box titled 開始 each time it starts, so counting those boxes tells whether the
// reset happened: two after yes, one after no.
TEST(MenuBar, ResetAsksAndStartsTheGameAgain) {
    GameDir game;
    game.WriteScript("0.txt", "*define\ngame\n*start\nmesbox \"s\",\"開始\"\ndelay 1000\nend\n");
    struct Case {
        const char* answer;
        size_t starts;
    } cases[] = {{"yes", 2}, {"no", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        RunResult r = game.RunWithAutoplay(std::string("menu 40028\nanswer ") + c.answer + "\n");
        ASSERT_EQ(r.status, 0) << r.err;
        size_t starts = 0, questions = 0;
        for (const Box& b : ParseBoxes(r.err)) {
            starts += b.title == "開始";
            if (b.title == "リセット確認") {
                ++questions;
                EXPECT_EQ(b.text, "リセットしますか？");
            }
        }
        // Exactly one question even after yes: the events already used are not played again when
        // the game restarts.
        EXPECT_EQ(questions, 1u);
        EXPECT_EQ(starts, c.starts) << r.err;
    }
}

TEST(MenuBar, TheVersionBox) {
    struct Case {
        const char* name;
        const char* define;
        const char* text;
    } cases[] = {
        {"the engine's own", "", "Corvane Version 2.80\nCorvane: a script engine for visual novels"},
        {"versionstr replaces both lines", "versionstr \"私のゲーム 1.0\",\"作: 私\"\n", "私のゲーム 1.0\n作: 私"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDir game;
        // The row's command has to stand between *define and game, where the definitions are read.
        // An empty string leaves the engine's own text in place.
        game.WriteScript("0.txt", std::string("*define\n") + c.define + "game\n*start\ndelay 1000\nend\n");
        RunResult r = game.RunWithAutoplay("menu 40005\n");
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<Box> boxes = ParseBoxes(r.err);
        ASSERT_EQ(boxes.size(), 1u) << r.err;
        EXPECT_EQ(boxes[0].title, "バージョン情報");
        EXPECT_EQ(boxes[0].text, c.text);
    }
}

// With debug.314 in the game's directory the version command takes two numbers, a variable and its
// value: 5 and 42 set %5 to 42. The script shows %5 only after its delay, so the change has been
// made by then.
TEST(MenuBar, TheVersionCommandSetsVariablesInDebugMode) {
    GameDir game;
    game.WriteBytes("debug.314", "");
    game.WriteScript("0.txt", "*define\ngame\n*start\ndelay 1000\nitoa $0,%5\nmesbox $0,\"v\"\nend\n");
    struct Case {
        const char* events;
        const char* shown;
    } cases[] = {
        {"menu 40005\ntype 5\ntype 42\n", "42"},
        {"menu 40005\ntype 4096\ntype 42\n", "0"},   // no such variable: nothing stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        RunResult r = game.RunWithAutoplay(c.events);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<Box> boxes = ParseBoxes(r.err);
        // The single box is the script's own; in debug mode the version box does not appear.
        ASSERT_EQ(boxes.size(), 1u) << r.err;
        EXPECT_EQ(boxes[0].text, c.shown);
    }
}

// Under delbgmvol the third number is dropped, so the stored music attenuation stays 0 while the
// voice and effect values are still 10 and 20.
TEST(MenuBar, TheVolumeDialogChangesWhatEnvdataKeeps) {
    struct Case {
        const char* name;
        const char* define;
        int32_t voice, se, bgm;
    } cases[] = {
        {"three sliders", "", 10, 20, 30},
        {"delbgmvol: the music slider is hidden", "delbgmvol\n", 10, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDir game;
        game.WriteScript("0.txt", std::string("*define\n") + c.define + "game\n*start\ndelay 1000\nend\n");
        RunResult r = game.RunWithAutoplay("menu 40024\ntype 10 20 30\n");
        ASSERT_EQ(r.status, 0) << r.err;
        std::string env = game.Read("envdata");
        // After the four integers, the font name, cdAudioOn and the empty CD drive.
        size_t at = env.find('\0', 16) + 1 + 4 + 1;
        auto i32 = [&](size_t o) {
            uint32_t v = 0;
            // Puts four bytes together with the lowest first, so 0A 00 00 00 is 10. The cast to
            // uint8_t keeps a byte of 0x80 or more from being sign-extended over the higher ones.
            for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(env[o + size_t(i)])) << (8 * i);
            return int32_t(v);
        };
        // The search for the name's end starts at byte 16 because the integers before it contain
        // zero bytes too. With a 5-byte font name the terminator is at 21, so the three values
        // begin at 27 and the file needs at least 39 bytes.
        ASSERT_GE(env.size(), at + 12);
        EXPECT_EQ(i32(at), c.voice);
        EXPECT_EQ(i32(at + 4), c.se);
        EXPECT_EQ(i32(at + 8), c.bgm);
    }
}

}  // namespace

namespace {

TEST(MessageBoxCommands, AnswersAndOperandErrors) {
    struct Case {
        const char* name;
        const char* line;
        const char* autoplay;
        const char* title;       // of the first box
        const char* shown;       // the text of the box that shows %0 afterwards; null: error
    } cases[] = {
        {"yesnobox answered no", "yesnobox %0,\"終了しますか？\",\"確認\"", "answer no\n", "確認", "0"},
        {"okcancelbox answered ok", "okcancelbox %0,\"続けますか\",\"確認\"", "answer ok\n", "確認", "1"},
        {"okcancelbox answered cancel", "okcancelbox %0,\"続けますか\",\"確認\"", "answer cancel\n", "確認", "0"},
        {"yesnobox into a string variable", "yesnobox $0,\"a\",\"b\"", "", "構文エラー", nullptr},
        {"okcancelbox into a number", "okcancelbox 5,\"a\",\"b\"", "", "構文エラー", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDir game;
        // %0 starts at 7, which no answer stores, so a 0 or 1 in the second box proves that the
        // command wrote its result.
        game.WriteScript("0.txt", std::string("*define\ngame\n*start\nmov %0,7\n") + c.line +
                                      "\nitoa $1,%0\nmesbox $1,\"v\"\nend\n");
        RunResult r = game.RunWithAutoplay(c.autoplay);
        // The boxes are read before the status is checked, since the rows with a wrong operand are
        // meant to end with status 1.
        std::vector<Box> boxes = ParseBoxes(r.err);
        ASSERT_FALSE(boxes.empty()) << r.err;
        EXPECT_EQ(boxes[0].title, c.title);
        if (c.shown) {
            EXPECT_EQ(r.status, 0);
            ASSERT_EQ(boxes.size(), 2u) << r.err;
            EXPECT_EQ(boxes[1].text, c.shown);
        } else {
            EXPECT_EQ(r.status, 1);
            // The command's name is the text up to the first space, and the error's first line
            // begins with it: "yesnobox $0,..." gives yesnoboxの引数は数字変数です。 The comparison stops at
            // the first line break, so the rest of the report is not fixed by this test.
            std::string command = std::string(c.line).substr(0, std::string(c.line).find(' '));
            EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('\n')), command + "の引数は数字変数です。");
        }
    }
}

}  // namespace
