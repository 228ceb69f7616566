// Writes and removals of game-folder names stay inside the game and save folders: a link
// there that leads out is not followed for them, while reads may follow it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "support/in_game_dir.h"

namespace {

struct Fenced : testing::Test {
    InGameDir dir;
    GameDir outside, saves;
    std::string saveFolder;
    void SetUp() override {
        outside.WriteBytes("shared.txt", "outside");
        dir.game.WriteBytes("sub/inside.txt", "inside");
        ASSERT_EQ(symlink(outside.path().c_str(), dir.game.File("link").c_str()), 0);
        ASSERT_EQ(symlink((outside.path() + "/shared.txt").c_str(), dir.game.File("shared.txt").c_str()), 0);
        ASSERT_EQ(symlink("sub", dir.game.File("inner").c_str()), 0);
        ASSERT_EQ(symlink(saves.path().c_str(), dir.game.File("saves").c_str()), 0);
        WatchSaveFolder(&saveFolder);
    }
    void TearDown() override { WatchSaveFolder(nullptr); }
};

TEST_F(Fenced, WritesThroughALinkThatLeadsOutAreRefused) {
    EXPECT_FALSE(WriteFileAtomic("link/x", "a", 1));
    EXPECT_FALSE(WriteFileAtomic("link\\x", "a", 1));
    EXPECT_FALSE(AppendToFile("link/x", "a", 1));
    EXPECT_FALSE(AppendToFile("shared.txt", "a", 1));   // the file itself is a link out
    EXPECT_FALSE(RemoveFile("link/shared.txt"));
    EXPECT_FALSE(MakeFolderOf("link/new/x"));
    EXPECT_FALSE(CanCreateFile("link/x"));
    EXPECT_FALSE(WriteFileAtomic("saves/x", "a", 1)) << "no save folder is set yet";
    EXPECT_EQ(outside.Read("shared.txt"), "outside");
    EXPECT_FALSE(outside.Exists("x"));
    EXPECT_FALSE(outside.Exists("new"));
    EXPECT_FALSE(saves.Exists("x"));
}

TEST_F(Fenced, ReadsFollowLinksAndWritesInsideGoOn) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadWholeFile("link/shared.txt", &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "outside");
    EXPECT_TRUE(FileExists("shared.txt"));
    EXPECT_TRUE(WriteFileAtomic("inner/new.txt", "b", 1));   // a link that stays inside
    EXPECT_EQ(dir.game.Read("sub/new.txt"), "b");
    EXPECT_TRUE(MakeFolderOf("fresh/deeper/x"));
    EXPECT_TRUE(AppendToFile("fresh/deeper/x", "c", 1));
    EXPECT_TRUE(RemoveFile("sub/inside.txt"));
    // Replacing or removing the link itself changes nothing outside.
    EXPECT_TRUE(WriteFileAtomic("shared.txt", "d", 1));
    EXPECT_EQ(outside.Read("shared.txt"), "outside");
    // The save folder may stand anywhere, a link leading to it included.
    saveFolder = "saves";
    EXPECT_TRUE(MakeFolderOf("saves\\deep\\save1.dat"));
    EXPECT_TRUE(WriteFileAtomic("saves\\deep\\save1.dat", "e", 1));
    EXPECT_EQ(saves.Read("deep/save1.dat"), "e");
    EXPECT_FALSE(WriteFileAtomic("link/x", "a", 1));
}

// The script's own file commands, in a real run.
TEST(WriteFence, FileCommandsThroughALinkOutOfTheGameFolder) {
    GameDir game, outside;
    outside.WriteBytes("keep.txt", "outside");
    ASSERT_EQ(symlink(outside.path().c_str(), game.File("link").c_str()), 0);
    game.WriteScript("0.txt", "*define\ngame\n*start\nfilecreate \"link/made.txt\"\nfileremove \"link/keep.txt\"\n"
                              "filecreate \"here.txt\"\nreadfile $0,\"link/keep.txt\"\nmesbox $0,\"read\"\nend\n");
    RunResult r = game.Run();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(outside.Exists("made.txt"));
    EXPECT_TRUE(outside.Exists("keep.txt"));
    EXPECT_TRUE(game.Exists("here.txt"));
    std::vector<Box> boxes = ParseBoxes(r.err);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "outside");
}

}  // namespace
