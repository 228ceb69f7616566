// The decoded statements (decode_cache.h) must behave exactly as reading the text again:
// they are used only while the script holds the same bytes, in the same phase, with
// the same user commands, and never while the debug window traces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/decode_cache.h"
#include "engine/decoded_steps.h"
#include "engine/error.h"
#include "engine/game_reset.h"
#include "engine/save_data.h"
#include "engine/script_support.h"
#include "text/traps.h"

namespace {

// For the tests that call the decoded steps themselves: with the switch on, the main
// loop never does, and a second run of them would add nothing.
constexpr const char* kDrivesTheDecodedSteps = "CORVANE_FULL_PATH=1: the main loop does not use the decoded steps";

// One command at scriptPos as the main loop runs it; true when it was decoded before.
bool RunCommand(bool definePhase = false) {
    if (DispatchDecoded(definePhase)) return true;
    int32_t start = engine.scriptPos;
    std::string token;
    ReadToken(&token);
    DispatchAndRemember(start, token, definePhase);
    return false;
}

TEST(DecodedStatements, SameBytesOnly) {
    if (FullPathFromEnvironment()) GTEST_SKIP() << kDrivesTheDecodedSteps;
    SetScript("add %1,2\n");
    EXPECT_FALSE(RunCommand());
    EXPECT_EQ(vars.num[1], 2);
    EXPECT_EQ(Rest(), "\n");
    engine.scriptPos = 0;
    EXPECT_TRUE(RunCommand());
    EXPECT_EQ(vars.num[1], 4);
    EXPECT_EQ(Rest(), "\n");
    // The text changes under the same position: it is read again.
    engine.scriptText[7] = '5';
    engine.scriptPos = 0;
    EXPECT_FALSE(RunCommand());
    EXPECT_EQ(vars.num[1], 9);
    // So does a change of the byte after the statement, which could continue it.
    SetScript("add %1,2\n");
    RunCommand();
    SetScript("add %1,2*3\n");
    EXPECT_FALSE(RunCommand());
    EXPECT_EQ(vars.num[1], 6);
}

TEST(DecodedStatements, TooLongToKeepLeavesTheOthersAlone) {
    // A statement too long to be remembered must not change the decoded statement that
    // shares its slot, wherever that lies: it is tried at every position up to twice
    // the table's size.
    if (FullPathFromEnvironment()) GTEST_SKIP() << kDrivesTheDecodedSteps;
    const std::string longMov = "mov %2,                                  7";
    SetScript("add %1,1\n" + std::string(10000, ' '));
    for (int32_t at = 16; at < 9000; ++at) {
        std::memcpy(engine.scriptText.data() + at, longMov.data(), longMov.size());
        engine.scriptPos = 0;
        RunCommand();
        engine.scriptPos = at;
        RunCommand();
        ASSERT_EQ(vars.num[2], 7);
        vars.num[1] = vars.num[2] = 0;
        engine.scriptPos = 0;
        RunCommand();
        ASSERT_EQ(vars.num[1], 1) << "at " << at;
        ASSERT_EQ(vars.num[2], 0) << "at " << at;
        ASSERT_EQ(engine.scriptPos, 8);
        std::memset(engine.scriptText.data() + at, ' ', longMov.size());
    }
}

TEST(DecodedStatements, ExpressionsFollowTheText) {
    SetScript("%1,");
    vars.num[1] = 7;
    EXPECT_EQ(ReadExpression(), 7);
    engine.scriptPos = 0;
    EXPECT_EQ(ReadExpression(), 7);
    SetScript("%1+1");
    vars.num[1] = 7;
    EXPECT_EQ(ReadExpression(), 8);
    SetScript("-12 :");
    EXPECT_EQ(ReadExpression(), -12);
    EXPECT_EQ(Rest(), ":");
    SetScript("-12mod 5");
    EXPECT_EQ(ReadExpression(), -2);
}

TEST(DecodedStatements, UserCommandsPhaseAndDebugWindow) {
    if (FullPathFromEnvironment()) GTEST_SKIP() << kDrivesTheDecodedSteps;
    SetScript("mov %1,3\n*mov\nmov %2,1\nreturn\n");
    ScanLabels();
    defsubNames.clear();
    RunCommand();
    EXPECT_EQ(vars.num[1], 3);

    // In the other phase the name is looked up again.
    engine.scriptPos = 0;
    EXPECT_FALSE(RunCommand(true));

    // With the debug window open every command is traced, so none is decoded.
    engine.scriptPos = 0;
    debugState.windowOpen = true;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DispatchDecoded(false));
    testing::internal::GetCapturedStderr();
    debugState.windowOpen = false;

    // A defsub of the same name now comes first.
    AddUserCommand("mov");
    engine.scriptPos = 0;
    EXPECT_FALSE(RunCommand());
    EXPECT_EQ(control.callDepth, 1) << "the user command was called";
    defsubNames.clear();
}

