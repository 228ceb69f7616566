// The developer's trace: the debug window's text and debuglog.txt.
#include <gtest/gtest.h>

#include "support/scenario.h"

namespace {

TEST(DebugTrace, LogsCommandsAndValuesWhileTheWindowIsOpen) {
    GameDir game;
    game.WriteScript("0.txt",
                     "*define\ncreatedebugwindow\ndebuglog 1\ngame\n*start\n"
                     "mesbox $3,\"t\"  ; traced value\nend\n");
    RunResult r = game.Run();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FromCp932(game.Read("debuglog.txt")),
              "0.txt line:4 命令:game\r\n> game\r\n"
              "0.txt line:6 命令:mesbox\r\n> mesbox $3,\"t\"  ; traced value\r\n"
              "文字列変数$3へアクセス：値\"\"\r\n"
              "0.txt line:7 命令:end\r\n> end\r\n");
}

// The same debuglog 1, without createdebugwindow.
TEST(DebugTrace, NothingWithoutTheWindow) {
    GameDir game;
    game.WriteScript("0.txt", "*define\ndebuglog 1\ngame\n*start\nend\n");
    ASSERT_EQ(game.Run().status, 0);
    EXPECT_FALSE(game.Exists("debuglog.txt"));
}

}  // namespace
