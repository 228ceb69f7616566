// Scenario tests of control flow run in-process through the real start-up and main loop:
// jumps, subroutines, loops, user commands with getparam, the stack errors, and the
// game-start reset. Each game ends with `end`; the variables then hold the results.
#include <gtest/gtest.h>

#include "engine/labels.h"
#include "engine/script_support.h"
#include "engine/variables.h"

namespace {

// Checks for a normal end. On a failure it prints the script with the title and text of the error
// box, which tell where the game stopped.
void ExpectEnds(const GameRun& run, const std::string& script) {
    EXPECT_EQ(run.status, 0) << script << "\n" << run.Title() << ": " << run.Message();
}

TEST(ControlFlow, JumpsAndSubroutines) {
    // goto *A finds *a, as case does not matter, and passes over the mov of 99. The first gosub
    // makes %3 10, and the rest of its line then sets %2 to 11; the second makes %3 20. tablegoto
    // counts from 0, so 2 picks *t2.
    std::string script = Game(
        "goto *A\n"
        "mov %1, 99\n"
        "*a ; a comment after the label\n"
        "gosub *sub : mov %2, %3 + 1\n"
        "GOSUB \"*Sub\"\n"
        "tablegoto 2, *t0, *t1, *t2\n"
        "*t0\nmov %4, 0 : goto *after\n"
        "*t1\nmov %4, 1 : goto *after\n"
        "*t2\nmov %4, 2\n"
        "*after\n"
        "gosub *back\n"
        "mov %6, 1\n"
        "*returned\n"
        "end\n"
        "*sub\nadd %3, 10 : return\n"
        "*back\nreturn *returned\n");
    GameRun run = RunGame(script);
    ExpectEnds(run, script);
    EXPECT_EQ(vars.num[1], 0);
    EXPECT_EQ(vars.num[2], 11);
    EXPECT_EQ(vars.num[3], 20);
    EXPECT_EQ(vars.num[4], 2);
    EXPECT_EQ(vars.num[6], 0) << "return *label drops the frame and jumps";
    EXPECT_EQ(control.callDepth, 0);
}

TEST(ControlFlow, ForNextBreak) {
    // want1 is the loop variable %1 after the loop, and want2 is %2, which the body adds to.
    struct Case {
        const char* body;
        int want1, want2;
    } cases[] = {
        {"for %1=1 to 3 : add %2, %1 : next", 4, 6},
        {"for %1=5 to 1 : add %2, 1 : next", 5, 0},
        {"for %1=3 to 1 step -1 : add %2, 1 : next", 0, 3},
        {"for %1=0 to 10 step 0 : add %2, 1 : if %2=4 break\nnext", 0, 4},
        {"for %1=1 to 10 : add %2, 1 : if %2=3 break\nnext", 3, 3},
        {"for %1=1 to 10 : add %2, 1 : if %2=2 break *out\nnext\n*out", 2, 2},
        {"for %1=1 to 2 : for %3=1 to 3 : add %2, 1 : next : next", 3, 6},
    };
    // A loop that runs out leaves %1 one step past the limit: 1 to 3 ends at 4 with %2 = 1 + 2 + 3
    // = 6, and 3 to 1 with step -1 ends at 0. A loop that never starts keeps its first value, 5,
    // and a break keeps the value of that moment. Step 0 would go on for ever without its break.
    for (const Case& c : cases) {
        std::string script = Game(std::string(c.body) + "\nend\n");
        GameRun run = RunGame(script);
        ExpectEnds(run, script);
        EXPECT_EQ(vars.num[1], c.want1) << c.body;
        EXPECT_EQ(vars.num[2], c.want2) << c.body;
    }
}

TEST(ControlFlow, JumpfJumpbSkip) {
    // jumpf passes over the mov of %1 and lands on the ~ before the mov of %2. The jumpb is taken
    // while %3 is 1 and 2, so the value ends at 3. skip 0 has no effect on the rest of its own
    // line.
    std::string script = Game(
        "jumpf\nmov %1, 1\n~mov %2, 1\n"
        "mov %3, %3 + 1 : if %3 < 3 jumpb\n"
        "skip 2\nmov %4, 1\nmov %4, 2\nmov %5, 1\n"
        "skip 0 : mov %6, 1\n"
        "end\n");
    // %3: the jumpb finds the `~` of the line above, so the increment runs again.
    GameRun run = RunGame(script);
    ExpectEnds(run, script);
    EXPECT_EQ(vars.num[1], 0);
    EXPECT_EQ(vars.num[2], 1);
    EXPECT_EQ(vars.num[3], 3);
    EXPECT_EQ(vars.num[4], 2) << "skip 2 continues at the start of the second line after it";
    EXPECT_EQ(vars.num[5], 1);
    EXPECT_EQ(vars.num[6], 1);

    script = Game("mov %1, %1 + 1\nif %1 < 3 skip -1\nend\n");
    run = RunGame(script);
    ExpectEnds(run, script);
    EXPECT_EQ(vars.num[1], 3) << "skip -1 goes back to the start of the previous line";
}

TEST(ControlFlow, UserCommandsAndGetparam) {
    // defsub TWO answers to "two", so these names ignore case. The i and s prefixes take the
    // number of the variable passed: %5 gives 5 and $6 gives 6. The label arrives as a string.
    // _setxy stands last because it stops the game.
    std::string script = Game(
        "setxy 3, \"ab\" + \"c\", %5, $6, *lab : mov %20, 1\n"
        "two 7, 8\n"
        "_setxy\n"
        "end\n"
        "*setxy\ngetparam %10, $11, i%12, s%13, $14\nreturn\n"
        "*two\ngetparam %15, %16\nreturn\n",
        "defsub setxy\ndefsub TWO\n");
    // ExpectEnds is not used, as this run is meant to stop with an error. The variables set before
    // that can still be read.
    GameRun run = RunGame(script);
    EXPECT_EQ(run.Title(), "構文エラー");
    EXPECT_EQ(run.Message(), "不正な命令\"setxy\"です。") << "_setxy forces the built-in, which does not exist";
    EXPECT_EQ(vars.num[10], 3);
    EXPECT_EQ(vars.str[11], "abc");
    EXPECT_EQ(vars.num[12], 5) << "i% stores the variable number, not its value";
    EXPECT_EQ(vars.num[13], 6);
    EXPECT_EQ(vars.str[14], "*lab");
    EXPECT_EQ(vars.num[20], 1) << "return continues after the consumed arguments";
    EXPECT_EQ(vars.num[15], 7);
    EXPECT_EQ(vars.num[16], 8);
}

TEST(ControlFlow, ReturnContinuesAtAnUnreadArgument) {
    // getparam takes two of three arguments: the frame then points at the third.
    SetScript("three 1, 2, 3\n*three\ngetparam %1, %2\nreturn\n");
    // This test drives the interpreter by hand, without the start-up, so the labels and the list
    // of user commands have to be set up here before the first Dispatch.
    ScanLabels();
    defsubNames = {"three"};
    std::string token;
    ReadToken(&token);
    Dispatch(token, false);
    ReadToken(&token);
    // The next token is the first one after *three, which shows that the user command jumped
    // there.
    EXPECT_EQ(token, "getparam");
    Dispatch(token, false);
    EXPECT_EQ(vars.num[1], 1);
    EXPECT_EQ(vars.num[2], 2);
    ASSERT_EQ(control.callDepth, 1);
    // Takes the saved position straight from the frame instead of running return. getparam moved
    // it past "1, 2", so the rest begins at the comma before 3.
    engine.scriptPos = control.callStack[0];
    EXPECT_EQ(Rest(), ", 3\n*three\ngetparam %1, %2\nreturn\n");
    // The list is global and would otherwise make "three" a user command in later tests.
    defsubNames.clear();
}

TEST(ControlFlow, Errors) {
    // A script that must stop with status 1 and exactly this title and text. The scripts that loop
    // on *r have no other way out than a full stack, so they also show that the stack is limited.
    struct Case {
        std::string script;
        const char* title;
        const char* message;
    } cases[] = {
        {Game("return\n"), "スタックエラー", "returnとgosub文が正しく対応していません。"},
        {Game("noreturn\n"), "スタックエラー", "noreturnとgosub文が正しく対応していません。"},
        {Game("next\n"), "スタックエラー", "next文とfor文が正しく対応していません。"},
        {Game("break\n"), "スタックエラー", "break文とfor文が正しく対応していません。"},
        {Game("gosub *s\nend\n*s\nnext\n"), "スタックエラー", "next文とfor文が正しく対応していません。"},
        {Game("for %1=1 to 2 : return\n"), "スタックエラー",
         "おそらくfor文中からreturnしています。for文中からreturnでループの外に出ないようにしてください。"},
        {Game("*r\ngosub *r\n"), "スタックエラー", "gosub文のせいでスタックが溢れました。"},
        {Game("*r\nfor %1=1 to 2\ngoto *r\n"), "スタックエラー", "for文のせいでスタックが溢れました。"},
        {Game("*r\nu\nend\n*u\ngoto *r\n", "defsub u\n"), "スタックエラー", "defsub文のせいでスタックが溢れました。"},
        // The zero-iteration search stops at the inner loop's next; the outer next then
        // has no loop frame.
        {Game("for %1=5 to 1\nfor %3=1 to 2\nnext\nnext\n"), "スタックエラー", "next文とfor文が正しく対応していません。"},
        {Game("for 1=1 to 2\n"), "構文エラー", "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。"},
        {Game("for %1 1 to 2\n"), "構文エラー", "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。"},
        {Game("for %1=1 til 2\n"), "構文エラー", "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。"},
        {Game("for %1=1 to 2 stop 1\n"), "構文エラー", "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。"},
        {Game("jumpf\n"), "エラー", "jumpf命令が~を見つけられませんでした。"},
        {Game("jumpb\n"), "エラー", "jumpb命令が~を見つけられませんでした。"},
        {Game("skip 500\n"), "構文エラー", "SKIPがスクリプトの範囲を飛び出しました。"},
        {"*define\nskip -2\n", "構文エラー", "SKIPがスクリプトの範囲を飛び出しました。"},
        {Game("goto *nowhere\n"), "ラベルエラー", "ラベル*nowhereは存在しません"},
        {Game("goto \"*NoWhere\"\n"), "ラベルエラー", "ラベル*NoWhereは存在しません"},
        {Game("goto 5\n"), "構文エラー", "ラベル名が来るべきところにラベル名が来ませんでした。"},
        {Game("", "defsub _x\n"), "エラー", "defsubサブルーチンの一文字目に_は使えません。"},
        {Game("u 1\nend\n*u\ngetparam x\n", "defsub u\n"), "エラー", "getparam指定が間違っています。"},
        {Game("u 1\nend\n*u\ngetparam i1\n", "defsub u\n"), "エラー", "getparam指定が間違っています。"},
        {Game("u 1\nend\n*u\ngetparam i%1\n", "defsub u\n"), "エラー", "数字変数があるべきところで数字変数がありません"},
        {Game("u 1\nend\n*u\ngetparam %1, %2\n", "defsub u\n"), "構文エラー", "コンマが必要なところにコンマが有りません。"},
        {"*define\n*A\n*a\n", "エラー", "ラベル*aの多重定義です。"},
    };
    for (Case& c : cases) {
        GameRun run = RunGame(c.script);
        EXPECT_EQ(run.status, 1) << c.script;
        EXPECT_EQ(run.Title(), c.title) << c.script;
        EXPECT_EQ(run.Message(), c.message) << c.script;
    }
}

TEST(ControlFlow, SkipBackToTheFirstLineOfTheScript) {
    // skip -2 on line 3 continues at line 1, the first line of the script.
    std::string script = "mov %300, %300 + 1\n*define\nif %300 < 3 skip -2\ngame\n*start\nend\n";
    GameRun run = RunGame(script);
    ExpectEnds(run, script);
    EXPECT_EQ(vars.num[300], 3);
}

TEST(ControlFlow, GameStartReset) {
    // reset clears the local variables and the call stack and jumps to *start; global
    // variables (from 200) are kept.
    std::string script = Game(
        "add %300, 1\n"
        "if %300 = 2 goto *second\n"
        "mov %1, 5 : mov $1, \"x\" : gosub *s\n"
        "*s\nreset\n"
        "*second\nmov %2, %1 : end\n");
    // On the first pass %300 becomes 1, %1 is set to 5 and the gosub leads to reset. On the
    // second, %300 is 2 and the jump to *second copies %1, by then 0, into %2.
    GameRun run = RunGame(script);
    ExpectEnds(run, script);
    EXPECT_EQ(vars.num[300], 2);
    EXPECT_EQ(vars.num[1], 0);
    EXPECT_EQ(vars.num[2], 0);
    EXPECT_EQ(vars.str[1], "");
    // The gosub never returned, so a depth of 0 shows that reset dropped its frame.
    EXPECT_EQ(control.callDepth, 0);
}

TEST(ControlFlow, DefineresetRunsTheDefineBlockAgain) {
    // The aliases are built again: the second run of the define block defines `one`
    // once more without a double definition.
    std::string script =
        "*define\nnumalias one, 1\ngame\n*start\nfileexist %1, \"flag\"\n"
        "if %1 = 0 filecreate \"flag\" : definereset\nmov %2, one : end\n";
    // The first pass finds no flag, creates it and runs definereset. The second gets %1 = 1, so
    // the whole rest of the if line is passed over, definereset included, and the alias gives %2 =
    // 1. The file is what carries the state from one pass to the next.
    GameRun run = RunGame(script);
    ExpectEnds(run, script);
    EXPECT_EQ(vars.num[1], 1);
    EXPECT_EQ(vars.num[2], 1);
}

}  // namespace