TEST(DecodedStatements, ResetAtNextCommandStillResets) {
    if (FullPathFromEnvironment()) GTEST_SKIP() << kDrivesTheDecodedSteps;
    // A decoded command is not run when a reset is due: the game-start reset is.
    SetScript("*start\nadd %1,2\n");
    ScanLabels();
    engine.scriptPos = 7;
    RunCommand();
    EXPECT_EQ(vars.num[1], 2);
    engine.scriptPos = 7;
    engine.resetAtNextCommand = true;
    EXPECT_TRUE(RunCommand());
    EXPECT_FALSE(engine.resetAtNextCommand);
    EXPECT_EQ(vars.num[1], 0) << "the reset cleared the local variables; add did not run";
    EXPECT_EQ(engine.scriptPos, 7);
}

TEST(DecodedStatements, LoopsGiveTheirResults) {
    std::string script = Game(
        "for %1=1 to 100000 : add %2,%1 : next\n"
        "*loop\nadd %3,1\nif %3<100000 goto *loop\n"
        "mov %4,0\n*l2\nmov %4,50\nsub %4,1\nnotif %4=9 goto *l2\n"
        "*l3\nadd %5,1\nif %5<10 goto *L3 : mov %6,1\n"
        "end\n",
        "intlimit 4, 0, 10\n");
    GameRun run = RunGame(script);
    EXPECT_EQ(run.status, 0) << run.Title() << ": " << run.Message();
    EXPECT_EQ(vars.num[2], int32_t(uint32_t(100000) * 100001u / 2));
    EXPECT_EQ(vars.num[3], 100000);
    EXPECT_EQ(vars.num[4], 9) << "the decoded mov clamps 50 to 10, then sub leaves 9";
    EXPECT_EQ(vars.num[5], 10);
    EXPECT_EQ(vars.num[6], 0) << "the line ends with the goto, or is skipped";
}

TEST(DecodedStatements, IfGotoMeetsAUserCommandNamedGoto) {
    // The user command runs instead of the jump: it returns to `*loop`, which the main
    // loop passes as a label line, and the game ends.
    std::string script = Game("*loop\nadd %1,1\nif %1<3 goto *loop\nend\n*goto\nadd %2,1\nreturn\n",
                              "defsub goto\n");
    GameRun run = RunGame(script);
    EXPECT_EQ(run.status, 0) << run.Title() << ": " << run.Message();
    EXPECT_EQ(vars.num[1], 1);
    EXPECT_EQ(vars.num[2], 1);
}

TEST(DecodedStatements, SpansCompareEveryByte) {
    const char text[] = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEF";
    for (int n = 1; n <= 31; ++n) {
        DecodedSpan span;
        ASSERT_TRUE(span.Remember(text, 1, n));
        EXPECT_TRUE(span.Matches(text, int32_t(sizeof text), 1)) << n;
        EXPECT_FALSE(span.Matches(text, int32_t(sizeof text), 0)) << n;
        for (int i = 1; i <= n; ++i) {
            char changed[sizeof text];
            std::memcpy(changed, text, sizeof text);
            changed[i] = '#';
            EXPECT_FALSE(span.Matches(changed, int32_t(sizeof text), 1)) << n << " " << i;
        }
        // Near the end of the buffer the comparison does not read past it.
        EXPECT_TRUE(span.Matches(text, n + 1, 1)) << n;
    }
    DecodedSpan span;
    EXPECT_FALSE(span.Remember(text, 0, 32)) << "33 bytes do not fit";
}

// The steps a game takes, as the command budget counts them.
int64_t StepsOf(const std::string& script) {
    constexpr int64_t kBudget = 1000000000;
    GameRun run = RunGame(script, {}, kBudget);
    EXPECT_EQ(run.status, 0) << run.Title() << ": " << run.Message();
    return kBudget - mainLoop.commandBudget;
}

TEST(DecodedSteps, TakeAsManyStepsAsTheTextReadsIn) {
    // The budget that ends endless scripts counts steps: a decoded loop must take as
    // many as reading its text would (blanks merged with the command after them,
    // comments and labels steps of their own, a goto after if a step of its own).
    struct Case {
        const char* name;
        const char* loop;   // N: the iteration count
        int64_t stepsPerIteration;
    };
    const Case cases[] = {
        {"for add next", "for %1=1 to N : add %2,%1 : next\n", 2},
        {"if goto", "*l\nadd %1,1\nif %1<N goto *l\n", 3},
        {"notif goto", "*l\nadd %1,1\nnotif %1>=N goto *l\n", 3},
        {"a handler", "*l\ninc %1\nif %1<N goto *l\n", 3},
        {"comments", "*l\n; note\n\n  add %1,1 ; more\nif %1<N goto *l\n", 5},
        {"a label inside", "for %1=1 to N\n*inner\nadd %2,1\nnext\n", 4},
        {"a failing if", "*l\nadd %1,1\nif %1>=N goto *e\ngoto *l\n*e\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = [&c](int n) {
            std::string loop = c.loop;
            loop.replace(loop.find('N'), 1, std::to_string(n));
            return Game(loop + "end\n");
        };
        EXPECT_EQ(StepsOf(script(200)) - StepsOf(script(100)), 100 * c.stepsPerIteration);
    }
}

