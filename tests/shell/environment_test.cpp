// envdata and the menu commands that change what it keeps.
#include <gtest/gtest.h>

#include <cstring>

#include "support/scenario.h"

namespace {

// Checks the bytes of envdata, the settings file the engine writes when it exits. Env lists the
// fields in file order and Encode turns them into the exact bytes, so a test can both plant a file
// before a run and compare the whole result after it. The braced initialisers are positional, so a
// field added or moved here must change in Encode and in each initialiser too.
struct Env {
    int32_t fullScreen, waveOn, textSpeedIndex, clickPageMode;
    std::string fontName;
    int32_t cdAudioOn;
    std::string cdDrive;
    int32_t voice, se, bgm, kidokuMode, bgmDownMode;
    std::string saveDir;
    int32_t autoModeTime;
};

// Numbers take four bytes, low byte first, and strings end with one zero byte, with no padding or
// lengths: 1000 is E8 03 00 00 and an empty string is a single zero.
std::string Encode(const Env& e) {
    std::string out;
    auto i32 = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) out += char(uint32_t(v) >> (8 * i));
    };
    auto str = [&](const std::string& s) {
        out += s;
        out += '\0';
    };
    i32(e.fullScreen); i32(e.waveOn); i32(e.textSpeedIndex); i32(e.clickPageMode);
    str(e.fontName); i32(e.cdAudioOn); str(e.cdDrive);
    i32(e.voice); i32(e.se); i32(e.bgm); i32(e.kidokuMode); i32(e.bgmDownMode);
    str(e.saveDir); i32(e.autoModeTime);
    return out;
}

const char kGame[] = "*define\ngame\n*start\ndelay 100\nend\n";

TEST(Environment, WrittenAtExitWithTheDefaults) {
    GameDir game;
    game.WriteScript("0.txt", kGame);
    ASSERT_EQ(game.Run().status, 0);
    Env want{0, 1, 1, 0, ToCp932("ＭＳ ゴシック"), 1, "", 0, 0, 0, 1, 0, "", 1000};
    EXPECT_EQ(game.Read("envdata"), Encode(want));
}

TEST(Environment, MenuCommandsChangeWhatIsKept) {
    GameDir game;
    game.WriteScript("0.txt", kGame);
    // Slow text, wave off, one page at a time, read mode off.
    RunResult r = game.RunWithAutoplay("menu 40014\nmenu 40018\nmenu 40007\nmenu 40026\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Four fields differ from the defaults, one for each menu command: waveOn, textSpeedIndex and
    // kidokuMode go from 1 to 0, clickPageMode from 0 to 1. Comparing the whole file shows that
    // the rest stayed put.
    Env want{0, 0, 0, 1, ToCp932("ＭＳ ゴシック"), 1, "", 0, 0, 0, 0, 0, "", 1000};
    EXPECT_EQ(game.Read("envdata"), Encode(want));
}

TEST(Environment, StoredValuesComeBack) {
    struct Case {
        const char* name;
        int32_t stored, kept;
    } autoTimes[] = {{"zero round-trips through 99999", 99999, 99999}, {"plain value", 1500, 1500}};
    for (const Case& c : autoTimes) {
        GameDir game;
        game.WriteScript("0.txt", kGame);
        // Nearly every value differs from its default, so a run that ignored the file and wrote
        // defaults would fail.
        Env stored{0, 0, 2, 1, "NoSuchFont", 0, "", 10, 20, 30, 0, 2, "", c.stored};
        game.WriteBytes("envdata", Encode(stored));
        ASSERT_EQ(game.Run().status, 0) << c.name;
        Env want = stored;
        want.autoModeTime = c.kept;
        EXPECT_EQ(game.Read("envdata"), Encode(want)) << c.name;
    }
}

TEST(Environment, TruncatedFileReadsAsZeros) {
    GameDir game;
    game.WriteScript("0.txt", kGame);
    // The length is given because a plain literal would stop at its first zero and make an empty
    // file.
    game.WriteBytes("envdata", std::string("\0\0\0\0", 4));   // cut off before waveOn
    ASSERT_EQ(game.Run().status, 0);
    std::string kept = game.Read("envdata");
    ASSERT_GE(kept.size(), 8u);
    // The default for waveOn is 1, so zeros here show that a missing field does not fall back to
    // its default.
    EXPECT_EQ(kept.substr(4, 4), std::string("\0\0\0\0", 4));   // wave sound is now off
}

TEST(Environment, ResetAndVersionAskTheirQuestions) {
    GameDir game;
    game.WriteScript("0.txt", "*define\nversionstr \"My Game 1.0\",\"by me\"\ngame\n*start\ndelay 100\nend\n");
    RunResult r = game.RunWithAutoplay("menu 40005\nmenu 40028\nanswer no\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Box> boxes = ParseBoxes(r.err);
    ASSERT_EQ(boxes.size(), 2u) << r.err;
    EXPECT_EQ(boxes[0].title, "バージョン情報");
    EXPECT_EQ(boxes[0].text, "My Game 1.0\nby me");
    EXPECT_EQ(boxes[1].title, "リセット確認");
    EXPECT_EQ(boxes[1].text, "リセットしますか？");
    EXPECT_EQ(boxes[1].answer, "no");
}

}  // namespace
