// Save files and the files kept between runs, through the headless contract: the save
// file read back by a reader written from its layout, saves loaded by a second run of
// the engine, scripts edited between the runs, broken files, and gloval.sav, kidoku.dat,
// the logs and the save folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sound/sound_support.h"
#include "support/save_file_reader.h"
#include "support/scenario.h"
#include "support/screen_pictures.h"

namespace {

// The boxes of a run as "title:text", UTF-8.
std::vector<std::string> Boxes(const RunResult& r) {
    std::vector<std::string> out;
    for (const Box& b : ParseBoxes(r.err)) out.push_back(b.title + ":" + b.text);
    return out;
}

// The number of line feeds before `marker`, which starts a line of the script.
int32_t LineOf(const std::string& script, const std::string& marker) {
    size_t at = script.find(marker);
    return int32_t(std::count(script.begin(), script.begin() + long(at), '\n'));
}

std::string Int32Bytes(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char(uint32_t(v) >> (8 * i));
    return s;
}

// The script shows a page, so that the save point is the line after its page wait.
TEST(SaveFile, LayoutByteForByte) {
    GameDir game;
    const std::string script =
        "*define\ndim ?3[2]\ndim ?1[1]\ngame\n*start\n"
        "mov %0, -5\nmov $1, \"文字\"\nmov ?3[1], 9\nmov ?1[1], 8\n"
        "bg \"#102030\", 1\nlsp 7, \"a.bmp\", 11, 22\n"
        "一頁目\\\n"
        "mov %5, 1 : savegame 1\n"
        "savegame2 2, \"第一章\"\n"
        "getsavestr $2, 2 : getret %3 : itoa $9, %3 : mesbox $2 + \"/\" + $9, \"note\"\n"
        "getsavestr $2, 1 : getret %3 : itoa $9, %3 : mesbox $2 + \"/\" + $9, \"note\"\n"
        "getsavestr $2, 5 : getret %3 : itoa $9, %3 : mesbox $2 + \"/\" + $9, \"note\"\n"
        "end\n";
    game.WriteScript("0.txt", script);
    game.WriteBytes("a.bmp", SolidBmp(4, 4, Rgb{200, 0, 0}));
    RunResult run = game.Run();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Boxes(run), (std::vector<std::string>{"note:第一章/0", "note:/0", "note:/1"}));

    SaveFileContents c = SaveFileReader(game.Read("save1.dat")).Read(200, 3 + 2);
    ASSERT_TRUE(c.whole);
    EXPECT_EQ(c.version, 1);
    EXPECT_EQ(c.backgroundName, "#102030");
    EXPECT_EQ(c.sprites[7].name, "a.bmp");
    EXPECT_EQ(c.sprites[7].x, 11);
    EXPECT_EQ(c.sprites[7].y, 22);
    EXPECT_EQ(c.sprites[7].visible, 1);
    EXPECT_EQ(c.localNumbers[0], -5);
    EXPECT_EQ(c.localStrings[1], ToCp932("文字"));
    EXPECT_EQ(c.localNumbers[5], 1) << "the state as the save point found it";
    EXPECT_EQ(c.arrays, (std::vector<int32_t>{0, 9, 0, 0, 8}));
    EXPECT_TRUE(c.callStack.empty());
    ASSERT_EQ(c.pages.size(), 1u);
    EXPECT_EQ(c.pages[0], ToCp932("一頁目"));
    EXPECT_EQ(c.line, LineOf(script, "mov %5"));
    EXPECT_EQ(c.colon, 1) << "the save point is the command after the colon";
    EXPECT_FALSE(c.hasNote);

    SaveFileContents noted = SaveFileReader(game.Read("save2.dat")).Read(200, 3 + 2);
    ASSERT_TRUE(noted.whole);
    EXPECT_TRUE(noted.hasNote);
    EXPECT_EQ(noted.note, ToCp932("第一章"));
    EXPECT_EQ(noted.line, LineOf(script, "savegame2"));
    EXPECT_EQ(noted.colon, 0);
    EXPECT_EQ(game.Read("save2.dat").substr(game.Read("save2.dat").size() - 9), "\"" + ToCp932("第一章") + "\"*");
    EXPECT_FALSE(game.Exists("save1.ss")) << "a picture file only beside a screen copy";
}

