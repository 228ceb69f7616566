// The expression evaluator and the conditions of if and notif.
#include <gtest/gtest.h>

#include "engine/read_logs.h"
#include "engine/readers.h"
#include "engine/script_support.h"

namespace {

// `rest` is the text left unread and shows where an expression ends: at a comparison, a comma, a
// colon, or a second operand as in `5 6`. Division truncates toward zero, so -7/2 is -3 and -7 mod
// 3 is -1. Results wrap at 32 bits: 65536*65536 gives 0.
TEST(Expression, Values) {
    struct Case {
        const char* script;
        int32_t want;
        const char* rest;
    } cases[] = {
        {"2+3*4", 14, ""},
        {"(2+3)*4", 20, ""},
        {"8/2*2", 8, ""},
        {"2-3-4", -5, ""},
        {"7 mod 3", 1, ""},
        {"-7 mod 3", -1, ""},
        {"-7/2", -3, ""},
        {"7 MOD 3", 1, ""},
        {"5mod 3", 2, ""},
        {"5 mod(3)", 5, "mod(3)"},
        {"-2*3", -6, ""},
        {"3*-5", -15, ""},
        {"10/-2", -5, ""},
        {"2- -3", 5, ""},
        {"--3", 3, ""},
        {"-(2+3)*4", -20, ""},
        {"((1))", 1, ""},
        {"1+2*3-4/2", 5, ""},
        {"2*3*4", 24, ""},
        {"100-2*3*4+1", 77, ""},
        {"12 , 3", 12, ", 3"},
        {"5 6", 5, "6"},
        {"%1*2:", 20, ":"},
        {"%1<3", 10, "<3"},
        {"ten*ten", 100, ""},
        {"2147483647+1", INT32_MIN, ""},
        {"-2147483648/-1", INT32_MIN, ""},
        {"-2147483648 mod -1", 0, ""},
        {"65536*65536", 0, ""},
        {"1 to 10", 1, "to 10"},
        {"3\n", 3, "\n"},
    };
    for (const Case& c : cases) {
        SetScript(c.script);
        // Set after SetScript, which clears the variables. `%1*2:` then reads 10*2 and stops at
        // the colon.
        vars.num[1] = 10;
        vars.numAliases.push_back({"ten", 10});
        vars.numAliasIndex["ten"] = 0;
        EXPECT_EQ(ReadExpression(), c.want) << c.script;
        EXPECT_EQ(Rest(), c.rest) << c.script;
    }
}

// What follows the faulty part can decide the message: `()` at the end of the script is a wrong
// expression, but `(),` is a missing number.
TEST(Expression, Errors) {
    struct Case {
        const char* script;
        const char* title;
        const char* message;
    } cases[] = {
        {"(2+3,", "エラー", "式のカッコの対応が間違っています"},
        {"2+3),", "エラー", "式のカッコの対応が間違っています"},
        {"*2", "エラー", "式が間違っています"},
        {"2+*3", "エラー", "式が間違っています"},
        {"+7", "エラー", "式が間違っています"},
        {"mod 3", "エラー", "式が間違っています"},
        {"5(3)", "エラー", "式のカッコの対応が間違っています"},   // `(` keeps the operand flag
        {"2)", "エラー", "式が間違っています"},   // the script ends: no depth check
        {"()", "エラー", "式が間違っています"},
        {"(),", "構文エラー", "数字がくるべきところに数字がありません。"},
        {"1/0", "０除算エラー", "０で除算しました。"},
        {"1 mod (2-2)", "０除算エラー", "０で剰余演算しました。"},
        {"x", "構文エラー", "数字がくるべきところに数字がありません。"},
    };
    for (const Case& c : cases) {
        SetScript(c.script);
        Report r = CatchReport([] { ReadExpression(); });
        EXPECT_TRUE(r.reported) << c.script;
        EXPECT_EQ(r.title, c.title) << c.script;
        EXPECT_EQ(r.message, c.message) << c.script;
    }
}

TEST(Expression, DeepNestingIsReportedNotOverflowed) {
    SetScript(std::string(100000, '(') + "1");
    Report r = CatchReport([] { ReadExpression(); });
    EXPECT_TRUE(r.reported);
    // The script ends with its brackets still open, which gives the same message as `2)` above,
    // not the one for nesting that is too deep.
    EXPECT_EQ(r.message, "式が間違っています");
    SetScript(std::string(100000, '?') + "1");
    r = CatchReport([] { ReadExpression(); });
    // Each `?` needs another number after it, so this chain nests and must stop at the depth limit
    // with a report of its own.
    EXPECT_EQ(r.message, "式の入れ子が深すぎます。");
    // A chain of percent signs is read without recursion: every variable holds 0.
    SetScript(std::string(100000, '%') + "1");
    EXPECT_EQ(ReadExpression(), 0);
}

// `if` leaves the read position on the rest of the line when it runs, else past it.
struct ConditionCase {
    const char* script;
    bool runs;
};

// Runs each condition through the real command handler. The `X` stands where the conditional
// command would be: if it is left unread the condition let the line run, and if only `NEXT` is
// left the line was skipped.
void CheckIf(const char* command, const ConditionCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const ConditionCase& c = cases[i];
        SetScript(std::string(command) + " " + c.script + " X\nNEXT");
        // These values are what the tables count on: %1 is below %2, and $1 sorts before $2 by its
        // last letter.
        vars.num[1] = 1;
        vars.num[2] = 2;
        vars.str[1] = "abc";
        vars.str[2] = "abd";
        readLogs.fileLogOn = readLogs.labelLogOn = true;
        ClearReadLogs();
        AddToFileLog("bg/a.bmp");
        AddToLabelLog("seen");
        std::string token;
        ReadToken(&token);
        Dispatch(token, false);
        EXPECT_EQ(Rest(), c.runs ? "X\nNEXT" : "NEXT") << command << " " << c.script;
    }
    // The logs are shared by the whole test program, so they are switched off and emptied for the
    // tests that follow.
    readLogs.fileLogOn = readLogs.labelLogOn = false;
    ClearReadLogs();
}

