// The engine run as a player's program: exit statuses, error reports, the autoplay
// contract and the shots.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/files.h"
#include "support/scenario.h"

namespace {

// Runs the engine as a separate program on small scripts and judges it from outside: by exit
// status, by the text on its error output and by the files it leaves. The expected statuses are 0
// for a normal end, 1 for an error shown in a box, 2 for a bad command line or autoplay file and 3
// when the time limit ends the game. ParseBoxes splits the error output into title, text and
// answer, which most checks on messages use. Each GameDir gives a test its own folder, so scripts
// and outputs do not mix.
const char kMinimal[] = "*define\ngame\n*start\n";

TEST(Spine, EndExitsZeroAndUnknownCommandReportsExactly) {
    GameDir game;
    game.WriteScript("0.txt", std::string(kMinimal) + "end\n");
    RunResult ok = game.Run();
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.err, "");

    game.WriteScript("0.txt", "*define\ngame\n*start\n; a comment\nfrobnicate 1, 2\nend\n");
    RunResult bad = game.Run();
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err,
              "=== 構文エラー\n"
              "不正な命令\"frobnicate\"です。\n"
              "\n"
              "0.txt line:5\n"
              "\n"
              "|*start\n"
              "|; a comment\n"
              ">frobnicate \n"
              "=== answer: ok\n");
}

TEST(Spine, ErrorsOfTheMainLoop) {
    // A null script stands for a line of 300 letters built in the loop, and a null message means
    // that only the start of the text is compared.
    struct Case {
        const char* name;
        const char* script;
        const char* title;
        const char* message;
    } cases[] = {
        {"end of script", "*define\ngame\n*start\n", "スクリプトエラー", "ファイルの終端に達しました。"},
        {"text in define", "*define\nこんにちは\ngame\n", "定義ブロックエラー",
         "*defineブロックには、表示文はおけません。"},
        {"define-only in game", "*define\ngame\n*start\nnumalias x,1\n", "構文エラー",
         "不正な命令\"numalias\"です。"},
        {"no define label", "*start\nend\n", "ラベルエラー", "ラベル*defineは存在しません"},
        {"no start label", "*define\ngame\n", "ラベルエラー", "ラベル*startは存在しません"},
        {"double label", "*define\n*Here\n*here\ngame\n", "エラー", "ラベル*hereの多重定義です。"},
        {"token too long", nullptr, "命令エラー", nullptr},
        {"handler not built", "*define\ngame\n*start\nmovie \"a.avi\"\n", "命令エラー",
         "命令\"movie\"はまだ実装されていません。"},
        {"voice shortcut", "*define\ngame\n*start\nvtest1\n", "ロードエラー",
         "ファイルvoice\\test1.wavを開けません。"},
        {"underscore forces the builtin", "*define\ndefsub foo\ngame\n*start\n_foo\n", "構文エラー",
         "不正な命令\"foo\"です。"},
    };
    for (const Case& c : cases) {
        GameDir game;
        std::string script = c.script ? c.script : std::string(kMinimal) + std::string(300, 'a') + "\n";
        game.WriteScript("0.txt", script);
        RunResult r = game.Run();
        EXPECT_EQ(r.status, 1) << c.name;
        std::vector<Box> boxes = ParseBoxes(r.err);
        // Exactly one box, so an error must not set off a second report; the assertion also guards
        // the indexing of boxes[0] below.
        ASSERT_EQ(boxes.size(), 1u) << c.name << "\n" << r.err;
        EXPECT_EQ(boxes[0].title, c.title) << c.name;
        // Only the first line of the text is compared, because the file, line and context follow
        // it.
        if (c.message) EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('\n')), c.message) << c.name;
        else EXPECT_EQ(boxes[0].text.rfind("長すぎるトークンです:", 0), 0u) << c.name;
        EXPECT_EQ(boxes[0].answer, "ok") << c.name;
    }
}

