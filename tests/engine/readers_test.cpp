// The operand readers, as tables of script text, result and what is left.
#include "engine/readers.h"

#include <gtest/gtest.h>

#include "engine/error.h"
#include "engine/read_logs.h"
#include "engine/script_support.h"
#include "engine/variables.h"

namespace {

// Feeds short script texts to the operand readers and checks the value that comes back and, in
// most tables, the text left unread. SetScript puts a text in place, a reader moves past its
// operand, and Rest gives what follows; CatchReport runs a reader that should fail and returns the
// title and message of its report. Variables, aliases and logs are global, so the loops set them
// after SetScript in each round, before the reader looks them up.
TEST(Readers, Numbers) {
    struct Case {
        const char* script;
        int32_t want;
        const char* rest;
    } cases[] = {
        {"12,", 12, ","},
        {"  7  ,x", 7, ",x"},
        {"-0012", -12, ""},
        {"+7", 7, ""},
        {"-a", 0, "a"},
        {"4294967297", 1, ""},                 // 2^32 + 1 wraps to 1
        {"999999999999999999", -1486618625, ""},  // 18 digits are accepted
        {"%0", 5, ""},
        {"%%0", 55, ""},                       // variable 0 holds 5: variable 5
        {"% %0 :", 55, ":"},
        {"ten+1", 10, "+1"},
        {"TEN", 10, ""},
    };
    for (const Case& c : cases) {
        SetScript(c.script);
        vars.num[0] = 5;
        vars.num[5] = 55;
        vars.numAliases.push_back({"ten", 10});
        // The index holds the alias's position in numAliases, not its value, so both entries are
        // needed to resolve ten.
        vars.numAliasIndex["ten"] = 0;
        EXPECT_EQ(ReadNumber(), c.want) << c.script;
        // Blanks on both sides of the operand are eaten, so "  7  ,x" leaves ",x". For "-a" the
        // sign is used up although no digit follows.
        EXPECT_EQ(Rest(), c.rest) << c.script;
    }
}

// Texts, not script: atoi, split, csvread and the header line read them alike.
TEST(Readers, DecimalValueOfAText) {
    struct Case {
        // A view carries its length, so the last case can hold a NUL between 7 and 9; reading
        // stops there and gives 7.
        std::string_view text;
        int32_t want;
    } cases[] = {
        {"42", 42},
        {" \t-17", -17},
        {"+8", 8},
        {"12ab3", 12},
        {"- 5", 0},            // no blank between the sign and the digits
        {"--5", 0},
        {"\n5", 0},            // a line feed is no blank
        {"", 0},
        {"abc", 0},
        {"4294967297", 1},     // 2^32 + 1 wraps to 1
        {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MIN},
        {std::string_view("7\0" "9", 3), 7},
    };
    // Unlike ReadNumber, a text without digits is no error and gives 0. 2147483648 is one past the
    // largest int32_t and wraps to INT32_MIN.
    for (const Case& c : cases) EXPECT_EQ(DecimalValue(c.text), c.want) << c.text;
}

// 19 digits are one too many, where 18 still pass. Variable numbers run from 0 to 4095, so 4096
// and -1 are both refused.
TEST(Readers, NumberErrors) {
    struct Case {
        const char* script;
        const char* title;
        const char* message;
    } cases[] = {
        {"1234567890123456789", "構文エラー", "数字が長すぎます。:1234567890123456789"},
        {"nothing", "構文エラー", "数字がくるべきところに数字がありません。"},
        {",", "構文エラー", "数字がくるべきところに数字がありません。"},
        {"%4096", "実行時エラー", "変数番号が範囲外です。:4096"},
        {"%-1", "実行時エラー", "変数番号が範囲外です。:-1"},
    };
    for (const Case& c : cases) {
        SetScript(c.script);
        Report r = CatchReport([] { ReadNumber(); });
        EXPECT_TRUE(r.reported) << c.script;
        EXPECT_EQ(r.title, c.title) << c.script;
        EXPECT_EQ(r.message, c.message) << c.script;
    }
}

TEST(Readers, Tokens) {
    struct Case {
        const char* script;
        const char* want;
        const char* rest;
    } cases[] = {
        {"GOTO *a", "goto", "*a"},
        {"mov10 %1", "mov10", "%1"},
        {"1abc", "", "1abc"},
        {"_lsp\t1", "_lsp", "1"},
        {"a_b9:c", "a_b9", ":c"},
    };
    std::string token;
    for (const Case& c : cases) {
        SetScript(c.script);
        // A token is folded to lower case and the blanks after it are skipped. A digit cannot
        // begin one: "1abc" gives an empty token and stays unread.
        ReadToken(&token);
        EXPECT_EQ(token, c.want) << c.script;
        EXPECT_EQ(Rest(), c.rest) << c.script;
    }
    // 254 characters are the longest token; one more is reported with the token in full.
    SetScript(std::string(254, 'a') + " x");
    ReadToken(&token);
    EXPECT_EQ(token.size(), 254u);
    SetScript(std::string(255, 'a'));
    Report r = CatchReport([&] { ReadToken(&token); });
    EXPECT_EQ(r.title, "命令エラー");
    EXPECT_EQ(r.message, "長すぎるトークンです:" + std::string(255, 'a'));
}

TEST(Readers, Strings) {
    struct Case {
        const char* script;
        const char* want;
        const char* rest;
    } cases[] = {
        {"\"abc\"  ,", "abc", ","},
        {"\"\"", "", ""},
        {"$1,", "one", ","},
        {"$ 1 :", "one", ":"},
        {"greeting x", "こんにちは", "x"},
        {"\"a\"+\"b\" + $1,", "abone", ","},
        {"(\"bg/Title.bmp\")\"seen\" \"new\"", "seen", ""},
        {"(\"BG\\TITLE.BMP\")\"seen\" \"new\"", "seen", ""},
        {"(\"other.bmp\")\"seen\" \"new\"", "new", ""},
        {"[*passed]\"yes\" \"no\"", "yes", ""},
        {"[*never]\"yes\" \"no\"", "no", ""},
    };
    std::string text;
    for (const Case& c : cases) {
        SetScript(c.script);
        vars.str[1] = "one";
        // Strings are held in CP932 inside the engine, so the alias goes in converted and the
        // result is converted back for the comparison.
        vars.strAliases.push_back({"greeting", ToCp932("こんにちは")});
        vars.strAliasIndex["greeting"] = 0;
        readLogs.fileLogOn = readLogs.labelLogOn = true;
        ClearReadLogs();
        AddToFileLog("bg/Title.bmp");
        AddToLabelLog("passed");
        // A file name in parentheses or a label in brackets picks the first string if it is in its
        // log, otherwise the second. Both are read past either way, so nothing is left. Case and
        // the kind of slash do not matter in the file name.
        ReadStringExpr(&text);
        EXPECT_EQ(FromCp932(text), c.want) << c.script;
        EXPECT_EQ(Rest(), c.rest) << c.script;
    }
    // The logs are global, so they are switched off and emptied for the tests that follow.
    readLogs.fileLogOn = readLogs.labelLogOn = false;
    ClearReadLogs();
}

// A string that is never closed gets the same report as one broken by a line feed, and a missing )
// the same as a missing ].
TEST(Readers, StringErrors) {
    struct Case {
        std::string script;
        const char* title;
        std::string message;
    } cases[] = {
        {"\"ab\ncd\"", "構文エラー", "文字列中に改行が有ります。"},
        {"\"ab", "構文エラー", "文字列中に改行が有ります。"},
        {"\"" + std::string(2047, 'x') + "\"", "構文エラー", "文字列が長すぎます。:" + std::string(2047, 'x')},
        {"nothing", "構文エラー", "文字列が来るべきところに文字列がありません。"},
        {"(\"a\" \"b\" \"c\"", "エラー", "ファイル文字列指定は(\"ファイル名\")という形式です。"},
        {"[*a \"b\" \"c\"", "エラー", "ファイル文字列指定は(\"ファイル名\")という形式です。"},
    };
    for (const Case& c : cases) {
        SetScript(c.script);
        std::string text;
        Report r = CatchReport([&] { ReadStringExpr(&text); });
        EXPECT_EQ(r.title, c.title) << c.script;
        EXPECT_EQ(r.message, c.message) << c.script;
    }
    // 2046 bytes are the longest literal; the table above shows 2047 being refused.
    SetScript("\"" + std::string(2046, 'x') + "\"");
    std::string text;
    ReadString(&text);
    EXPECT_EQ(text.size(), 2046u);
}

// A bare label is folded to lower case, while one given as a string keeps its case. Either way the
// star is dropped, so $2 holding *x gives x.
TEST(Readers, Labels) {
    struct Case {
        const char* script;
        const char* want;
        const char* rest;
    } cases[] = {
        {"*Start :", "start", ":"},
        {" *a1,", "a1", ","},
        {"\"*Start\"", "Start", ""},   // folded by the jump, not here
        {"$2", "x", ""},
    };
    std::string label;
    for (const Case& c : cases) {
        SetScript(c.script);
        vars.str[2] = "*x";
        ReadLabel(&label);
        EXPECT_EQ(label, c.want) << c.script;
        EXPECT_EQ(Rest(), c.rest) << c.script;
    }
    SetScript("start");
    Report r = CatchReport([&] { ReadLabel(&label); });
    EXPECT_EQ(r.title, "構文エラー");
    EXPECT_EQ(r.message, "ラベル名が来るべきところにラベル名が来ませんでした。");
    // In quotes the missing star is a run-time error, while the bare word above is a syntax error.
    SetScript("\"start\"");
    r = CatchReport([&] { ReadLabel(&label); });
    EXPECT_EQ(r.title, "実行時エラー");
    EXPECT_EQ(r.message,
              "ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。");
}

TEST(Readers, CommasAndColours) {
    SetScript("  ,  x");
    ExpectComma();
    EXPECT_EQ(Rest(), "x");
    SetScript(" x");
    Report r = CatchReport([] { ExpectComma(); });
    EXPECT_EQ(r.title, "構文エラー");
    EXPECT_EQ(r.message, "コンマが必要なところにコンマが有りません。");

    SetScript("#00FF7f");
    // Red lands in the top byte and blue in the lowest, and hex digits may be of either case.
    EXPECT_EQ(ReadColor(), 0x00FF7F);
    SetScript("#75fe1b");
    EXPECT_EQ(ReadColor(), 0x75FE1B);
    SetScript("#12345 ");
    r = CatchReport([] { ReadColor(); });
    EXPECT_EQ(r.title, "構文エラー");
    EXPECT_EQ(r.message, "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
    SetScript("#12");   // the script ends: nothing is read past its NUL
    r = CatchReport([] { ReadColor(); });
    EXPECT_TRUE(r.reported);
}

TEST(Readers, TracesWithTheDebugWindowOpen) {
    struct Case {
        const char* script;
        bool string;
        const char* trace;
    } cases[] = {
        {"%%0", false, "\r\n数字変数%0へアクセス：値5\r\n数字変数%5へアクセス：値9"},
        {"?1[1]", false, "\r\n配列変数?1へアクセス：値7"},
        {"ten", false, "\r\nエイリアスtenへアクセス：値10"},
        {"$3", true, "\r\n文字列変数$3へアクセス：値\"abc\""},
    };
    for (const Case& c : cases) {
        SetScript(c.script);
        vars.num[0] = 5;
        vars.num[5] = 9;
        vars.str[3] = "abc";
        vars.numAliases.push_back({"ten", 10});
        vars.numAliasIndex["ten"] = 0;
        ArrayRecord a;
        a.number = 1;
        a.dimensions = 1;
        a.maximum[0] = 2;
        // A maximum of 2 means indexes 0 to 2, so there are three elements and ?1[1] reads the 7.
        a.elements = {0, 7, 0};
        vars.arrays.push_back(a);
        vars.arrayIndex[1] = 0;
        debugState.windowOpen = true;
        // Emptied just before the read, so the comparison sees the traces of this case alone.
        debugState.windowText.clear();
        std::string text;
        if (c.string) ReadString(&text);
        else ReadExpression();
        debugState.windowOpen = false;
        // For %%0 the inner access is traced first: variable 0 gives 5, then variable 5 gives 9.
        EXPECT_EQ(FromCp932(debugState.windowText), c.trace) << c.script;
    }
}

}  // namespace
