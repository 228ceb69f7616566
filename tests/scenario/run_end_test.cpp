// How a run ends when the script does not end it (a signal, --max-time), and what a run
// leaves behind: the persistent files written, no temporary file or folder of its own.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <random>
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

// The temporary file of an atomic write: NAME.tmp and six letters or digits.
bool LooksLikeAWriteLeftOver(const std::string& name) {
    size_t at = name.rfind(".tmp");
    if (at == std::string::npos || name.size() != at + 10) return false;
    return std::all_of(name.begin() + long(at) + 4, name.end(), [](char c) { return std::isalnum(uint8_t(c)); });
}

// Runs killed in the middle of their saves leave temporary files beside the saves, and
// their temporary folders; the next start removes them, and only them.
TEST(RunEnd, WhatKilledRunsLeftGoesAtTheNextStart) {
    GameDir game, temporary;
    const std::vector<std::string> environment{"TMPDIR=" + temporary.path()};
    auto folders = [&] {
        std::vector<std::string> names;
        for (const std::string& name : Entries(temporary.path()))
            if (name.rfind("corvane-", 0) == 0) names.push_back(name);
        return names;
    };
    const std::string saving = "*define\nsavedir \"save\"\nglobalon\ngame\n*start\nあ\\\n*l\ninc %200\n"
                               "savegame 1\nsavegame 2\n";
    game.WriteScript("0.txt", saving + "goto *l\n");
    std::mt19937 random(20240522);
    std::uniform_int_distribution<int> pause(20, 120);
    for (int round = 0; round < 12; ++round) {
        int pid = StartProgram({CORVANE_EXE, "--headless", game.path()}, environment);
        ASSERT_GT(pid, 0);
        usleep(useconds_t(pause(random)) * 1000);
        kill(pid, SIGKILL);
        WaitForExit(pid);
    }
    // Leftovers of that form planted too, beside names that only look alike and stay. A
    // folder without the mark of a locked one may be a live older build's: it goes only
    // when it is old.
    game.WriteBytes("gloval.sav.tmpAb12Cd", "cut off");
    game.WriteBytes("save/save1.dat.tmpZz99Yy", "cut off");
    std::string unmarked = temporary.path() + "/corvane-Qw3rTy", fresh = temporary.path() + "/corvane-Fr3shA";
    ASSERT_EQ(mkdir(unmarked.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(fresh.c_str(), 0700), 0);
    timeval twoHoursAgo[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
    ASSERT_EQ(utimes(unmarked.c_str(), twoHoursAgo), 0);
    game.WriteBytes("notes.tmp", "the author's");
    game.WriteBytes("save/draft.tmpAB", "the author's");
    ASSERT_EQ(mkdir((temporary.path() + "/corvane-notes").c_str(), 0700), 0);
    size_t killed = folders().size() - 3;
    EXPECT_GE(killed, 1u) << "the killed runs left no folder";

    // The next start, which saves once and then goes on.
    game.WriteScript("0.txt", saving + "filecreate \"running\"\n*m\ngoto *m\n");
    int running = StartProgram({CORVANE_EXE, "--headless", "--max-time", "4000000000", game.path()}, environment);
    ASSERT_TRUE(AppearsWithin(game.File("running"), 20));
    std::vector<std::string> left = folders();
    ASSERT_EQ(left.size(), 3u) << "its own folder, the fresh unmarked one and corvane-notes";
    EXPECT_EQ(std::count(left.begin(), left.end(), "corvane-notes"), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), "corvane-Fr3shA"), 1);
    for (const std::string& folder : {std::string("."), std::string("save")})
        for (const std::string& name : Entries(game.File(folder)))
            EXPECT_FALSE(LooksLikeAWriteLeftOver(name)) << folder << "/" << name << " is left";
    EXPECT_TRUE(game.Exists("notes.tmp"));
    EXPECT_TRUE(game.Exists("save/draft.tmpAB"));

    // Another start beside it leaves the folder of the run that goes on.
    GameDir other;
    other.WriteScript("0.txt", "*define\ngame\n*start\nend\n");
    EXPECT_EQ(WaitForExit(StartProgram({CORVANE_EXE, "--headless", other.path()}, environment)), 0);
    EXPECT_EQ(folders(), left);
    kill(running, SIGTERM);
    EXPECT_EQ(WaitForExit(running), 128 + SIGTERM);
    EXPECT_EQ(folders(), (std::vector<std::string>{"corvane-Fr3shA", "corvane-notes"}));
}

}  // namespace