// After a text without a wait the cursor is not at the top of the page: no save point
// until the next page, and every save writes the state of the one before the text.
TEST(SaveFile, TwoSavesWithoutANewSavePointAreTheSame) {
    GameDir game;
    game.WriteScript("0.txt",
                     "*define\ngame\n*start\n一頁目\\\nmov %0, 3\nあ\nmov %0, 4\nsavegame 1\nmov %0, 5\n"
                     "savegame 2\nend\n");
    RunResult run = game.Run();
    ASSERT_EQ(run.status, 0) << run.err;
    std::string one = game.Read("save1.dat"), two = game.Read("save2.dat");
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one, two);
    SaveFileContents c = SaveFileReader(one).Read(200, 0);
    ASSERT_TRUE(c.whole);
    EXPECT_EQ(c.localNumbers[0], 3);
    EXPECT_EQ(c.line, 5) << "the line of the text the page began with";
}

// One script for both runs: the first saves and goes on, the second loads the save.
// The load subroutine shows what the load brought back; then the game resumes at the
// save point.
TEST(SaveFile, LoadInASecondRunRestoresVariablesArraysAndThePosition) {
    GameDir game;
    game.WriteScript("0.txt",
                     "*define\ndim ?0[3]\nloadgosub *loaded\ngame\n*start\n"
                     "savefileexist %10, 1\nif %10 == 1 loadgame 1\n"
                     "mov %0, 42\nmov $0, \"こんにちは\"\nmov ?0[2], 7\ngosub *deeper\nend\n"
                     "*deeper\n一頁目\\\nsavegame 1\nmesbox \"resumed\", \"m\"\nmov %0, 0\nmov ?0[2], 0\nreturn\n"
                     "*loaded\nitoa $9, %0 : mesbox $9 + \"/\" + $0, \"n\"\nitoa $9, ?0[2] : mesbox $9, \"a\"\n"
                     "itoa $9, %10 : mesbox $9, \"exists\"\ngetlog $9, 1 : mesbox $9, \"log\"\nreturn\n");
    RunResult first = game.Run();
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(Boxes(first), (std::vector<std::string>{"m:resumed"}));
    RunResult second = game.Run();
    ASSERT_EQ(second.status, 0) << second.err;
    // The save was made inside *deeper: the call stack comes back, and its return goes on
    // to the end after *start, not into the load subroutine's caller.
    EXPECT_EQ(Boxes(second),
              (std::vector<std::string>{"n:42/こんにちは", "a:7", "exists:0", "log:一頁目", "m:resumed"}));
}

// As a player sees it: a save in the middle of a scene; the next run loads it and shows
// the same page with the same pictures, and the music plays again.
TEST(SaveFile, AGameResumesWithTheSameScreenAndMusic) {
    GameDir game;
    game.WriteBytes("bg.bmp", Bmp24(320, 240, [](int x, int y) { return Rgb{uint8_t(x), uint8_t(y), 90}; }));
    game.WriteBytes("girl.bmp", SolidBmp(60, 120, Rgb{250, 200, 180}));
    game.WriteBytes("star.bmp", SolidBmp(16, 16, Rgb{255, 255, 0}));
    game.WriteBytes("music.wav", Encoded(SquareTone(44100, 2), 2, 44100, SoundEncoding::Pcm16));
    game.WriteScript("0.txt",
                     ";mode320\n*define\ngame\n*start\nsavefileexist %10, 1\nif %10 == 1 goto *resume\n"
                     "bg \"bg.bmp\", 1\nld c, \"girl.bmp\", 1\nlsp 3, \"star.bmp\", 20, 30\nbgm \"music.wav\"\n"
                     "一頁目の文章。\\\nsavegame 1\n二頁目の文章。@\n続き\\\nend\n"
                     "*resume\nloadgame 1\nmesbox \"not loaded\", \"m\"\nend\n");
    std::string shots = game.File("shots");
    RunResult first = game.RunWithAutoplay("click\nshot first\n", {"--shots", shots});
    ASSERT_EQ(first.status, 0) << first.err;
    RunResult second = game.RunWithAutoplay("shot second\n", {"--shots", shots, "--audio-out", game.File("out.wav")});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(Boxes(second), std::vector<std::string>{});

    Picture one = ReadPng(shots + "/first.png"), two = ReadPng(shots + "/second.png");
    ASSERT_EQ(one.width, 320);
    ASSERT_EQ(two.width, 320);
    // Under the text window, still the background's gradient and the sprite.
    EXPECT_NE(one.At(5, 5), one.At(300, 230));
    EXPECT_NE(one.At(25, 35), one.At(25, 55));
    EXPECT_TRUE(one.pixels == two.pixels) << "the second run shows the page the first one saved at";
    std::vector<int16_t> capture = ReadCapture(game.File("out.wav"));
    EXPECT_GT(PeakBetween(capture, 0, int64_t(capture.size() / 2)), 4000) << "the music starts again";
}

