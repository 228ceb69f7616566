// The backlog through its commands in whole games: what a page keeps, the page limit,
// the tags, lookbackoff and lookbackflush, and the commands' errors.
#include "text/backlog.h"

#include <gtest/gtest.h>

#include "engine/script_support.h"
#include "engine/variables.h"
#include "platform/text_conv.h"

namespace {

std::string Str(int n) { return FromCp932(vars.str[n]); }

void ExpectEnds(const GameRun& run) { ASSERT_EQ(run.status, 0) << run.Title() << ": " << run.Message(); }

TEST(Backlog, PagesTheLimitAndWhatTheGetCommandsGive) {
    // 20 pages with a limit of 16: the oldest four are gone.
    std::string body;
    for (int i = 1; i <= 20; ++i) body += "頁" + std::to_string(i) + "\\\n";
    GameRun run = RunGame(Game(body +
                               "getlog $1, 1\n"
                               "getlog $2, 16\n"
                               "getlog $3, 99\n"
                               "checkpage %1, 16\n"
                               "checkpage %2, 17\n"
                               "漢字\n"
                               "の途中@"
                               "gettext $4\n"
                               "getlog $5, 0\n"
                               "end\n",
                               "maxkaisoupage 16\n"));
    ExpectEnds(run);
    EXPECT_EQ(Str(1), "頁20");
    EXPECT_EQ(Str(2), "頁5") << "the sixteenth newest is the fifth page shown";
    EXPECT_EQ(Str(3), "頁5") << "past the oldest, the oldest";
    EXPECT_EQ(vars.num[1], 1);
    EXPECT_EQ(vars.num[2], 0);
    EXPECT_EQ(Str(4), "漢字の途中") << "gettext: the page so far, without its line feeds";
    EXPECT_EQ(Str(5), "漢字\nの途中");
}

TEST(Backlog, EmptyPagesTagsOffAndFlush) {
    GameRun run = RunGame(Game("[太郎]一頁\\\n"
                               "\\\n"   // a page without text: a tag entry, no page
                               "二頁\\\n"
                               "checkpage %1, 2\n"
                               "checkpage %2, 3\n"
                               "gettaglog $1, 3\n"
                               "gettaglog $2, 1\n"
                               "lookbackoff\n"
                               "見えない頁\\\n"
                               "getlog $3, 1\n"
                               "lookbackon\n"
                               "lookbackflush\n"
                               "checkpage %3, 1\n"
                               "getlog $4, 1\n"
                               "end\n"
                               "*tag\n"
                               "return\n",
                               "pretextgosub *tag\n"));
    ExpectEnds(run);
    EXPECT_EQ(vars.num[1], 1);
    EXPECT_EQ(vars.num[2], 0);
    EXPECT_EQ(Str(1), "太郎") << "the first page's tag, three commits back";
    EXPECT_EQ(Str(2), "");
    EXPECT_EQ(Str(3), "二頁") << "lookbackoff records nothing";
    EXPECT_EQ(vars.num[3], 0);
    EXPECT_EQ(Str(4), "");
}

TEST(Backlog, Errors) {
    struct Case {
        const char* line;
        const char* define;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {"gettext %1", "", "構文エラー", "gettextの引数は文字変数です。"},
        {"getlog %1, 1", "", "構文エラー", "getlogの引数は文字変数です。"},
        {"getlogtext 1, 1", "", "構文エラー", "getlogtextの引数は文字変数です。"},
        {"gettaglog %1, 1", "", "構文エラー", "gettaglogの引数は文字変数です。"},
        {"checkpage $1, 1", "", "構文エラー", "checkpageの第一引数は数字変数です。"},
        {"end", "lookbackcolor 255\n", "エラー", "lookbackcolorのパラメータは#rrggbbの色指定です。"},
    };
    for (const Case& c : cases) {
        GameRun run = RunGame(Game(std::string(c.line) + "\nend\n", c.define));
        EXPECT_EQ(run.status, 1) << c.line;
        EXPECT_EQ(run.Title(), c.title) << c.line;
        EXPECT_EQ(run.Message(), c.message) << c.line;
    }
}

}  // namespace