TEST(Spine, ErrorNamesTheFileAndItsLine) {
    GameDir game;
    game.WriteScript("0.txt", "*define\ngame\n*start\ngoto *later\n");
    game.WriteScript("2.txt", "*later\n\nbroken\n");
    RunResult r = game.Run();
    ASSERT_EQ(r.status, 1);
    std::vector<Box> boxes = ParseBoxes(r.err);
    ASSERT_EQ(boxes.size(), 1u);
    // Lines are counted per file: broken is the seventh line of the two scripts together but the
    // third of 2.txt, blank line included. The newlines around the searched text keep a longer
    // name or number, such as line:30, from matching.
    EXPECT_NE(boxes[0].text.find("\n2.txt line:3\n"), std::string::npos) << boxes[0].text;
}

TEST(Spine, MessageBoxesTakeQueuedAnswers) {
    GameDir game;
    game.WriteScript("0.txt", std::string(kMinimal) +
                                  "yesnobox %0,\"続けますか？\",\"確認\"\n"
                                  "yesnobox %1,\"もう一度？\",\"確認\"\n"
                                  "okcancelbox %2,\"?\",\"t\"\n"
                                  "mesbox \"\",\"empty\"\n"
                                  "end\n");
    // The two queued answers go to the first two boxes in order, past the comment and the blank
    // line. The last two boxes find the queue empty and get ok.
    RunResult r = game.RunWithAutoplay("# answers in order\nanswer no\n\nanswer yes\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "=== 確認\n続けますか？\n=== answer: no\n"
              "=== 確認\nもう一度？\n=== answer: yes\n"
              "=== t\n?\n=== answer: ok\n"
              "=== empty\n\n=== answer: ok\n");
}

