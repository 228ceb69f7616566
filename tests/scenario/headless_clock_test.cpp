// The headless clock: a step costs 10 µs and a frame shown 1 ms of virtual time, a sleep
// forgives the steps of less than a millisecond before it, and --max-time ends every run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario.h"

namespace {

// The milliseconds `gettimer` reads after `body`, shown in a box.
int TimedMs(const std::string& header, const std::string& define, const std::string& body) {
    GameDir game;
    game.WriteScript("0.txt", header + "*define\n" + define + "game\n*start\nresettimer\n" + body +
                                  "gettimer %0\nitoa $0,%0\nmesbox $0,\"t\"\nend\n");
    RunResult r = game.Run();
    EXPECT_EQ(r.status, 0) << body << r.err;
    std::vector<Box> boxes = ParseBoxes(r.err);
    return boxes.size() == 1 ? std::stoi(boxes[0].text) : -1;
}

TEST(HeadlessClock, RunsThatNeverWaitEndAtMaxTime) {
    struct Case {
        const char* name;
        std::string script;
    } cases[] = {
        {"a jump to itself", "*define\ngame\n*start\n*l\ngoto *l\n"},
        {"reset at the start", "*define\ngame\n*start\nreset\n"},
        {"a loop of print", "*define\ngame\n*start\n*l\nprint 1\ngoto *l\n"},
        {"a loop of effects", "*define\ngame\n*start\n*l\nbg white,10,100\nbg black,10,100\ngoto *l\n"},
        {"a loop of gosub", "*define\ngame\n*start\n*l\ngosub *s\ngoto *l\n*s\nreturn\n"},
        {"a long for", "*define\ngame\n*start\nfor %1 = 1 to 2000000000\nnext\nend\n"},
        {"a loop in the define block", "*define\n*l\ngoto *l\n"},
        {"the fuzzer's jumps", Slurp(CORVANE_SOURCE_DIR "/tests/fuzz/corpus/jumps.txt")},
        {"the fuzzer's restarts", Slurp(CORVANE_SOURCE_DIR "/tests/fuzz/corpus/restart_loop.txt")},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.script.empty()) << c.name;
        GameDir game;
        game.WriteBytes("0.txt", c.script);
        RunResult r = game.Run({"--max-time", "1000"});
        EXPECT_EQ(r.status, 3) << c.name << "\n" << r.err;
    }
}

// The counts are the command budget's, the same on the full path and with the decoded
// steps (the tests run both ways).
TEST(HeadlessClock, StepsCostTenMicroseconds) {
    // `for`, ten thousand passes of `next`.
    EXPECT_EQ(TimedMs("", "numalias i,1\n", "for %i = 1 to 10000\nnext\n"), 100);
    // A label, `add` and `if … goto`: three steps a pass.
    EXPECT_EQ(TimedMs("", "", "*l\nadd %2,1\nif %2 < 5000 goto *l\n"), 150);
}

// Polling inside a loop that sleeps or waits for a deadline costs nothing: such a loop
// lasts as long as in the window, whatever the screen size.
TEST(HeadlessClock, LoopsThatSleepLastTheirTime) {
    struct Case {
        const char* name;
        std::string header, body;
        int ms;
    } cases[] = {
        {"wait", "", "wait 500\n", 500},
        // Ten steps of 50 ms, each polling once per screen row.
        {"hold at 640 × 480", "", "bg white,90,500\n", 500},
        {"hold at 320 × 240", ";mode320\n", "bg white,90,500\n", 500},
        {"hold at 800 × 600", ";mode800\n", "bg white,90,500\n", 500},
    };
    for (const Case& c : cases) EXPECT_EQ(TimedMs(c.header, "", c.body), c.ms) << c.name;
}

// A crossfade of 100 ms does not sleep between its frames: each shown frame takes 1 ms,
// so it lasts about as long as in the window rather than no time at all.
TEST(HeadlessClock, FramesThatDoNotSleepTakeTheirTime) {
    int ms = TimedMs("", "", "bg white,10,100\n");
    EXPECT_GE(ms, 100);
    EXPECT_LE(ms, 140);
}

}  // namespace