TEST(Conditions, If) {
    // The log lookups ignore case and the kind of slash: `BG\A.BMP` finds the logged `bg/a.bmp`,
    // and `*Seen` finds `seen`.
    const ConditionCase cases[] = {
        {"%1=1", true},        {"%1==1", true},     {"%1=2", false},     {"%1!=2", true},
        {"%1<>1", false},      {"%1<2", true},      {"%2<=2", true},     {"%2>2", false},
        {"%2>=2", true},       {"-1<0", true},      {"%1+1=%2", true},   {"$1=\"abc\"", true},
        {"$1<$2", true},       {"$2>$1", true},     {"\"ab\"<\"abc\"", true},
        {"\"あ\"<\"b\"", false},   // あ is 0x82 0xA0 in CP932: bytes compare unsigned
        {"$1!=\"abc\"", false}, {"%1=1 & %2=2", true}, {"%1=1 && %2=2", true},
        {"%1=1 & %2=3", false}, {"%1=2 & %2=2", false}, {"fchk \"BG\\A.BMP\"", true},
        {"fchk \"b.bmp\"", false}, {"lchk *Seen", true}, {"lchk *other", false},
    };
    CheckIf("if", cases, std::size(cases));
}

TEST(Conditions, Notif) {
    // notif wants each term to be false; it does not negate the whole condition. With %1=1 and
    // %2=2, `%1=2 & %2=2` is false as a whole, yet the line is skipped because its second term
    // holds.
    const ConditionCase cases[] = {
        {"%1=1", false},
        {"%1=2", true},
        {"%1=1 & %2=2", false},
        {"%1=2 & %2=3", true},
        {"%1=2 & %2=2", false},
    };
    CheckIf("notif", cases, std::size(cases));
}

TEST(Conditions, Errors) {
    struct Case {
        const char* script;
        bool definePhase;
        const char* message;
    } cases[] = {
        {"if %1 goto *a", false, "if条件式が間違っています。"},
        {"if %1! 2", false, "if条件式が間違っています。"},
        {"if level=1", false, "if条件式が間違っています。"},   // read as a failed lchk
        {"if flag=1", false, "if条件式が間違っています。"},
        {"if fchk \"a\"", true, "fchk条件式は、定義ブロックでは使えません。"},
        {"if lchk *a", true, "lchk条件式は、定義ブロックでは使えません。"},
    };
    for (const Case& c : cases) {
        SetScript(c.script);
        // With this alias `level=1` would hold if the name were read as a number, so the error
        // shows that it is not.
        vars.numAliases.push_back({"level", 1});
        vars.numAliasIndex["level"] = 0;
        mainLoop.definePhase = c.definePhase;
        std::string token;
        ReadToken(&token);
        // The token is read outside the capture, so the report can only come from the command
        // itself.
        Report r = CatchReport([&] { Dispatch(token, c.definePhase); });
        EXPECT_EQ(r.title, "エラー") << c.script;
        EXPECT_EQ(r.message, c.message) << c.script;
    }
    // Shared state: left on, it would put later tests in the define phase.
    mainLoop.definePhase = false;
}

}  // namespace