TEST(DecodedSteps, StopAtTheBudgetWithTheSavePointAtTheCommand) {
    // The save point of a step is where its command starts, after the blanks before it;
    // the goto after an if is a step with a save point of its own.
    struct Stop {
        int64_t stepsBeforeTheEnd;
        const char* lastCommand;
        int32_t adds;
    };
    struct Case {
        const char* body;
        std::vector<Stop> stops;
    };
    const Case cases[] = {
        {"for %1=1 to 10\n   add %2,1\n   next\n   end\n",
         {{1, "next", 10}, {2, "add", 10}, {3, "next", 9}, {4, "add", 9}}},
        {"*l\n   add %2,1\n   if %2<10   goto *l\n   end\n",
         {{1, "if", 10}, {2, "add", 10}, {3, "goto", 9}, {4, "if", 9}, {5, "add", 9}}},
    };
    for (const Case& c : cases) {
        std::string script = Game(c.body);
        int64_t steps = StepsOf(script);
        for (const Stop& stop : c.stops) {
            SCOPED_TRACE(std::string(c.body) + " stopped " + std::to_string(stop.stepsBeforeTheEnd) + " before the end");
            GameRun run = RunGame(script, {}, steps - stop.stepsBeforeTheEnd);
            EXPECT_EQ(run.status, 3);
            EXPECT_EQ(vars.num[2], stop.adds);
            EXPECT_EQ(savePoint.position, int32_t(script.find(stop.lastCommand)));
        }
    }
}

TEST(DecodedSteps, DecodedNextStillNeedsItsLoop) {
    // The loop ends at its next; the goto comes back to the same next, decoded by now.
    GameRun run = RunGame(Game("for %1=1 to 3\n*again\nnext\ngoto *again\n"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.Title(), "スタックエラー");
    EXPECT_EQ(run.Message(), "next文とfor文が正しく対応していません。");
    ASSERT_FALSE(run.boxes.empty());
    EXPECT_NE(run.boxes[0].text.find("line:6\n\n|for %1=1 to 3\n|*again\n>next"), std::string::npos)
        << run.boxes[0].text;
    EXPECT_EQ(vars.num[1], 4);
}

TEST(DecodedSteps, EveryStepDutyTakesTheFullPath) {
    if (FullPathFromEnvironment()) GTEST_SKIP() << kDrivesTheDecodedSteps;
    // With any of these due, the fast steps run nothing and leave the step to the main loop.
    struct Case {
        const char* name;
        void (*set)(bool on);
    };
    const Case cases[] = {
        {"a trap", [](bool on) { trapState.armed = on; }},
        {"read flags", [](bool on) { mainLoop.readFlags.assign(on ? 8 : 0, 0); }},
        {"the debug window", [](bool on) { debugState.windowOpen = on; }},
        {"a reset", [](bool on) { engine.resetPending = on; }},
        {"a reset at the next command", [](bool on) { engine.resetAtNextCommand = on; }},
        {"a quit", [](bool on) { engine.quitRequested = on; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetScript("*l\nadd %1,1\nif %1<5 goto *l\n");
        ScanLabels();
        engine.scriptPos = 3;
        RunCommand();
        ++engine.scriptPos;   // the line feed
        RunCommand();
        RunCommand();   // the goto
        ASSERT_EQ(engine.scriptPos, 3) << "back at *l";
        c.set(true);
        EXPECT_FALSE(RunDecodedSteps(false));
        EXPECT_EQ(vars.num[1], 1);
        EXPECT_EQ(engine.scriptPos, 3);
        c.set(false);
        EXPECT_FALSE(RunDecodedSteps(false)) << "the loop runs out at the end of the script";
        EXPECT_EQ(vars.num[1], 5);
        EXPECT_EQ(engine.scriptPos, engine.scriptLength);
    }
}

TEST(DecodedSteps, TheSwitchLeavesThemOut) {
    // With the switch on, the main loop decodes nothing, so nothing decoded can run.
    struct Case {
        bool fullPathOnly;
        const char* loop;   // bytes of its own, which no other case decodes
    };
    const Case cases[] = {
        {true, "*fullpath\nadd %71,1\nif %71<5 goto *fullpath\n"},
        {false, "*decoded\nadd %72,1\nif %72<5 goto *decoded\n"},
    };
    const bool before = mainLoop.fullPathOnly;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop);
        SetScript(c.loop);
        ScanLabels();
        mainLoop.fullPathOnly = c.fullPathOnly;
        Report r = CatchReport([] { RunMainLoop(false); });
        EXPECT_EQ(r.message, "ファイルの終端に達しました。");
        std::string loop = c.loop;
        EXPECT_EQ(vars.num[c.fullPathOnly ? 71 : 72], 5);
        for (const char* command : {"add", "if"}) {
            engine.scriptPos = int32_t(loop.find(command));
            EXPECT_EQ(DispatchDecoded(false), !c.fullPathOnly) << command;
        }
    }
    mainLoop.fullPathOnly = before;
}

}  // namespace
