// The single-instance lock without a runtime folder lives in a folder of mode 0700 that
// only this user owns: nothing planted in the temporary directory redirects or blocks it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace {

// Polls every 10 ms, a hundred times per second asked for, and gives false once the tries run out.
bool AppearsWithin(const std::string& path, int seconds) {
    for (int i = 0; i < seconds * 100; ++i) {
        if (access(path.c_str(), F_OK) == 0) return true;
        usleep(10000);
    }
    return false;
}

// Each case plants something at the lock folder's path, keeps one instance running, then starts
// two more: one with the same lock name, one with another. Afterwards it checks where files were
// left.
TEST(InstanceLock, WithoutARuntimeFolderItCannotBeDodgedOrBlocked) {
    struct Case {
        const char* name;
        std::function<bool(const std::string& place, const std::string& elsewhere)> plant;
    } cases[] = {
        {"nothing there", [](const std::string&, const std::string&) { return true; }},
        {"a link in the folder's place",
         [](const std::string& place, const std::string& elsewhere) { return symlink(elsewhere.c_str(), place.c_str()) == 0; }},
        {"another user's folder in its place",
         [](const std::string& place, const std::string&) {
             // The umask can strip bits from mkdir's mode, so chmod sets 0777 again. Giving the
             // folder to user 65534 normally needs root; without it the plant returns false and
             // the case is reported as a failure.
             return mkdir(place.c_str(), 0777) == 0 && chmod(place.c_str(), 0777) == 0 && chown(place.c_str(), 65534, 65534) == 0;
         }},
        {"a folder that others may write in",
         [](const std::string& place, const std::string&) { return mkdir(place.c_str(), 0777) == 0 && chmod(place.c_str(), 0777) == 0; }},
    };
    for (const Case& c : cases) {
        GameDir temporary, home, elsewhere, game, second;
        std::string place = temporary.path() + "/corvane-locks-" + std::to_string(getuid());
        if (!c.plant(place, elsewhere.path())) {
            ADD_FAILURE() << c.name << ": cannot be set up here";
            continue;
        }
        // An empty XDG_RUNTIME_DIR keeps the caller's own runtime folder out of the test, so that
        // the temporary directory is used.
        const std::vector<std::string> environment{"TMPDIR=" + temporary.path(), "HOME=" + home.path(), "XDG_RUNTIME_DIR="};
        // The script creates its marker and then loops for good, so the first instance still holds
        // the lock while the others start.
        game.WriteScript("0.txt", "*define\ngame\n*start\nfilecreate \"running\"\n*l\ngoto *l\n");
        second.WriteScript("0.txt", "*define\ngame\n*start\nend\n");
        int first = StartProgram({CORVANE_EXE, "--headless", "--lock", "test", "--max-time", "4000000000", game.path()},
                                 environment);
        // The marker comes from the script itself, so the first instance is past its startup
        // before a rival is tried.
        ASSERT_TRUE(AppearsWithin(game.File("running"), 20)) << c.name;
        EXPECT_EQ(WaitForExit(StartProgram({CORVANE_EXE, "--headless", "--lock", "test", second.path()}, environment)), 1)
            << c.name << ": a second instance started";
        EXPECT_EQ(WaitForExit(StartProgram({CORVANE_EXE, "--headless", "--lock", "other", second.path()}, environment)), 0)
            << c.name << ": a lock of another name refused the start";
        kill(first, SIGTERM);
        WaitForExit(first);
        // With -mindepth 1 find leaves out the folder itself, so empty output means that nothing
        // was written through the planted link.
        EXPECT_EQ(RunProgram({"/usr/bin/find", elsewhere.path(), "-mindepth", "1"}).out, "") << c.name;
        struct stat st;
        if (std::string(c.name) == "nothing there") {
            ASSERT_EQ(lstat(place.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            // Only the permission bits are compared; the file type was checked above.
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        } else if (lstat(place.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            // lstat does not follow links, so a link still in place skips this check. A planted
            // folder must have stayed empty.
            EXPECT_EQ(RunProgram({"/usr/bin/find", place, "-mindepth", "1"}).out, "") << c.name << ": the lock went there";
        }
    }
}

}  // namespace
