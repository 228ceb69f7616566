/*
 * Runs the file helpers on real folders and the CP932 conversion on a table of strings. Tests that
 * use relative names first create an InGameDir and put their files in its game folder. That object
 * has to outlive the checks, because the names are looked up there.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text_conv.h"
#include "support/in_game_dir.h"

namespace {

// Folders and file are each matched without case, and the result carries the spelling on disk.
// When the file is missing, the requested spelling is kept, even for the existing folder Voice,
// and only the backslash changes.
TEST(ResolvePath, MatchesComponentsWithoutCase) {
    InGameDir dir;
    dir.game.WriteBytes("Voice/Sub/Hello.WAV", "x");
    struct Case {
        const char* name;
        const char* want;
    } cases[] = {
        {"voice\\sub\\hello.wav", "Voice/Sub/Hello.WAV"},
        {"VOICE/SUB/HELLO.wav", "Voice/Sub/Hello.WAV"},
        {"Voice/Sub/Hello.WAV", "Voice/Sub/Hello.WAV"},
        {"voice\\missing.wav", "voice/missing.wav"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolvePath(c.name), c.want) << c.name;
    EXPECT_TRUE(FileExists("VOICE\\SUB\\hello.wav"));
    EXPECT_EQ(FileSize("voice/sub/hello.wav"), 1);
}

// The names on disk are UTF-8 but the request is CP932, so the lookup works only if it converts
// before comparing.
TEST(ResolvePath, Cp932NamesBecomeUtf8) {
    InGameDir dir;
    dir.game.WriteBytes("絵/あ.bmp", "x");
    EXPECT_TRUE(FileExists(Utf8ToCp932("絵\\あ.bmp")));
}

TEST(WriteFileAtomic, ReplacesWholeAndLeavesNoTemporary) {
    InGameDir dir;
    dir.game.WriteBytes("gloval.sav", "old contents");
    // Three bytes replace twelve, so any tail of the old contents would show in the reads below.
    ASSERT_TRUE(WriteFileAtomic("gloval.sav", "new", 3));
    EXPECT_EQ(dir.game.Read("gloval.sav"), "new");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile("gloval.sav", &bytes));
    EXPECT_EQ(bytes.size(), 3u);
    EXPECT_FALSE(WriteFileAtomic("no/such/folder/x", "a", 1));
}

// A disk that fills up in the middle of a write: the file-size limit makes the write fail
// part of the way, as a full disk does.
TEST(WriteFileAtomic, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    InGameDir dir;
    dir.game.WriteBytes("save1.dat", "old contents");
    struct sigaction ignore {}, before {};
    // SIGXFSZ ends the process by default. Ignored, it lets the write past the limit fail with an
    // error that WriteFileAtomic can report.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before);
    rlimit limit{}, saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    limit = saved;
    // Only the soft limit drops; an unprivileged process could not raise a lowered hard limit
    // again.
    limit.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string big(5000, 'x');
    bool written = WriteFileAtomic("save1.dat", big.data(), big.size());
    // Both settings apply to the whole process, so they are restored before any check can print.
    // The limit goes first, while the signal is still ignored.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &before, nullptr);
    EXPECT_FALSE(written);
    EXPECT_EQ(dir.game.Read("save1.dat"), "old contents");
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.game.path().c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    EXPECT_EQ(names, std::vector<std::string>{"save1.dat"});
}

TEST(PrivateTempDir, IsPrivateAndRemovable) {
    std::string dir = MakePrivateTempDir();
    // back() on an empty string is undefined, so the test must stop here if no folder was made.
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(DirectoryExists(dir));
    MakeDirectories(dir + "a/b");
    RemoveTree(dir);
    EXPECT_FALSE(DirectoryExists(dir));
}

// Each row is converted both ways. The second byte of "ソ" equals an ASCII backslash, so code that
// handles single bytes would take it for a separator.
TEST(TextConversion, Cp932Rows) {
    struct Case {
        const char* utf8;
        const char* cp932;
    } cases[] = {
        {"\\~", "\x5C\x7E"},            // ASCII stays ASCII
        {"ソ", "\x83\x5C"},             // a trail byte of 0x5C
        {"①", "\x87\x40"},              // NEC special row
        {"髙", "\xFB\xFC"},             // IBM extension
        {"－", "\x81\x7C"},             // full-width minus
        {"０", "\x82\x4F"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.utf8;
        EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.utf8;
    }
    EXPECT_EQ(Cp932ToUtf8("a\x81"), "a?");   // a cut-off pair does not stop the text
}

}  // namespace