TEST(SaveFile, ResumeLineAfterTheScriptIsEdited) {
    const std::string define = "*define\ngame\n*start\nsavefileexist %10, 1\nif %10 == 1 loadgame 1\n";
    auto script = [&](const std::string& earlier) {
        return define + earlier + "一頁目\\\nmesbox \"B\", \"m\"\nsavegame 1\nmesbox \"C\", \"m\"\nend\n";
    };
    struct Case {
        const char* what;
        std::string earlier;
        std::vector<std::string> boxes;
    } cases[] = {
        {"unchanged", "mov %1, 1\n", {"m:C"}},
        {"characters inserted into an earlier line", "mov %1,      1 ; and a comment\n", {"m:C"}},
        {"a line inserted", "mov %1, 1\nmov %2, 2\n", {"m:B", "m:C"}},
    };
    for (const Case& c : cases) {
        GameDir game;
        game.WriteScript("0.txt", script("mov %1, 1\n"));
        ASSERT_EQ(game.Run().status, 0) << c.what;
        game.WriteScript("0.txt", script(c.earlier));
        RunResult second = game.Run();
        EXPECT_EQ(second.status, 0) << c.what << "\n" << second.err;
        EXPECT_EQ(Boxes(second), c.boxes) << c.what;
    }
}

// A file cut short anywhere, or one whose position lies outside the script, is reported
// instead of being half loaded; with errorsave the slot-999 save is the last save point,
// whole.
TEST(SaveFile, BrokenFilesAreReported) {
    GameDir game;
    const std::string script =
        "*define\nerrorsave\ngame\n*start\nsavefileexist %10, 1\nif %10 == 1 loadgame 1\n"
        "一頁目\\\nsavegame 1\nmesbox \"went on\", \"m\"\nend\n";
    game.WriteScript("0.txt", script);
    ASSERT_EQ(game.Run().status, 0);
    const std::string good = game.Read("save1.dat");
    ASSERT_GT(good.size(), 40u);
    const size_t lineAt = good.size() - 8;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"in the version", good.substr(0, 2)},
        {"in the state block", good.substr(0, good.size() / 2)},
        {"in the backlog lists", good.substr(0, lineAt - 3)},
        {"without the colon count", good.substr(0, lineAt + 4)},
        {"a line past the end", good.substr(0, lineAt) + Int32Bytes(500) + Int32Bytes(0)},
        {"a negative line", good.substr(0, lineAt) + Int32Bytes(-1) + Int32Bytes(0)},
        {"more colons than the line has", good.substr(0, lineAt) + good.substr(lineAt, 4) + Int32Bytes(2)},
    };
    for (const Case& c : cases) {
        game.WriteBytes("save1.dat", c.bytes);
        RunResult r = game.Run();
        EXPECT_EQ(r.status, 1) << c.what;
        std::vector<Box> boxes = ParseBoxes(r.err);
        ASSERT_EQ(boxes.size(), 1u) << c.what << "\n" << r.err;
        EXPECT_EQ(boxes[0].title, "エラー") << c.what;
        EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('\n')), "セーブデータが壊れています。") << c.what;
        SaveFileContents saved = SaveFileReader(game.Read("save999.dat")).Read(200, 0);
        EXPECT_TRUE(saved.whole) << c.what;
        EXPECT_EQ(saved.line, LineOf(script, "if %10")) << c.what;
    }
    game.WriteBytes("save1.dat", good);
    RunResult again = game.Run();
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Boxes(again), (std::vector<std::string>{"m:went on"}));
}

TEST(SaveFile, MissingSlotsAndWrongOperands) {
    GameDir game;
    game.WriteScript("0.txt",
                     "*define\ngame\n*start\nloadgame 4\nsavefileexist %0, 4\n"
                     "mov %1, 11 : mov %2, 22 : mov %3, 33 : mov %4, 44\nsavetime 4, %1, %2, %3, %4\n"
                     "itoa $1, %1 : itoa $2, %2 : itoa $3, %3 : itoa $4, %4 : itoa $0, %0\n"
                     "mesbox $0 + \" \" + $1 + \" \" + $2 + \" \" + $3 + \" \" + $4, \"missing\"\nend\n");
    RunResult run = game.Run();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Boxes(run), (std::vector<std::string>{"missing:0 0 22 33 44"}));

    struct Case {
        const char* line;
        const char* title;
        const char* message;   // null: the message is ours, only the title is fixed
    } cases[] = {
        {"savefileexist $0, 1", "エラー", "savefileexistの第一引数は数字変数です。"},
        {"getsavestr %0, 1", "構文エラー", nullptr},
        {"savetime 1, %0, $1, %2, %3", "構文エラー", nullptr},
        {"savetime2 1, %0, %1, %2, %3, $4", "構文エラー", nullptr},
    };
    for (const Case& c : cases) {
        game.WriteScript("0.txt", std::string("*define\ngame\n*start\n") + c.line + "\nend\n");
        RunResult r = game.Run();
        EXPECT_EQ(r.status, 1) << c.line;
        std::vector<Box> boxes = ParseBoxes(r.err);
        ASSERT_EQ(boxes.size(), 1u) << c.line;
        EXPECT_EQ(boxes[0].title, c.title) << c.line;
        if (c.message) EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('\n')), c.message) << c.line;
    }
}

