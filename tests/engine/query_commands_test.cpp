// The file, system-query and CSV commands, run as a game: through the headless engine,
// with the archives made by the author's tool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/query_commands.h"
#include "support/scenario.h"

namespace {

// Runs short scripts as whole games in a GameDir and checks what their message boxes say. Shown
// wraps a script body between a define section and end, expects a normal exit and joins the boxes;
// ErrorOf builds the same script but expects exit status 1 and returns the first box. The scripts
// turn numbers into strings with itoa and join them in one box titled v, so a single comparison
// covers a chain of commands. IniValue is also called directly, and the archive tests run the
// packing tool before the game.
const std::string kHead = "*define\ngame\n*start\n";

// Runs the game and returns the text of its "v" message boxes, one per line.
std::string Shown(const GameDir& game, const std::string& body, const std::string& define = "") {
    // The define text goes in as it is, so a caller must end it with a line feed or it runs into
    // the game command.
    game.WriteScript("0.txt", "*define\n" + define + "game\n*start\n" + body + "\nend\n");
    RunResult r = game.Run();
    std::string shown;
    for (const Box& b : ParseBoxes(r.err)) {
        // A box with another title keeps that title in brackets, so an unexpected report spoils
        // the comparison instead of getting lost.
        if (b.title == "v") shown += b.text + "\n";
        else shown += "[" + b.title + "] " + b.text + "\n";
    }
    EXPECT_EQ(r.status, 0) << r.err;
    return shown;
}

// The first box of a run that must end in an error report.
Box ErrorOf(const GameDir& game, const std::string& body, const std::string& define = "") {
    game.WriteScript("0.txt", "*define\n" + define + "game\n*start\n" + body + "\nend\n");
    RunResult r = game.Run();
    EXPECT_EQ(r.status, 1) << body;
    std::vector<Box> boxes = ParseBoxes(r.err);
    // With no box at all an empty Box goes back: front() on an empty vector is undefined, and the
    // caller's comparison still fails.
    return boxes.empty() ? Box{} : boxes.front();
}

std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

// A key of 0 changes nothing, so the plain and the scrambled case can share one check.
std::string Xor(std::string s, uint8_t key) {
    for (char& c : s) c = char(uint8_t(c) ^ key);
    return s;
}

TEST(CsvCommands, WriteThenReadPlainAndScrambled) {
    struct Case {
        const char* writeMode;
        const char* readMode;
        uint8_t key;
    } cases[] = {{"w", "r", 0}, {"wc", "rc", kDatScriptKey}};
    for (const Case& c : cases) {
        GameDir game;
        // $9 is never set, so it writes an empty last field. Opening SAVE.CSV shows that the case
        // of the name does not matter.
        std::string body = std::string("csvopen \"save.csv\",\"") + c.writeMode + "\"\n"
                           "csvwrite \"x漢字\",1\n"
                           "csvwrite \"y\",2+3,$9\n"
                           "csvclose\n"
                           "csvopen \"SAVE.CSV\",\"" + c.readMode + "\"\n"
                           "csvread $1,%1\ncsveof %3\ncsvread $2,%2,$3\ncsveof %4\ncsvclose\n"
                           "itoa $11,%1:itoa $12,%2:itoa $13,%3:itoa $14,%4\n"
                           "mesbox $1+\"|\"+$11+\"|\"+$2+\"|\"+$12+\"|\"+$13+\"|\"+$14,\"v\"";
        // The first csveof gives 0, as a second record follows. The second gives 1, because
        // reading $3 after the last comma runs into the end.
        EXPECT_EQ(Shown(game, body), "x漢字|1|y|5|0|1\n") << c.writeMode;
        // CR LF stands between records, not after the last one, and the key covers line ends and
        // commas too.
        EXPECT_EQ(game.Read("save.csv"), Xor(ToCp932("x漢字,1\r\ny,5,"), c.key)) << c.writeMode;
    }
}

TEST(CsvCommands, FieldsEndOfFileAndUnknownModes) {
    GameDir game;
    game.WriteBytes("in.csv", "a, b ,\r\n 1 2 ,-7\r\nlast");
    // Spaces stay in text fields and go from number fields; a record ends at LF; the
    // end is hit only by a read that runs into it. An unknown mode keeps the old flags.
    std::string body =
        "csvopen \"in.csv\",\"r\"\ncsvread $1,$2,$3\ncsvread %1,%2\ncsveof %3\ncsvread $4,$5\ncsveof %4\n"
        "csvclose\n"
        "csvopen \"in.csv\",\"??\"\ncsvread $6\ncsvclose\n"
        "itoa $11,%1:itoa $12,%2:itoa $13,%3:itoa $14,%4\n"
        "mesbox \"[\"+$1+\"][\"+$2+\"][\"+$3+\"]\"+$11+\"|\"+$12+\"|\"+$13+\"|\"+$4+\"|\"+$5+\"|\"+$14+\"|\"+$6,\"v\"";
    // Traced through the file: $2 keeps both its blanks, $3 is empty and holds no CR, and " 1 2 "
    // read into %1 gives 12. Reading $5 finds nothing after last, so %4 is 1. $6 is a again, since
    // the second csvopen starts at the top.
    EXPECT_EQ(Shown(game, body), "[a][ b ][]12|-7|0|last||1|a\n");
}

TEST(CsvCommands, AFileBeingWrittenReplacesTheOldOneOnlyWhenClosed) {
    GameDir game;
    game.WriteBytes("keep.csv", "old");
    // The engine ends with the file still open: the old contents stay.
    Shown(game, "csvopen \"keep.csv\",\"w\"\ncsvwrite \"new\"");
    EXPECT_EQ(game.Read("keep.csv"), "old");
    // The game-start reset closes it, and the new contents are in place after it.
    std::string body =
        "fileexist %1,\"done.csv\"\nif %1==1 goto *after\n"
        "csvopen \"done.csv\",\"w\"\ncsvwrite \"written\"\nreset\n"
        "*after\nreadfile $1,\"done.csv\"\nmesbox $1,\"v\"";
    // The script runs twice. First done.csv is missing, so it is written and reset starts the game
    // over; then fileexist gives 1 and the jump leads to readfile. Without that test it would
    // reset again and again.
    EXPECT_EQ(Shown(game, body), "written\n");
}

TEST(CsvCommands, Errors) {
    struct Case {
        const char* body;
        const char* title;
        const char* message;
    } cases[] = {
        {"csvopen \"a.csv\",\"w\"\ncsvopen \"b.csv\",\"w\"", "エラー", "CSVファイルを二つ同時に開こうとしました。"},
        {"csvread $1", "エラー", "csvファイルを開いていません。"},
        {"csvwrite \"x\"", "エラー", "csvファイルを開いていません。"},
        {"csveof %1", "エラー", "csvファイルを開いていません。"},
        {"csvopen \"missing.csv\",\"r\"", "エラー", "csvファイルが開けません。"},
        {"csvopen \"no/such/folder/x.csv\",\"w\"", "エラー", "csvファイルが開けません。"},
        {"csvopen \"../x.csv\",\"w\"", "エラー", "csvファイルが開けません。"},
        {"csvopen \"a.csv\",\"w\"\ncsvread 1", "エラー", "csvreadの指定が間違っています。"},
        {"csvopen \"a.csv\",\"w\"\ncsvwrite nothing", "エラー", "csvwriteの指定が間違っています。"},
    };
    for (const Case& c : cases) {
        // A new directory for each case, so no a.csv is left over from an earlier one.
        GameDir game;
        Box b = ErrorOf(game, c.body);
        EXPECT_EQ(b.title, c.title) << c.body;
        EXPECT_EQ(FirstLine(b.text), c.message) << c.body;
    }
}

TEST(FileCommands, CreateRemoveExistAndRead) {
    GameDir game;
    game.WriteBytes("keep.txt", "kept");
    // The length 12 is given because the bare literal would end at its NUL and lose after.
    game.WriteBytes("text.txt", std::string("before\0after", 12));
    std::string body =
        "filecreate \"new.txt\"\nfileexist %1,\"NEW.TXT\"\nfileremove \"new.txt\"\nfileexist %2,\"new.txt\"\n"
        "fileremove \"sub/../keep.txt\"\nfileremove \"missing.txt\"\nfileexist %3,\"keep.txt\"\n"
        "mov $1,\"unchanged\"\nreadfile $1,\"missing.txt\"\nreadfile $2,\"text.txt\"\n"
        "itoa $11,%1:itoa $12,%2:itoa $13,%3\nmesbox $11+$12+$13+\"|\"+$1+\"|\"+$2,\"v\"";
    // 101 means that new.txt was found under another case, was gone once removed, and that
    // keep.txt outlived a fileremove whose path went through "..". A missing file leaves $1 alone,
    // and the text in $2 ends at the NUL.
    EXPECT_EQ(Shown(game, body), "101|unchanged|before\n");
    EXPECT_FALSE(game.Exists("new.txt"));
    EXPECT_EQ(game.Read("keep.txt"), "kept");
}

TEST(FileCommands, QueriesOfTheSystem) {
    GameDir game;
    game.WriteBytes("31415926", "");
    game.WriteBytes("game.ini", ToCp932("; settings\r\n[Main]\r\n Name = 夜の駅 \r\nEmpty=\r\n[Other]\nName=other\n"));
    std::string body =
        "getversion %1\nlabelexist %2,*start\nlabelexist %3,\"*nowhere\"\n"
        "mov $1,\"old\"\ngetreg $1,\"Software\\Corvane\",\"Path\"\n"
        "getini $2,\"GAME.INI\",\"main\",\"NAME\"\ngetini $3,\"game.ini\",\"Other\",\"name\"\n"
        "getini $4,\"game.ini\",\"Main\",\"missing\"\ngetini $5,\"none.ini\",\"Main\",\"Name\"\n"
        "getret %5\ngetret $6\n"
        "itoa $11,%1:itoa $12,%2:itoa $13,%3:itoa $14,%300:itoa $15,%5\n"
        "mesbox $11+\"|\"+$12+$13+\"|\"+$1+\"|\"+$2+\"|\"+$3+\"|\"+$4+$5+\"|\"+$14+\"|\"+$15+$6,\"v\"";
    // In order: the version, then 1 and 0 for the label that exists and the one that does not.
    // getreg has emptied $1, which held old. Both Name keys are found by section, without regard
    // to case, and a missing key or file gives an empty string. %300 keeps the value from the
    // define section, and getret with nothing returned gives 0 and an empty string.
    EXPECT_EQ(Shown(game, body, "chkdbg %300\n"), "280|10||夜の駅|other||1|0\n");

    game.WriteScript("0.txt", kHead + "date %1,%2,%3\ntime %4,%5,%6\n"
                                      "itoa $1,%1:itoa $2,%2:itoa $3,%3:itoa $4,%4:itoa $5,%5:itoa $6,%6\n"
                                      "mesbox $1+\" \"+$2+\" \"+$3+\" \"+$4+\" \"+$5+\" \"+$6,\"v\"\nend\n");
    std::vector<Box> boxes = ParseBoxes(game.Run().err);
    ASSERT_EQ(boxes.size(), 1u);
    int y, mo, d, h, mi, s;
    ASSERT_EQ(std::sscanf(boxes[0].text.c_str(), "%d %d %d %d %d %d", &y, &mo, &d, &h, &mi, &s), 6);
    EXPECT_TRUE(y >= 0 && y <= 99 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31) << boxes[0].text;
    // Seconds may go up to 61, the widest range C has allowed for leap seconds.
    EXPECT_TRUE(h >= 0 && h <= 23 && mi >= 0 && mi <= 59 && s >= 0 && s <= 61) << boxes[0].text;
}

// A target of the wrong kind ends the run. fileexist and labelexist report it under another title
// than the rest, so the title is compared too.
TEST(FileCommands, WrongTargets) {
    struct Case {
        const char* body;
        const char* title;
        const char* message;
    } cases[] = {
        {"date 1,%2,%3", "構文エラー", "dateの第一引数は数字変数です。"},
        {"date %1,$2,%3", "構文エラー", "dateの第ニ引数は数字変数です。"},
        {"time %1,%2,3", "構文エラー", "timeの第三引数は数字変数です。"},
        {"getversion $1", "構文エラー", "getversionの第一引数は数字変数です。"},
        {"getreg %1,\"k\",\"v\"", "構文エラー", "getregの第一引数は文字変数です。"},
        {"getini %1,\"a.ini\",\"s\",\"k\"", "構文エラー", "getiniの第一引数は文字変数です。"},
        {"readfile %1,\"a.txt\"", "構文エラー", "readfileの第一引数は文字変数です。"},
        {"fileexist $1,\"a.txt\"", "エラー", "fileexistの第一引数は数字変数です。"},
        {"labelexist $1,*start", "エラー", "labelexistの第一引数は数字変数です。"},
        {"getret 1", "構文エラー", "getretの第一引数は数字／文字変数／配列です。"},
    };
    for (const Case& c : cases) {
        GameDir game;
        Box b = ErrorOf(game, c.body);
        EXPECT_EQ(b.title, c.title) << c.body;
        EXPECT_EQ(FirstLine(b.text), c.message) << c.body;
    }
}

TEST(IniReader, SectionsKeysAndComments) {
    const std::string ini = "top=no section\n[A]\nk=1\n;k=commented\n[ b ]\r\nK = two words \r\nq=\"quoted \"\n[A]\nk=late\n";
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    } cases[] = {{"a", "K", "1"}, {"B", "k", "two words"}, {"b", "q", "quoted "}, {"", "top", ""},
                 {"c", "k", ""},  {"A", "missing", ""}};
    // Of the two [A] sections the first one counts, so k is 1 and not late. Blanks around names
    // and values are dropped, but quotes protect the one inside "quoted ". A key above the first
    // section cannot be reached with an empty section name.
    for (const Case& c : cases) EXPECT_EQ(IniValue(ini, c.section, c.key), c.want) << c.section << "/" << c.key;
    EXPECT_EQ(IniValue("[s]\nk=" + std::string(300, 'x'), "s", "k").size(), 255u);
    // A double-byte character is never cut in two at the limit.
    EXPECT_EQ(IniValue("[s]\nk=" + std::string(254, 'x') + "\x88\x9f", "s", "k").size(), 254u);
}

