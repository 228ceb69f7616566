// A headless run's local clock: `date` and `time` read the start given by --clock and
// go on with the virtual time, so that a run that shows the time is reproducible.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario.h"

namespace {

// Shows "yy mm dd hh mm ss" in a box, waits `waitMs`, and shows it again.
const std::string kShowClock =
    "date %1,%2,%3\ntime %4,%5,%6\n"
    "itoa $1,%1:itoa $2,%2:itoa $3,%3:itoa $4,%4:itoa $5,%5:itoa $6,%6\n"
    "mesbox $1+\" \"+$2+\" \"+$3+\" \"+$4+\" \"+$5+\" \"+$6,\"clock\"\n";

std::vector<std::string> ClockReadings(const GameDir& game, const std::string& start, int waitMs) {
    game.WriteScript("0.txt", "*define\ngame\n*start\n" + kShowClock + "wait " + std::to_string(waitMs) +
                                  "\n" + kShowClock + "end\n");
    RunResult r = game.Run({"--clock", start});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> readings;
    for (const Box& b : ParseBoxes(r.err)) readings.push_back(b.text);
    return readings;
}

// The clock starts when the host opens; the script's first line runs some hundred virtual
// milliseconds later, so the waits are whole seconds.
TEST(Clock, StartsAtTheGivenTimeAndGoesOnWithVirtualTime) {
    struct Case {
        const char* start;
        int waitMs;
        const char* before;
        const char* after;
    } cases[] = {
        {"2024-05-17T08:30:00", 2000, "24 5 17 8 30 0", "24 5 17 8 30 2"},
        {"2024-02-28T23:59:58", 3000, "24 2 28 23 59 58", "24 2 29 0 0 1"},   // a leap day
        {"2023-02-28T23:59:59", 1000, "23 2 28 23 59 59", "23 3 1 0 0 0"},
        {"1999-12-31T23:59:59", 1000, "99 12 31 23 59 59", "0 1 1 0 0 0"},
        {"2024-03-31T01:59:00", 120000, "24 3 31 1 59 0", "24 3 31 2 1 0"},   // no daylight-saving jump
    };
    for (const Case& c : cases) {
        GameDir game;
        std::vector<std::string> readings = ClockReadings(game, c.start, c.waitMs);
        ASSERT_EQ(readings.size(), 2u) << c.start;
        EXPECT_EQ(readings[0], c.before) << c.start;
        EXPECT_EQ(readings[1], c.after) << c.start;
    }
}

TEST(Clock, MalformedStartIsRefused) {
    GameDir game;
    game.WriteScript("0.txt", "*define\ngame\n*start\nend\n");
    const char* bad[] = {
        "2023-02-29T12:00:00", "2024-04-31T12:00:00", "2024-13-01T00:00:00", "2024-00-10T00:00:00",
        "2024-01-01T24:00:00", "2024-01-01T00:60:00", "2024-01-01T00:00:60", "2024-01-01 00:00:00",
        "2024-1-1T0:0:0",      "2024-01-01T00:00:00Z", "+024-01-01T00:00:00", "2024-01-01",
        "",
    };
    for (const char* value : bad) {
        RunResult r = RunProgram({CORVANE_EXE, "--headless", "--clock", value, game.path()});
        EXPECT_EQ(r.status, 2) << value;
        EXPECT_NE(r.err.find("--clock"), std::string::npos) << value << "\n" << r.err;
    }
    RunResult missing = RunProgram({CORVANE_EXE, "--headless", "--clock"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("--clock"), std::string::npos) << missing.err;
}

}  // namespace