// The headless clock stamps the file, so that its time reads back exactly.
TEST(SaveFile, SaveTimeReadsTheTimeOfTheSave) {
    GameDir game;
    game.WriteScript("0.txt",
                     "*define\ngame\n*start\n一頁目\\\nsavegame 3\nwait 120000\n"
                     "savetime 3, %1, %2, %3, %4\nsavetime2 3, %0, %5, %6, %7, %8\n"
                     "itoa $0, %0 : itoa $1, %1 : itoa $2, %2 : itoa $3, %3 : itoa $4, %4\n"
                     "mesbox $0 + \" \" + $1 + \" \" + $2 + \" \" + $3 + \" \" + $4, \"time\"\n"
                     "if %5 == %1 && %6 == %2 && %7 == %3 && %8 == %4 mesbox \"same\", \"time2\"\nend\n");
    RunResult run = game.Run({"--clock", "2024-05-06T07:08:09"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Boxes(run), (std::vector<std::string>{"time:124 5 6 7 8", "time2:same"}));
}

// Without the screen copy a save has no picture file beside it, and an old one goes.
TEST(SaveFile, NoPictureFileWithoutTheScreenCopy) {
    GameDir game;
    game.WriteBytes("save1.ss", "old");
    game.WriteScript("0.txt", "*define\ngame\n*start\n一頁目\\\nsavegame 1\nend\n");
    ASSERT_EQ(game.Run().status, 0);
    EXPECT_TRUE(game.Exists("save1.dat"));
    EXPECT_FALSE(game.Exists("save1.ss"));
}

// The result of a save: 0 when written, 1 when the file cannot be (a file stands where
// the save folder would be); the game goes on.
TEST(SaveFile, TheResultOfASave) {
    const std::string body =
        "一頁目\\\nsavegame 1 : getret %0\nitoa $0, %0 : mesbox $0, \"r\"\n"
        "savegame2 2, \"x\" : getret %0\nitoa $0, %0 : mesbox $0, \"r\"\nend\n";
    struct Case {
        const char* define;
        const char* result;
    } cases[] = {{"", "r:0"}, {"savedir \"blocker\"\n", "r:1"}};
    for (const Case& c : cases) {
        GameDir game;
        game.WriteBytes("blocker", "a file where the save folder would be");
        game.WriteScript("0.txt", std::string("*define\n") + c.define + "game\n*start\n" + body);
        RunResult run = game.Run();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Boxes(run), (std::vector<std::string>{c.result, c.result})) << c.define;
    }
}

TEST(PersistentFiles, GlobalVariablesStayOutOfTheSave) {
    GameDir game;
    const std::string body =
        "itoa $9, %199 : itoa $8, %200 : mesbox $9 + \" \" + $8 + \" \" + $200, \"before\"\n"
        "mov %199, 1 : mov %200, 77 : mov $200, \"大域\" : mov %4095, 5\n一頁目\\\nsavegame 1\nend\n";
    game.WriteScript("0.txt", "*define\nglobalon\ngame\n*start\n" + body);
    RunResult first = game.Run();
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(Boxes(first), (std::vector<std::string>{"before:0 0 "}));

    SaveFileContents c = SaveFileReader(game.Read("save1.dat")).Read(200, 0);
    ASSERT_TRUE(c.whole) << "the save holds the variables 0 to 199 only";
    EXPECT_EQ(c.localNumbers[199], 1);

    // gloval.sav: 200 to 4095, each a value and a string; no header.
    std::string globals = game.Read("gloval.sav");
    std::string expected = Int32Bytes(77) + ToCp932("大域") + '\0';
    for (int i = 201; i < 4095; ++i) expected += Int32Bytes(0) + '\0';
    expected += Int32Bytes(5) + '\0';
    EXPECT_EQ(globals, expected);

    RunResult second = game.Run();
    EXPECT_EQ(Boxes(second), (std::vector<std::string>{"before:0 77 大域"}));
}