// An author packs the game's data with the tool, removes the loose files, and the game
// still finds them.
RunResult Tool(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv{std::string(CORVANE_TOOLS_DIR) + "/corvane-arc"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, cwd);
}

TEST(PackedGame, FindsEveryResourceAfterTheLooseFilesAreGone) {
    for (const char* flavour : {"cva", "cv2", "cv3"}) {
        GameDir game;
        game.WriteScript("data/note.txt", "archived 文");
        game.WriteBytes("data/table.csv", "alpha,42\r\nbeta,7");
        game.WriteBytes("data/big.bin", std::string(5000, 'z'));
        RunResult packed = Tool({"create", "arc.cva", "--flavour", flavour, "data"}, game.path());
        ASSERT_EQ(packed.status, 0) << packed.err;
        // With the loose files gone, only the archive can supply the data.
        for (const char* f : {"data/note.txt", "data/table.csv", "data/big.bin"}) std::remove(game.File(f).c_str());
        std::string body =
            "fileexist %1,\"data\\note.txt\"\nfileexist %2,\"DATA/TABLE.CSV\"\nfileexist %3,\"data\\none.txt\"\n"
            "readfile $1,\"data/note.txt\"\ncsvopen \"data\\table.csv\",\"r\"\ncsvread $2,%4\ncsvclose\n"
            "readfile $3,\"data\\big.bin\"\nlen %5,$3\n"
            "itoa $11,%1:itoa $12,%2:itoa $13,%3:itoa $14,%4:itoa $15,%5\n"
            "mesbox $11+$12+$13+\"|\"+$1+\"|\"+$2+\"|\"+$14+\"|\"+$15,\"v\"";
        // The flavour's name is also the define command that opens the archive. 110 means that
        // both packed names were found, despite backslashes and capitals, and none.txt was not.
        EXPECT_EQ(Shown(game, body, std::string(flavour) + "\n"), "110|archived 文|alpha|42|5000\n") << flavour;
        // Without the archive command the entries are not there.
        EXPECT_EQ(Shown(game, "fileexist %1,\"data\\note.txt\"\nitoa $1,%1\nmesbox $1,\"v\""), "0\n");
    }
}

TEST(PackedGame, APictureEntryIsNoDataFile) {
    GameDir game;
    std::string bmp(54, '\0');
    // A BMP header for one 24-bit pixel: the pixel data starts at byte 54, after a file header of
    // 14 bytes and an info header of 40.
    bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[18] = 1, bmp[22] = 1, bmp[26] = 1, bmp[28] = 24;
    // Three bytes of colour and one of padding, as BMP rows fill up to a multiple of four.
    game.WriteBytes("p.bmp", bmp + std::string("\x01\x02\x03\x00", 4));
    ASSERT_EQ(Tool({"create", "arc.cva", "--compress-pictures", "p.bmp"}, game.path()).status, 0);
    std::remove(game.File("p.bmp").c_str());
    Box b = ErrorOf(game, "csvopen \"p.bmp\",\"r\"", "cva\n");
    EXPECT_EQ(b.title, "エラー");
    // The message names the file and differs from the one csvopen gives for a missing file.
    EXPECT_EQ(FirstLine(b.text), "p.bmpが開けませんでした。");
}

}  // namespace
