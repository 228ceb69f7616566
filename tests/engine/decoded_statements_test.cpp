// The decoded statements (decode_cache.h) must behave exactly as reading the text again:
// they are used only while the script holds the same bytes, in the same phase, with
// the same user commands, and never while the debug window traces.
#include <gtest/gtest.h>

#include "engine/decode_cache.h"
#include "engine/error.h"
#include "engine/script_support.h"

namespace {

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

}  // namespace
