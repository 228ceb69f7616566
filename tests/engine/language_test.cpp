// Variables, arrays, aliases and intlimit, the arithmetic and string commands and
// gloval.sav, run as games in-process.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/script_support.h"
#include "engine/variables.h"

namespace {

// Status 0 means that the script reached its `end`. The title and message are printed on failure
// because they name the script error that stopped it.
void ExpectEnds(const GameRun& run, const std::string& script) {
    EXPECT_EQ(run.status, 0) << script << "\n" << run.Title() << ": " << run.Message();
}

TEST(Variables, MovFamilyArraysAndAliases) {
    // The second argument of Game is the define block. The declarations have to go there: numalias
    // in the body is reported as an invalid command.
    std::string script = Game(
        "mov %1, 2 + 3\n"
        "mov $1, \"a\" + \"b\"\n"
        "mov3 %10, 1, %10 + 1, %11 + 1\n"
        "mov10 %20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n"
        "mov %%1, 50\n"           // variable 5
        "mov ?1[1][2], 42\n"
        "mov %2, ?1[1][2] + ?1[0][0]\n"
        "movl ?2[1], 7, 8, 9\n"
        "mov %3, ?2[1][0] * 100 + ?2[1][1] * 10 + ?2[1][2]\n"
        "mov ?3, 6 : mov %4, ?3\n"
        "mov %6, big + 1 : mov $6, name\n"
        "mov %7, 0 : mov %8, 0\n"
        "mov %7, 50 : mov %8, -3\n"
        "len %9, \"abcdefghij\" + \"abcdefghij\" + \"abcdefghij\" + \"abcdefghij\" + \"abcdefghij\"\n"
        "mov %12, 99 : len %7, \"abcdefghijklmnopqrstuvwxyz\" : mov %13, %7\n"
        "end\n",
        "dim ?1[2][3]\ndim ?2[1][2]\ndim ?3\nnumalias BIG, 1000\nstralias name, \"Taro\"\n"
        "intlimit 7, 0, 10\nintlimit 8, 0, 10\nintlimit 12, 5, -1\n");
    GameRun run = RunGame(script);
    ExpectEnds(run, script);
    EXPECT_EQ(vars.num[1], 5);
    EXPECT_EQ(vars.str[1], "ab");
    EXPECT_EQ(vars.num[10], 1);
    // mov3 stores each value before it evaluates the next, so `%10 + 1` already sees the new 1.
    // Were all of them evaluated first, this would be 1.
    EXPECT_EQ(vars.num[11], 2);
    EXPECT_EQ(vars.num[12], 99) << "a maximum of -1 disables the clamp";
    EXPECT_EQ(vars.num[20], 1);
    EXPECT_EQ(vars.num[29], 10);
    // `%%1` is the variable whose number is in %1, which holds 5 at that point.
    EXPECT_EQ(vars.num[5], 50);
    // 42 plus an element that was never set, which counts as 0.
    EXPECT_EQ(vars.num[2], 42);
    // movl fills the last dimension from subscript 0, so the digits are 7*100 + 8*10 + 9.
    EXPECT_EQ(vars.num[3], 789);
    EXPECT_EQ(vars.num[4], 6) << "an array without dimensions has one element";
    // Declared as `BIG` and used as `big`: alias names ignore case.
    EXPECT_EQ(vars.num[6], 1001);
    EXPECT_EQ(vars.str[6], "Taro");
    EXPECT_EQ(vars.num[8], 0) << "clamped to the minimum";
    // Five pieces of ten characters, joined before they are measured.
    EXPECT_EQ(vars.num[9], 50);
    EXPECT_EQ(vars.num[13], 26) << "len stores 26 unclamped; the next mov copies it, then clamps %7";
    EXPECT_EQ(vars.num[7], 10);
    ASSERT_EQ(vars.arrays.size(), 3u);
    // dim gives the highest subscript, not the count: `[2][3]` makes (2+1) * (3+1) elements.
    EXPECT_EQ(vars.arrays[0].elements.size(), 12u);
    EXPECT_EQ(vars.arrays[0].elements[6], 42) << "subscripts 1, 2 address element 1 * 4 + 2";
}

// An array needs as many subscripts as it has dimensions, while movl takes one fewer, since it
// fills the last one. `mov3 %4094` fails only at its third target, 4096, the first number out of
// range. The second alias `A` is reported as `a`.
TEST(Variables, Errors) {
    struct Case {
        std::string script;
        const char* title;
        const char* message;
    } cases[] = {
        {Game("mov 1, 2\n"), "構文エラー", "movの第一引数は数字／文字変数／配列です。"},
        {Game("mov3 $1, 1, 2, 3\n"), "構文エラー", "mov3の第一引数は数字変数です。"},
        {Game("mov10 1\n"), "構文エラー", "mov10の第一引数は数字変数です。"},
        {Game("mov %4096, 1\n"), "実行時エラー", "変数番号が範囲外です。:4096"},
        {Game("mov $-1, \"\"\n"), "実行時エラー", "文字列変数番号が範囲外です。:-1"},
        {Game("mov3 %4094, 1, 2, 3\n"), "実行時エラー", "変数番号が範囲外です。:4096"},
        {Game("mov %1, ?5[0]\n"), "エラー", "配列の添字指定が間違っています。"},
        {Game("mov %1, ?1[0]\n", "dim ?1[2][3]\n"), "エラー", "配列の添字指定が間違っています。"},
        {Game("mov %1, ?1[0][4]\n", "dim ?1[2][3]\n"), "エラー",
         "配列の添字が宣言された範囲を超えています（第2次元 最大値3 指定値4）"},
        {Game("mov %1, ?1[-1][0]\n", "dim ?1[2][3]\n"), "エラー", "配列の添字指定が間違っています。"},
        {Game("mov %1, ?1[-5][0]\n", "dim ?1[2][3]\n"), "エラー", "配列の添字指定が間違っています。"},
        {Game("mov %1, ?1[0 \n", "dim ?1[2][3]\n"), "エラー", "配列変数指定が間違っています。"},
        {Game("", "dim %1[2]\n"), "エラー", "Dim文の第一引数は~数字です。"},
        {Game("", "dim ?1[2]\ndim ?1[3]\n"), "エラー", "配列変数の二重宣言です。"},
        {Game("", "dim ?1[99999999]\n"), "エラー", "配列変数が大きすぎます。"},
        {Game("movl %1, 1\n"), "エラー", "movlの第一引数は?数字です。"},
        {Game("movl ?1[0], 1, 2\n", "dim ?1[1][2]\n"), "構文エラー", "コンマが必要なところにコンマが有りません。"},
        {Game("movl ?1[0][0], 1\n", "dim ?1[1][2]\n"), "エラー", "配列の添字指定が間違っています。"},
        {Game("", "numalias a, 1\nnumalias A, 2\n"), "エラー", "数字エイリアスaが二重定義されています。"},
        {Game("", "stralias s, \"x\"\nstralias s, \"y\"\n"), "エラー", "文字列エイリアスsが二重定義されています。"},
        {Game("numalias x, 1\n"), "構文エラー", "不正な命令\"numalias\"です。"},
    };
    // Several rows declare `?1`, so each run has to start without the arrays of the one before.
    // The double declaration is reported only for the script that makes both itself.
    for (const Case& c : cases) {
        GameRun run = RunGame(c.script);
        // 1 is the status of a run stopped by a script error, unlike 0 for a normal end.
        EXPECT_EQ(run.status, 1) << c.script;
        EXPECT_EQ(run.Title(), c.title) << c.script;
        EXPECT_EQ(run.Message(), c.message) << c.script;
    }
}

TEST(Arithmetic, Commands) {
    // The `next` of the rnd loop is on a line of its own because a false `if` skips the rest of
    // its line; on the same line it would be skipped too and the loop would not repeat.
    std::string script = Game(
        "mov %1, 5 : add %1, 3\n"
        "mov %2, 5 : sub %2, 8\n"
        "mov %3, 6 : mul %3, -7\n"
        "mov %4, -7 : div %4, 2\n"
        "mov %5, -7 : mod %5, 3\n"
        "inc %6 : inc %6 : dec %7\n"
        "rnd %8, 1 : rnd2 %9, 5, 5\n"
        "sin %10, 90 : cos %11, 60 : tan %12, 45 : sin %13, 30 : sin %14, -30 : cos %15, 90\n"
        "mov %16, 2147483647 : add %16, 1\n"
        "mov %17, -2147483648 : div %17, -1\n"
        "mov $1, \"ab\" : add $1, \"cd\" + $1\n"
        "mov %18, 0 : for %19 = 1 to 200 : rnd %20, 10 : if %20 < 0 mov %18, 1\nnext\n"
        "if %20 > 9 mov %18, 1\n"
        "rnd2 %21, 10, 12\n"
        "mov %22, 0 : inc %22\n"
        "end\n",
        "intlimit 22, 0, 0\n");
    GameRun run = RunGame(script);
    ExpectEnds(run, script);
    EXPECT_EQ(vars.num[1], 8);
    EXPECT_EQ(vars.num[2], -3);
    EXPECT_EQ(vars.num[3], -42);
    // Truncated toward zero, not rounded down to -4; the remainder of -7 by 3 is therefore -1.
    EXPECT_EQ(vars.num[4], -3);
    EXPECT_EQ(vars.num[5], -1);
    EXPECT_EQ(vars.num[6], 2);
    EXPECT_EQ(vars.num[7], -1);
    // rnd draws from 0 up to one below its argument, so a range of 1 leaves only 0.
    EXPECT_EQ(vars.num[8], 0);
    EXPECT_EQ(vars.num[9], 5);
    // Angles are in degrees and results are scaled by 1000.
    EXPECT_EQ(vars.num[10], 1000);
    // Must be exactly 500, although the floating-point sine of 30 degrees can fall just below 0.5
    // and would give 499 if cut off.
    EXPECT_EQ(vars.num[11], 500);
    EXPECT_EQ(vars.num[12], 1000);
    EXPECT_EQ(vars.num[13], 500);
    EXPECT_EQ(vars.num[14], -500);
    EXPECT_EQ(vars.num[15], 0);
    EXPECT_EQ(vars.num[16], INT32_MIN);
    // The true quotient, 2147483648, does not fit in an int32, so the result wraps back to the
    // minimum instead of trapping.
    EXPECT_EQ(vars.num[17], INT32_MIN);
    // The right side is evaluated with the old `ab`, giving `cdab`, and is then appended to `ab`.
    EXPECT_EQ(vars.str[1], "abcdab");
    // %18 is a flag: it turns 1 if a draw in the loop is negative or if the last one is above 9.
    EXPECT_EQ(vars.num[18], 0);
    // rnd2 includes both of its bounds, which is why `rnd2 %9, 5, 5` above can only give 5.
    EXPECT_GE(vars.num[21], 10);
    EXPECT_LE(vars.num[21], 12);
    // The limits are 0 and 0, so the 1 that inc would store is cut back.
    EXPECT_EQ(vars.num[22], 0) << "inc clamps";
}

// div by zero has a full-width ０ in its message, where the `/` operator in an expression has a
// plain 0, so the two texts are not interchangeable. For rnd2, 5 to 4 is an empty range, but equal
// bounds are accepted.
TEST(Arithmetic, Errors) {
    struct Case {
        const char* body;
        const char* title;
        const char* message;
    } cases[] = {
        {"add 1, 2\n", "構文エラー", "addの第一引数は数字／文字変数です。"},
        {"sub $1, 2\n", "構文エラー", "subの第一引数は数字変数です。"},
        {"mul 1, 2\n", "構文エラー", "mulの第一引数は数字変数です。"},
        {"div 1, 2\n", "構文エラー", "divの第一引数は数字変数です。"},
        {"mod 1, 2\n", "構文エラー", "modの第一引数は数字変数です。"},
        {"inc 1\n", "構文エラー", "incの引数は数字変数です。"},
        {"dec 1\n", "構文エラー", "decの引数は数字変数です。"},
        {"rnd 1, 2\n", "構文エラー", "rndの第一引数は数字変数です。"},
        {"rnd2 1, 2, 3\n", "構文エラー", "rnd2の第一引数は数字変数です。"},
        {"sin 1, 2\n", "構文エラー", "sinの第一引数は数字変数です。"},
        {"cos 1, 2\n", "構文エラー", "cosの第一引数は数字変数です。"},
        {"tan 1, 2\n", "構文エラー", "tanの第一引数は数字変数です。"},
        {"div %1, 0\n", "０除算エラー", "０で除算しました。"},
        {"mod %1, 0\n", "０除算エラー", "０で剰余演算しました。"},
        {"rnd %1, 0\n", "エラー", "rndの範囲が0です。"},
        {"rnd2 %1, 5, 4\n", "エラー", "rnd2の範囲が空です。"},
        {"add %1 2\n", "構文エラー", "コンマが必要なところにコンマが有りません。"},
    };
    for (const Case& c : cases) {
        GameRun run = RunGame(Game(c.body));
        EXPECT_EQ(run.status, 1) << c.body;
        EXPECT_EQ(run.Title(), c.title) << c.body;
        EXPECT_EQ(run.Message(), c.message) << c.body;
    }
}

TEST(Strings, Commands) {
    std::string script = Game(
        "len %1, \"あいう\"\n"
        "mid $1, \"abcdef\", 2, 3 : mid $2, \"abcdef\", 6, 3 : mid $3, \"abcdef\", 7, 1\n"
        "mid $4, \"abcdef\", -2, 2 : mid $5, \"abcdef\", 1, 0 : mid $6, \"abcdef\", 4, 10\n"
        "cmp %2, \"abc\", \"abc\" : cmp %3, \"abc\", \"abd\" : cmp %4, \"b\", \"abc\" : cmp %5, \"ab\", \"abc\"\n"
        "itoa $7, -12 : itoa2 $8, -12 : itoa2 $9, 305\n"
        "atoi %6, \"  -42abc\" : atoi %7, \"x1\" : atoi %8, \"+7\"\n"
        "split \"a,b,,c\", \",\", $10, $11, $12, $13, $14\n"
        "split \"12/あ/3\", \"/\", %15, $15, %16\n"
        "end\n");
    GameRun run = RunGame(script);
    ExpectEnds(run, script);
    // len counts bytes: three characters of two bytes each in CP932.
    EXPECT_EQ(vars.num[1], 6);
    // The start counts from 0, so 2 is the `c`. A start at or past the end, 6 or 7 here, gives an
    // empty text, and a length that is too long stops at the end.
    EXPECT_EQ(vars.str[1], "cde");
    EXPECT_EQ(vars.str[2], "");
    EXPECT_EQ(vars.str[3], "");
    EXPECT_EQ(vars.str[4], "ab") << "a negative start counts as 0";
    EXPECT_EQ(vars.str[5], "");
    EXPECT_EQ(vars.str[6], "ef");
    // cmp gives 0, -1 or 1 by order; a text that is the beginning of the other, as `ab` is of
    // `abc`, comes first.
    EXPECT_EQ(vars.num[2], 0);
    EXPECT_EQ(vars.num[3], -1);
    EXPECT_EQ(vars.num[4], 1);
    EXPECT_EQ(vars.num[5], -1);
    EXPECT_EQ(vars.str[7], "-12");
    // itoa2 writes full-width digits and a full-width minus, so the result is converted from CP932
    // before it is compared.
    EXPECT_EQ(FromCp932(vars.str[8]), "－１２");
    EXPECT_EQ(FromCp932(vars.str[9]), "３０５");
    // Leading blanks are skipped and reading stops at the first character that is no digit. Text
    // without a number at its start, like `x1`, gives 0 and no error.
    EXPECT_EQ(vars.num[6], -42);
    EXPECT_EQ(vars.num[7], 0);
    EXPECT_EQ(vars.num[8], 7);
    EXPECT_EQ(vars.str[10], "a");
    EXPECT_EQ(vars.str[11], "b");
    // The empty field between the two commas is kept, so `c` goes to the fourth target. The fifth
    // has no field left and is emptied.
    EXPECT_EQ(vars.str[12], "");
    EXPECT_EQ(vars.str[13], "c");
    EXPECT_EQ(vars.str[14], "");
    // The kind of each target decides how its field is stored: as a number for `%`, as text for
    // `$`.
    EXPECT_EQ(vars.num[15], 12);
    EXPECT_EQ(FromCp932(vars.str[15]), "あ");
    EXPECT_EQ(vars.num[16], 3);
}

TEST(Strings, SplitKeepsDoubleByteCharactersWhole) {
    // ソ is 0x83 0x5C in CP932: its second byte is `\`, which is not a delimiter there.
    std::string script = Game("split \"aソ\\b\", \"\\\", $1, $2\nend\n");
    GameRun run = RunGame(script);
    ExpectEnds(run, script);
    // Splitting byte by byte would cut at the second byte of ソ, leaving half a character in $1 and
    // an empty $2.
    EXPECT_EQ(FromCp932(vars.str[1]), "aソ");
    EXPECT_EQ(vars.str[2], "b");
}

// itoa2 reports its wrong target under the name itoa, so that row is no slip. The split rows cover
// a delimiter of two characters and an array as the target.
TEST(Strings, Errors) {
    struct Case {
        const char* body;
        const char* title;
        const char* message;
    } cases[] = {
        {"len $1, \"a\"\n", "構文エラー", "lenの第一引数は数字変数です。"},
        {"mid %1, \"a\", 0, 1\n", "構文エラー", "midの第一引数は文字変数です。"},
        {"cmp $1, \"a\", \"b\"\n", "構文エラー", "cmpの第一引数は数字変数です。"},
        {"itoa %1, 1\n", "構文エラー", "itoaの第一引数は文字変数です。"},
        {"itoa2 %1, 1\n", "構文エラー", "itoaの第一引数は文字変数です。"},
        {"atoi $1, \"1\"\n", "構文エラー", "atoiの第一引数は数字変数です。"},
        {"split \"a,b\", \",,\", $1\n", "エラー", "splitの分割文字は一文字です"},
        {"split \"a,b\", \",\", ?1[0]\n", "エラー",
         "splitに指定できるのは数字変数か文字変数です（配列は現在のところ不可）"},
        {"gettag 1\n", "エラー", "gettag指定が間違っています。"},
    };
    for (const Case& c : cases) {
        GameRun run = RunGame(Game(c.body));
        EXPECT_EQ(run.status, 1) << c.body;
        EXPECT_EQ(run.Title(), c.title) << c.body;
        EXPECT_EQ(run.Message(), c.message) << c.body;
    }
}

TEST(Strings, Gettag) {
    // The tag position is the top of the call stack, as the main loop leaves it for the
    // text-line subroutine: a `[` followed by the fields.
    SetScript("[名前/12/ x ]]]rest\ngettag $1, %1, $2, %2\n");
    // Position 0 is the opening bracket of the tag.
    control.callStack[0] = 0;
    control.callDepth = 1;
    // Searched for rather than counted, because the tag holds double-byte characters and positions
    // are in bytes.
    engine.scriptPos = int32_t(std::string(engine.scriptText.data()).find("gettag"));
    std::string token;
    ReadToken(&token);
    Dispatch(token, false);
    EXPECT_EQ(FromCp932(vars.str[1]), "名前");
    EXPECT_EQ(vars.num[1], 12);
    // The blank before the field is dropped, the one after it is kept.
    EXPECT_EQ(vars.str[2], "x ");
    // The tag has three fields, so the fourth target gets 0.
    EXPECT_EQ(vars.num[2], 0);
    engine.scriptPos = control.callStack[0];
    EXPECT_EQ(Rest().substr(0, 4), "rest") << "return resumes after every closing bracket";

    // Fields left unread: the stored position is the first of them.
    SetScript("[a/b/c]\ngettag $1\n");
    control.callStack[0] = 0;
    control.callDepth = 1;
    // `[a/b/c]` and its line feed take 8 bytes, so this is where gettag starts.
    engine.scriptPos = 8;
    ReadToken(&token);
    Dispatch(token, false);
    EXPECT_EQ(vars.str[1], "a");
    engine.scriptPos = control.callStack[0];
    EXPECT_EQ(Rest().substr(0, 4), "b/c]");

    // No tag: every target gets the empty text or 0.
    SetScript("xyz\ngettag $1, %1\n");
    // Old values, so that the test can tell a cleared target from one that was left alone.
    vars.str[1] = "old";
    vars.num[1] = 5;
    control.callStack[0] = 0;
    control.callDepth = 1;
    engine.scriptPos = 4;
    ReadToken(&token);
    Dispatch(token, false);
    EXPECT_EQ(vars.str[1], "");
    EXPECT_EQ(vars.num[1], 0);
    // Without a tag the return position must not move, or part of the line would be lost.
    EXPECT_EQ(control.callStack[0], 0);
}

TEST(Strings, GettagInTheTextLineSubroutine) {
    // The main loop hands the name tag to the pretextgosub routine; gettag reads it and
    // moves the return past the closing brackets, so the line then shows its text.
    std::string script =
        "*define\npretextgosub *tag\ngame\n*start\n[名前/5]こんにちは\nend\n"
        "*tag\ngettag $1, %1\nadd %2, 1\nreturn\n";
    GameRun run = RunGame(script);
    EXPECT_EQ(run.status, 0) << run.Title() << ": " << run.Message();
    EXPECT_EQ(FromCp932(vars.str[1]), "名前");
    EXPECT_EQ(vars.num[1], 5);
    EXPECT_EQ(vars.num[2], 1) << "the routine ran once for the line";
}

// Calls RunEngine itself so that several runs share one game directory; each run can then load
// what the run before it saved.
TEST(GlobalVariables, SavedWithGlobalonAndLoadedAtStart) {
    InGameDir dir;
    dir.game.WriteScript("0.txt", Game("add %300, 1 : add $300, \"x\" : mov %1, 7\nend\n", "globalon\n"));
    HostOptions options;
    options.headless = true;
    host = OpenHeadlessHost(options);
    // gtest allows one capture of stderr at a time, so each must be fetched before the next one
    // starts.
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunEngine(options), 0);
    // The first run saves 1 and `x`; the second loads them and adds again, which gives 2 and `xx`.
    EXPECT_EQ(RunEngine(options), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(vars.num[300], 2);
    EXPECT_EQ(vars.str[300], "xx");
    std::string bytes = dir.game.Read("gloval.sav");
    // 200 to 4095: an int32 and a NUL-terminated string each; %300 holds 2 and "xx".
    EXPECT_EQ(bytes.size(), size_t((4096 - 200) * 5 + 2));
    // Each entry before %300 is 0 with an empty text, 4 + 1 bytes, so the entry starts at 100 * 5
    // = 500.
    size_t at = (300 - 200) * 5;
    EXPECT_EQ(bytes.substr(at, 7), std::string("\x02\0\0\0xx\0", 7));

    // Without globalon the file is left as it is.
    dir.game.WriteScript("0.txt", Game("add %300, 1\nend\n"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunEngine(options), 0);
    testing::internal::GetCapturedStderr();
    // The saved 2 is loaded even without globalon, which only decides whether the file is written.
    EXPECT_EQ(vars.num[300], 3);
    EXPECT_EQ(dir.game.Read("gloval.sav"), bytes);

    // A ;value header moves the border: the file then starts at that variable.
    dir.game.WriteBytes("gloval.sav", std::string("\x05\0\0\0ab\0", 7));
    // The border is now 10, so the single entry in the file belongs to %10 and $10. The file ends
    // after it, and that must not be an error.
    dir.game.WriteScript("0.txt", ";value10\n" + Game("mov %2, %10 : mov $2, $10 : mov %11, 9\nend\n", "globalon\n"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunEngine(options), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(vars.num[2], 5);
    EXPECT_EQ(vars.str[2], "ab");
    // The 2 extra bytes are the `ab` of $10. The 9 in %11 adds nothing, as a number takes four
    // bytes whatever its value.
    EXPECT_EQ(dir.game.Read("gloval.sav").size(), size_t((4096 - 10) * 5 + 2));
}

}  // namespace