TEST(Spine, QuitAsksAndAnswerDecides) {
    GameDir game;
    // The script loops for ever, so status 0 can come only from a confirmed quit.
    game.WriteScript("0.txt", std::string(kMinimal) + "*loop\ndelay 100\ngoto *loop\n");
    // No: the game goes on; the second quit is confirmed by default.
    RunResult r = game.RunWithAutoplay("quit\nanswer no\nwait 50\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Box> boxes = ParseBoxes(r.err);
    ASSERT_EQ(boxes.size(), 2u) << r.err;
    EXPECT_EQ(boxes[0].title, "終了確認");
    EXPECT_EQ(boxes[0].text, "終了しますか？");
    EXPECT_EQ(boxes[0].answer, "no");
    EXPECT_EQ(boxes[1].answer, "yes");
}

TEST(Spine, MaxTimeEndsAnEndlessGame) {
    GameDir game;
    game.WriteScript("0.txt", std::string(kMinimal) + "*loop\nwait 1000\ngoto *loop\n");
    // With no end command in the loop, only the limit can stop the run, and status 3 tells that
    // apart from a normal end.
    RunResult r = game.Run({"--max-time", "5000"});
    EXPECT_EQ(r.status, 3) << r.err;
}

TEST(Spine, CommandLineErrorsExitTwo) {
    GameDir game;
    game.WriteScript("0.txt", std::string(kMinimal) + "end\n");
    EXPECT_EQ(RunProgram({CORVANE_EXE, "--headless", "--bogus", game.path()}).status, 2);
    EXPECT_EQ(RunProgram({CORVANE_EXE, "--headless", game.path() + "/missing"}).status, 2);
    EXPECT_EQ(RunProgram({CORVANE_EXE, "--headless", "--autoplay", game.path() + "/none", game.path()}).status, 2);
    // The first line is valid and the second is not, so the :2: looked for in the message shows
    // that the faulty line itself is named.
    RunResult bad = game.RunWithAutoplay("click\nclick here\n");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find(":2:"), std::string::npos) << bad.err;
    RunResult help = RunProgram({CORVANE_EXE, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
}

TEST(Spine, AutoplayEventsParse) {
    GameDir game;
    game.WriteScript("0.txt", std::string(kMinimal) + "end\n");
    const char* good[] = {
        "click", "click 10 20", "rclick", "rclick 1 2", "move 5 6", "wheel up", "wheel down",
        "key space", "key f12", "key a", "key 0", "down ctrl", "up ctrl", "type 名前 です",
        "answer cancel", "menu 40002", "shot first", "wait 100", "quit", "after 500 click",
        "after 0 shot x",
    };
    // Good lines all run with a shots folder because some of them take a shot. The script ends at
    // once, so status 0 says that the line was accepted, not that its event had an effect.
    std::vector<std::string> shots{"--shots", game.path() + "/shots"};
    for (const char* line : good) EXPECT_EQ(game.RunWithAutoplay(std::string(line) + "\n", shots).status, 0) << line;
    // Mostly near misses of the good lines: one coordinate instead of two, f13 just past the
    // accepted f12, a missing argument or one too many.
    const char* bad[] = {"clack", "click 1", "wheel left", "key f13", "key ctrl+a", "answer maybe",
                         "wait -1", "after click", "menu", "shot", "move 1 2 3"};
    for (const char* line : bad) EXPECT_EQ(game.RunWithAutoplay(std::string(line) + "\n").status, 2) << line;
}

TEST(Spine, ShotsAreTheScreenSize) {
    GameDir game;
    game.WriteScript("0.txt", ";mode320\n*define\ngame\n*start\ndelay 100\nend\n");
    std::string shots = game.path() + "/shots";
    RunResult r = game.RunWithAutoplay("shot start\n", {"--shots", shots});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string png = game.Read("shots/start.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // PNG stores its numbers high byte first. Each char goes through uint8_t before widening,
    // since a signed char of 0x80 or more would otherwise fill the upper bits. Bytes 00 00 01 40
    // give 256 + 64 = 320.
    auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    // The width follows the 8-byte signature and the 4-byte length and 4-byte type of the first
    // chunk, hence offset 16; the height is the next four bytes.
    EXPECT_EQ(be32(16), 320u);
    EXPECT_EQ(be32(20), 240u);
    EXPECT_EQ(png[24], 8);   // bit depth
    EXPECT_EQ(png[25], 2);   // RGB
}

TEST(Spine, AudioOutIsAWaveOfEngineTime) {
    GameDir game;
    game.WriteScript("0.txt", std::string(kMinimal) + "wait 1000\nend\n");
    std::string wav = game.path() + "/out.wav";
    RunResult r = game.Run({"--audio-out", wav});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string bytes = game.Read("out.wav");
    // 44 bytes is the size of a plain WAVE header. Without this check a shorter file would make
    // the unsigned subtraction below wrap to a huge number and pass.
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    // At least the second of the wait and the start-up pauses, 4 bytes a frame.
    EXPECT_GE(bytes.size() - 44, size_t(44100) * 4);
}

TEST(Spine, SecondInstanceIsRefused) {
    GameDir game;
    game.WriteScript("0.txt", std::string(kMinimal) + "end\n");
    // A name of this process's own: the suite also runs in a second process beside this one.
    const std::string lock = "corvane-scenario-lock-" + std::to_string(getpid());
    // This process holds the lock while the engine runs, so the engine meets it as a second
    // instance would. It is released before the last run, which must then succeed under the same
    // name.
    ASSERT_TRUE(AcquireInstanceLock(lock));
    RunResult r = game.Run({"--lock", lock});
    ReleaseInstanceLock();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "=== 起動エラー\n同時に二つ実行しないでください\n=== answer: ok\n");
    EXPECT_EQ(game.Run({"--lock", lock}).status, 0);
}

TEST(Spine, DefineresetRunsTheDefineBlockAgain) {
    GameDir game;
    game.WriteScript("0.txt", "*define\nmesbox \"define\",\"d\"\ngame\n*start\nwait 20\ndefinereset\n");
    RunResult r = game.Run({"--max-time", "1000"});
    EXPECT_EQ(r.status, 3) << r.err;
    std::vector<Box> boxes = ParseBoxes(r.err);
    // One box comes from the first pass through the define block, so three need at least two
    // resets. The title check after it would catch an error box among them.
    ASSERT_GE(boxes.size(), 3u) << r.err;
    for (const Box& b : boxes) EXPECT_EQ(b.title, "d");
}

}  // namespace
