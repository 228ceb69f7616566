// How a run ends when the script does not end it (a signal, --max-time): the persistent
// files written, its temporary folder removed.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace {

bool AppearsWithin(const std::string& path, int seconds) {
    for (int i = 0; i < seconds * 100; ++i) {
        if (access(path.c_str(), F_OK) == 0) return true;
        usleep(10000);
    }
    return false;
}

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Sets %200 (a global variable), says that it runs, then loops without end.
const char kLoopingGame[] =
    "*define\nglobalon\nkidokuskip\ngame\n*start\nmov %200,7\nfilecreate \"running\"\n*l\ngoto *l\n";

// What the next run of the game reads in %200.
std::string GlobalReadBack(const GameDir& game) {
    game.WriteScript("0.txt", "*define\nglobalon\ngame\n*start\nitoa $0,%200\nmesbox $0,\"g\"\nend\n");
    std::vector<Box> boxes = ParseBoxes(game.Run().err);
    return boxes.empty() ? "no box" : boxes[0].text;
}

TEST(RunEnd, SignalsAndMaxTimeEndTheRunAsClosingTheWindowDoes) {
    struct Case {
        const char* name;
        int signal;   // 0: --max-time ends the run
        int status;
    } cases[] = {
        {"SIGTERM", SIGTERM, 128 + SIGTERM},
        {"SIGHUP", SIGHUP, 128 + SIGHUP},
        {"SIGINT", SIGINT, 128 + SIGINT},
        {"--max-time", 0, 3},
    };
    for (const Case& c : cases) {
        GameDir game, temporary;
        game.WriteScript("0.txt", kLoopingGame);
        int pid = StartProgram({CORVANE_EXE, "--headless", "--max-time", c.signal ? "4000000000" : "2000", game.path()},
                               {"TMPDIR=" + temporary.path()});
        ASSERT_GT(pid, 0);
        if (c.signal) {
            ASSERT_TRUE(AppearsWithin(game.File("running"), 20)) << c.name;
            kill(pid, c.signal);
        }
        EXPECT_EQ(WaitForExit(pid), c.status) << c.name;
        for (const char* file : {"gloval.sav", "kidoku.dat", "envdata"})
            EXPECT_TRUE(game.Exists(file)) << c.name << ": " << file;
        EXPECT_EQ(Entries(temporary.path()), std::vector<std::string>{}) << c.name << ": the temporary folder is left";
        EXPECT_EQ(GlobalReadBack(game), "7") << c.name;
    }
}

}  // namespace
