// Click waits and timed waits as a player meets them, on the virtual clock.
#include <gtest/gtest.h>

#include "platform/sound_encoders.h"
#include "support/scenario.h"
#include "support/screen_pictures.h"

namespace {

// Shows %0 in a box titled `title`.
std::string Show(const char* title) { return std::string("itoa $9,%0\nmesbox $9,\"") + title + "\"\n"; }

TEST(ClickWait, ClickposGivesTheClickPosition) {
    GameDir game;
    game.WriteScript("0.txt", "*define\ngame\n*start\nclickpos %1,%2\nitoa $1,%1\nitoa $2,%2\n"
                              "mesbox $1+\",\"+$2,\"pos\"\nend\n");
    RunResult r = game.RunWithAutoplay("click 12 34\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(BoxText(r, "pos"), "12,34");
}

TEST(ClickWait, TimesOnTheVirtualClock) {
    struct Case {
        const char* name;
        const char* script;
        const char* autoplay;
        int low, high;
    } cases[] = {
        // autoclick ends every click wait after its time, without input.
        {"autoclick", "autoclick 500\nresettimer\nclick\nclick\ngettimer %0\n", "wait 5000\n", 1000, 1030},
        // auto mode ends the wait after automode_time.
        // auto mode ends the wait after automode_time (the file holds off its own clicks).
        {"auto mode", "automode_time 300\nresettimer\nclick\ngettimer %0\n", "menu 40019\nwait 5000\n", 300, 330},
        // wait is not shortened by a click (this one comes 200 ms into it); delay is.
        {"wait ignores clicks", "resettimer\nwait 400\ngettimer %0\n", "after 705 click\n", 400, 410},
        {"delay ends at a click", "resettimer\ndelay 400\ngettimer %0\n", "wait 100\nclick\n", 100, 110},
        {"waittimer", "resettimer\nwaittimer 500\ngettimer %0\n", "", 500, 510},
    };
    for (const Case& c : cases) {
        GameDir game;
        game.WriteScript("0.txt", std::string("*define\ngame\n*start\n") + c.script + Show("t") + "end\n");
        RunResult r = game.RunWithAutoplay(c.autoplay);
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
        int ms = std::stoi(BoxText(r, "t"));
        EXPECT_GE(ms, c.low) << c.name;
        EXPECT_LE(ms, c.high) << c.name;
    }
}

TEST(ClickWait, SkipModeAndIsskip) {
    GameDir game;
    game.WriteScript("0.txt", "*define\ngame\n*start\ndelay 50\nclick\nisskip %0\n" + Show("skip") +
                                  "skipoff\nisskip %0\n" + Show("off") + "end\n");
    // The menu's skip command starts skip mode; the click wait then returns at once.
    RunResult r = game.RunWithAutoplay("menu 40006\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(BoxText(r, "skip"), "1");
    EXPECT_EQ(BoxText(r, "off"), "0");
}

TEST(ClickWait, OperandErrors) {
    struct Case {
        const char* command;
        const char* message;
    } cases[] = {
        {"isskip 3", "isskipの引数は数字変数です。"},
        {"gettimer $0", "gettimerの引数は数字変数です。"},
        {"clickpos 1,%0", "clickposの第一引数は数字変数です。"},
        {"clickpos %0,2", "clickposの第ニ引数は数字変数です。"},
    };
    for (const Case& c : cases) {
        GameDir game;
        game.WriteScript("0.txt", std::string("*define\ngame\n*start\n") + c.command + "\nend\n");
        RunResult r = game.Run();
        EXPECT_EQ(r.status, 1) << c.command;
        std::vector<Box> boxes = ParseBoxes(r.err);
        ASSERT_EQ(boxes.size(), 1u) << c.command;
        EXPECT_EQ(boxes[0].title, "構文エラー") << c.command;
        EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('\n')), c.message) << c.command;
    }
}

}  // namespace

namespace {

TEST(ClickWait, SpwaitFollowsTheSpriteAnimation) {
    struct Case {
        const char* name;
        const char* tag;
        int low, high;
    } cases[] = {
        // Three cells of 100 ms: the last is shown at 200 ms and kept for one interval.
        {"stop at the end", ":c/3,100,1;", 300, 320},
        {"repeating", ":c/3,100,0;", 300, 320},
        // Back and forth: 0, 1, 2, 1, 0 (cell 0 again at 400 ms), then one interval.
        {"back and forth", ":c/3,100,2;", 500, 530},
        // Nothing to wait for: a single cell.
        {"one cell", ":c;", 0, 5},
    };
    for (const Case& c : cases) {
        GameDir game;
        game.WriteScript("0.txt", std::string("*define\ngame\n*start\nresettimer\nlsp 5,\"") + c.tag +
                                      "s.bmp\",0,0\nspwait 5\ngettimer %0\n" + Show("t") + "end\n");
        game.WriteBytes("s.bmp", SolidBmp(30, 10, Rgb{200, 100, 50}));
        RunResult r = game.Run();
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
        int ms = std::stoi(BoxText(r, "t"));
        EXPECT_GE(ms, c.low) << c.name;
        EXPECT_LE(ms, c.high) << c.name;
    }
}

}  // namespace

namespace {

TEST(ClickWait, AutoModeWaitsForTheVoice) {
    // A three-second voice on channel 0: the auto wait of one second ends with the voice.
    std::vector<int16_t> silence(size_t(3 * 22050), 0);
    std::vector<uint8_t> wav;
    ASSERT_TRUE(EncodeSound(silence, 1, 22050, SoundEncoding::Pcm16, &wav));
    GameDir game;
    game.WriteBytes("v.wav", std::string(wav.begin(), wav.end()));
    game.WriteScript("0.txt", "*define\ngame\n*start\nautomode_time 1000\nclick\nresettimer\n"
                              "dwave 0,\"v.wav\"\nclick\ngettimer %0\n" + Show("t") + "end\n");
    // The first click wait takes the menu's auto command; the second one is the test.
    RunResult r = game.RunWithAutoplay("menu 40019\nwait 100000\n");
    ASSERT_EQ(r.status, 0) << r.err;
    int ms = std::stoi(BoxText(r, "t"));
    EXPECT_GE(ms, 2990);
    EXPECT_LE(ms, 3100);
}

}  // namespace
