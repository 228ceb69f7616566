// The engine killed at random moments while it saves in a loop: every save file left is
// one whole save, the old one or the new one, never a mix or a part of one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "support/save_file_reader.h"
#include "support/scenario.h"

extern char** environ;

namespace {

// Each pass takes a new save point at the top of the page, so every save differs from the
// last: %0 counts, $0 is its digits (so the files change length too) and %1 is 3 × %0.
const char kScript[] =
    "*define\ngame\n*start\n一頁目\\\n*loop\ninc %0\nitoa $0, %0\nmov %1, %0 * 3\n"
    "savegame 1\nsavegame 2\ngoto *loop\n";

// A killed engine leaves its private temporary folder behind: it goes inside the game
// folder, which the test removes.
pid_t StartEngine(const std::string& dir) {
    std::vector<std::string> args{CORVANE_EXE, "--headless", dir};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> vars{"TMPDIR=" + dir};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("TMPDIR=", 0) != 0) vars.push_back(*e);
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

TEST(SaveFile, KilledWhileSavingLeavesWholeSaves) {
    GameDir game;
    game.WriteScript("0.txt", kScript);
    std::mt19937 random(20240506);
    std::uniform_int_distribution<int> pause(5, 150);
    int seen = 0;
    for (int round = 0; round < 25; ++round) {
        pid_t pid = StartEngine(game.path());
        ASSERT_GT(pid, 0);
        usleep(useconds_t(pause(random)) * 1000);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        for (const char* name : {"save1.dat", "save2.dat"}) {
            if (!game.Exists(name)) continue;
            SaveFileContents c = SaveFileReader(game.Read(name)).Read(200, 0);
            ASSERT_TRUE(c.whole) << name << " after round " << round;
            EXPECT_EQ(c.localStrings[0], std::to_string(c.localNumbers[0])) << name;
            EXPECT_EQ(c.localNumbers[1], 3 * c.localNumbers[0]) << name;
            EXPECT_GT(c.localNumbers[0], 0) << name;
            ++seen;
        }
    }
    EXPECT_GT(seen, 10) << "the engine saved before most kills";
}

}  // namespace
