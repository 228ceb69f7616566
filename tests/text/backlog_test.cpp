// The backlog through its commands in whole games: what a page keeps, the page limit,
// the tags, lookbackoff and lookbackflush, and the commands' errors.
#include "text/backlog.h"

#include <gtest/gtest.h>

#include "engine/script_support.h"
#include "engine/variables.h"
#include "platform/text_conv.h"
#include "support/screen_game.h"

namespace {

// String variables hold CP932; converted, they compare with the UTF-8 literals here.
std::string Str(int n) { return FromCp932(vars.str[n]); }

// ASSERT_EQ returns from this helper only, so the calling test goes on to its own checks after a
// failure.
void ExpectEnds(const GameRun& run) { ASSERT_EQ(run.status, 0) << run.Title() << ": " << run.Message(); }

TEST(Backlog, PagesTheLimitAndWhatTheGetCommandsGive) {
    // 20 pages with a limit of 16: the oldest four are gone.
    // Page i is "頁" and i in full-width digits (a display statement is made of two-byte
    // characters).
    const char* digits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    // 7 gives "７" and 20 gives "２０"; good for numbers up to 99.
    auto Wide = [&](int i) { return i < 10 ? std::string(digits[i]) : std::string(digits[i / 10]) + digits[i % 10]; };
    std::string body;
    // The backslash ends the page, so each pass commits one page to the backlog.
    for (int i = 1; i <= 20; ++i) body += "頁" + Wide(i) + "\\\n";
    GameRun run = RunGame(Game(body +
                               "getlog $1, 1\n"
                               "getlog $2, 16\n"
                               "getlog $3, 99\n"
                               "checkpage %1, 16\n"
                               "checkpage %2, 17\n"
                               "漢字\n"
                               "の途中@\n"
                               "gettext $4\n"
                               "getlog $5, 0\n"
                               "end\n",
                               "maxkaisoupage 16\n"));
    ExpectEnds(run);
    // getlog counts back from the newest page, 1 being page 20. With 16 kept, the oldest is 20 -
    // 16 + 1 = 5, which both 16 and 99 give.
    EXPECT_EQ(Str(1), "頁２０");
    EXPECT_EQ(Str(2), "頁５") << "the sixteenth newest is the fifth page shown";
    EXPECT_EQ(Str(3), "頁５") << "past the oldest, the oldest";
    // checkpage tells whether a page that far back exists: 16 does, 17 does not.
    EXPECT_EQ(vars.num[1], 1);
    EXPECT_EQ(vars.num[2], 0);
    EXPECT_EQ(Str(4), "漢字の途中") << "gettext: the page so far, without its line feeds";
    // Number 0 is the page still being shown. Unlike gettext, getlog keeps the line feed after
    // each of the two statements.
    EXPECT_EQ(Str(5), "漢字\nの途中\n") << "each statement ends its line";
}

// The *tag routine, named by pretextgosub, fetches the tag with gettag. Only the first page
// carries one, in square brackets, so the two pages show both a stored tag and an empty one.
TEST(Backlog, TagsRepeatedCommitsOffAndFlush) {
    GameRun run = RunGame(Game("[太郎]一頁\\\n"
                               "\\\n"   // nothing added since the last commit: no page, no tag
                               "二頁\\\n"
                               "checkpage %1, 2\n"
                               "checkpage %2, 3\n"
                               "gettaglog $1, 2\n"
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
                               "gettag $9\n"
                               "return\n",
                               "pretextgosub *tag\n"));
    ExpectEnds(run);
    // Two pages exist and a third does not, which shows that the lone backslash between them added
    // nothing.
    EXPECT_EQ(vars.num[1], 1);
    EXPECT_EQ(vars.num[2], 0);
    EXPECT_EQ(Str(1), "太郎") << "the first page's tag";
    EXPECT_EQ(Str(2), "");
    // Still the second page: the one shown after lookbackoff was not added, and the pages from
    // before it can be read.
    EXPECT_EQ(Str(3), "二頁") << "lookbackoff records nothing";
    // After the flush not even the newest page exists, and getlog gives an empty string instead of
    // an error.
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
    // Five commands get an operand of the wrong kind while the game runs. The last case fails in
    // the define section, so its body is just "end".
    const Case cases[] = {
        {"gettext %1", "", "構文エラー", "gettextの引数は文字変数です。"},
        {"getlog %1, 1", "", "構文エラー", "getlogの引数は文字変数です。"},
        {"getlogtext 1, 1", "", "構文エラー", "getlogtextの引数は文字変数です。"},
        {"gettaglog %1, 1", "", "構文エラー", "gettaglogの引数は文字変数です。"},
        {"checkpage $1, 1", "", "構文エラー", "checkpageの第一引数は数字変数です。"},
        {"end", "lookbackcolor 255\n", "エラー", "lookbackcolorのパラメータは#rrggbbの色指定です。"},
    };
    for (const Case& c : cases) {
        // Each case is a whole game of its own, because the error ends the run with status 1.
        GameRun run = RunGame(Game(std::string(c.line) + "\nend\n", c.define));
        EXPECT_EQ(run.status, 1) << c.line;
        EXPECT_EQ(run.Title(), c.title) << c.line;
        EXPECT_EQ(run.Message(), c.message) << c.line;
    }
}

// Pixels of the lookback colour: the viewer's text, which nothing else on this screen has.
int LookbackInk(const Picture& p) {
    // Bright red and green with low blue. White text fails on its blue of 255 and the background
    // #204060 on its red of 32, so neither is counted.
    int n = 0;
    for (const Rgb& c : p.pixels) n += c.r > 200 && c.g > 200 && c.b < 140;
    return n;
}

TEST(Backlog, TheViewerTurnsPagesAndGivesTheScreenBack) {
    GameDir game;
    // Two clicks pass the two finished pages and leave the third on screen. The wheel then goes up
    // to "二枚目の頁", up to "一枚目", up again with no effect, down to "二枚目の頁" and down out of the
    // viewer. The wait before each shot gives the screen time to change.
    ShotRun run = RunScreenGame(game,
                                "bg #204060,1\n"
                                "一枚目\\\n"
                                "二枚目の頁\\\n"
                                "いま@\n",
                                "click\nclick\nwait 100\nshot page\n"
                                "wheel up\nwait 100\nshot newest\n"
                                "wheel up\nwait 100\nshot older\n"
                                "wheel up\nwait 100\nshot oldest\n"   // nothing older: the page stays
                                "wheel down\nwait 100\nshot newer\n"
                                "wheel down\nwait 100\nshot left\n",   // from the newest, down leaves
                                {"page", "newest", "older", "oldest", "newer", "left"});
    ASSERT_EQ(run.result.status, 0);
    // The current page has no pixel of this colour, so those counted later come from the viewer.
    EXPECT_EQ(LookbackInk(run["page"]), 0);
    EXPECT_GT(LookbackInk(run["newest"]), 0);
    // Five characters against three, which tells the two pages apart without comparing glyphs.
    EXPECT_GT(LookbackInk(run["newest"]), LookbackInk(run["older"])) << "the newest page has more characters";
    // The third turn up changed nothing, down to the last pixel.
    EXPECT_EQ(run["oldest"].pixels, run["older"].pixels);
    EXPECT_EQ(run["newer"].pixels, run["newest"].pixels);
    EXPECT_EQ(run["left"].pixels, run["page"].pixels) << "leaving brings the current page back";
}

}  // namespace
