/*
 * Checks the text of an error report: the file name and line of the read position, and up to two
 * lines before it. Each script is written to a game directory, loaded and read from its `#`, so
 * the place of that mark decides what the report must quote.
 */
#include <gtest/gtest.h>

#include "engine/engine_state.h"
#include "engine/error.h"
#include "support/in_game_dir.h"

namespace {

// Loads the script and puts the read position at the first `#` of it.
void AtMark(InGameDir& dir, const std::string& file, const std::string& text) {
    dir.game.WriteBytes(file, text);
    LoadScript();
    std::string s(engine.scriptText.data());
    engine.scriptPos = int32_t(s.find('#'));
}

TEST(ErrorText, ContextAndLocation) {
    struct Case {
        const char* name;
        const char* file;
        const char* script;
        // The quoted line ends at the read position, so `ab#` is reported as `ab`.
        const char* want;
    } cases[] = {
        {"first line", "0.txt", "ab#", "msg\n\n0.txt line:1\nab"},
        {"second line", "0.txt", "one\nab#", "msg\n\n0.txt line:2\none\n>ab"},
        {"two lines before", "0.txt", "1\n2\n3\nab#",
         "msg\n\n0.txt line:4\n\n|2\n|3\n>ab"},
        {"only 00.txt", "00.txt", "1\n2\nx#", "msg\n\n00.txt line:3\n1\n|2\n>x"},
    };
    for (const Case& c : cases) {
        InGameDir dir;
        AtMark(dir, c.file, c.script);
        EXPECT_EQ(BuildErrorText("msg"), c.want) << c.name;
    }
}

TEST(ErrorText, LineCountsFromTheStartOfItsFile) {
    InGameDir dir;
    dir.game.WriteBytes("0.txt", "a\nb\nc");
    dir.game.WriteBytes("12.txt", "x\ny#");
    LoadScript();
    engine.scriptPos = int32_t(std::string(engine.scriptText.data()).find('#'));
    ScriptLocation loc = LocateScriptPos(engine.scriptPos);
    EXPECT_EQ(loc.file, 12);
    EXPECT_EQ(loc.line, 2);
    EXPECT_NE(BuildErrorText("m").find("12.txt line:2\n"), std::string::npos);
}

}  // namespace