// kidoku.dat holds the read flags as they are: one bit per script byte.
TEST(PersistentFiles, ReadFlagsAreKeptBetweenRuns) {
    GameDir game;
    const std::string script =
        "*define\nkidokuskip\ngame\n*start\nif %0 == 1 goto *second\nmov %0, 0\ngoto *done\n"
        "*second\nmov %0, 2\n*done\nend\n";
    game.WriteScript("0.txt", script);
    ASSERT_EQ(game.Run().status, 0);
    std::string flags = game.Read("kidoku.dat");
    ASSERT_EQ(flags.size(), (script.size() + 100) / 8) << "the loaded script: the file and a line feed for each number";
    auto read = [&](const std::string& marker) {
        size_t at = script.find(marker);
        return (uint8_t(flags[at / 8]) >> (at % 8)) & 1;
    };
    EXPECT_EQ(read("goto *done"), 1);
    EXPECT_EQ(read("mov %0, 2"), 0) << "a line never passed";
    EXPECT_EQ(read("end"), 1);
}

// The logs: a decimal count, then the names in quotes, upper case, each byte XOR 0x5A.
TEST(PersistentFiles, FileAndLabelLogs) {
    GameDir game;
    game.WriteBytes("bg/Title.bmp", SolidBmp(8, 8, Rgb{0, 0, 200}));
    game.WriteScript("0.txt",
                     "*define\nfilelog\nlabellog\ngame\n*start\nbg \"bg/Title.bmp\", 1\n"
                     "goto *seen\n*seen\nend\n");
    ASSERT_EQ(game.Run().status, 0);
    auto scrambled = [](const std::string& name) {
        std::string s = "\"";
        for (char c : name) s += char(uint8_t(c) ^ 0x5A);
        return s + "\"";
    };
    // The engine's own default pictures are logged as well, wherever they are missing.
    std::string files = game.Read("Crvflog.dat");
    size_t title = files.find(scrambled("BG\\TITLE.BMP"));
    EXPECT_NE(title, std::string::npos) << files;
    size_t names = 0;
    for (size_t at = files.find('\n') + 1; at < files.size(); ++names) at = files.find('"', at + 1) + 1;
    EXPECT_EQ(files.substr(0, files.find('\n')), std::to_string(names));
    EXPECT_EQ(game.Read("Crvllog.dat"), "2\n" + scrambled("START") + scrambled("SEEN"));

    game.WriteScript("0.txt",
                     "*define\nfilelog\nlabellog\ngame\n*start\n"
                     "if fchk \"BG\\TITLE.BMP\" mesbox \"upper\", \"f\"\n"
                     "if fchk \"bg\\title.bmp\" mesbox \"lower\", \"f\"\n"
                     "if fchk \"bg\\other.bmp\" mesbox \"other\", \"f\"\n"
                     "if lchk *seen mesbox \"seen\", \"l\"\n*later\nend\n");
    RunResult second = game.Run();
    EXPECT_EQ(Boxes(second), (std::vector<std::string>{"f:upper", "f:lower", "l:seen"}));
    EXPECT_EQ(game.Read("Crvllog.dat"), "3\n" + scrambled("START") + scrambled("SEEN") + scrambled("LATER"));
}

// savedir puts every file in its folder, and envdata keeps the folder for the next run,
// which finds gloval.sav there before its define block has run.
TEST(PersistentFiles, SaveFolderAndEnvironment) {
    GameDir game;
    game.WriteScript("0.txt",
                     "*define\nsavedir \"セーブ\\\"\nglobalon\nkidokuskip\nfilelog\ngame\n*start\n"
                     "mov %300, 9\n一頁目\\\nsavegame 1\nend\n");
    ASSERT_EQ(game.Run().status, 0);
    for (const char* name : {"save1.dat", "gloval.sav", "kidoku.dat", "Crvflog.dat"})
        EXPECT_TRUE(game.Exists("セーブ/" + std::string(name))) << name;
    EXPECT_FALSE(game.Exists("save1.dat"));
    std::string env = game.Read("envdata");
    EXPECT_NE(env.find(ToCp932("セーブ") + '\0'), std::string::npos);

    game.WriteScript("0.txt",
                     "*define\nglobalon\ngame\n*start\nitoa $0, %300 : mesbox $0, \"g\"\n"
                     "savefileexist %0, 1 : itoa $0, %0 : mesbox $0, \"s\"\nend\n");
    RunResult second = game.Run();
    EXPECT_EQ(Boxes(second), (std::vector<std::string>{"g:9", "s:1"}));
}

}  // namespace
