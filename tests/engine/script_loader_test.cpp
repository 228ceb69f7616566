/*
 * Writes small script files into a game directory, calls LoadScript and checks the text, file ends
 * and screen settings it leaves in the shared engine record. The files must exist before the call,
 * so each case sets up its own InGameDir first. The engine record outlives the cases, so settings
 * that a script may leave unchanged are put back by hand. The last test checks the random number
 * sequence from a fixed seed.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/engine_state.h"
#include "support/in_game_dir.h"

namespace {

// Cut at scriptLength, because the buffer also holds a terminating zero after the text.
std::string Script() { return std::string(engine.scriptText.data(), size_t(engine.scriptLength)); }

// XOR with the same key undoes itself, so the loader gets the plain text back.
std::string Scramble(const std::string& text, uint8_t key) {
    std::string out = text;
    for (char& c : out) c = char(uint8_t(c) ^ key);
    return out;
}

TEST(LoadScript, NumberedFilesJoinWithOneLineEach) {
    InGameDir dir;
    dir.game.WriteBytes("0.txt", "a\r\nb");
    dir.game.WriteBytes("00.txt", "ignored");
    // The literal is split because the letters "af" would otherwise be read as more digits of the
    // hex escape.
    dir.game.WriteBytes("2.txt", "c\x1A" "after the end mark");
    LoadScript();
    EXPECT_TRUE(engine.scriptFromTextFiles);
    // 0.txt (CR LF read as LF), the missing 1.txt as an empty line, 2.txt up to 0x1A.
    EXPECT_EQ(Script().substr(0, 7), "a\nb\n\nc\n");
    // Each end is the offset of the line feed closing that file: "a\nb" fills 0 to 2, so its line
    // feed is at 3.
    EXPECT_EQ(engine.fileEnd[0], 3);
    EXPECT_EQ(engine.fileEnd[1], 4);
    EXPECT_EQ(engine.fileEnd[2], 6);
    EXPECT_EQ(engine.scriptLength, 6 + 98);  // every later number adds its line feed
    EXPECT_EQ(engine.scriptText[size_t(engine.scriptLength)], '\0');
}

TEST(LoadScript, ZeroPrefixedFormsFillInBelowTen) {
    InGameDir dir;
    dir.game.WriteBytes("00.txt", "zero");
    dir.game.WriteBytes("01.txt", "one");
    dir.game.WriteBytes("1.txt", "plain one");
    LoadScript();
    EXPECT_EQ(Script().substr(0, 15), "zero\nplain one\n");
}

TEST(LoadScript, SourceChoice) {
    struct Case {
        const char* name;
        bool zero, one, zat, dat;
        const char* want;
    } cases[] = {
        {"text files win", true, false, true, true, "text"},
        {"zat before dat", false, false, true, true, "zat"},
        {"1.txt alone does not count", false, true, false, true, "dat"},
        {"nothing at all", false, false, false, false, ""},
    };
    for (const Case& c : cases) {
        InGameDir dir;
        if (c.zero) dir.game.WriteBytes("0.txt", "text");
        if (c.one) dir.game.WriteBytes("1.txt", "one");
        if (c.zat) dir.game.WriteBytes("crvbook.zat", Scramble("zat", kZatScriptKey));
        if (c.dat) dir.game.WriteBytes("crvbook.dat", Scramble("dat", kDatScriptKey));
        LoadScript();
        // Only the beginning is compared, since text files are followed by the line feeds of the
        // missing numbers.
        EXPECT_EQ(Script().substr(0, std::string(c.want).size()), c.want) << c.name;
        if (std::string(c.want) == "zat" || std::string(c.want) == "dat") {
            EXPECT_FALSE(engine.scriptFromTextFiles) << c.name;
            EXPECT_EQ(Script(), std::string(c.want) + "\n") << c.name;
            EXPECT_EQ(engine.fileEnd[99], 0xFFFFFF) << c.name;
        }
    }
}

TEST(LoadScript, ScrambledScriptKeepsCarriageReturns) {
    InGameDir dir;
    dir.game.WriteBytes("crvbook.dat", Scramble("a\r\nb", kDatScriptKey));
    LoadScript();
    EXPECT_EQ(Script(), "a\r\nb\n");
}

// A number stops at the first character that does not fit, so " -7x" gives -7, and no digits give
// 0. A space before the comma keeps the value from being read.
TEST(LoadScript, HeaderLine) {
    struct Case {
        const char* header;
        int width, height, border;
    } cases[] = {
        {";mode800", 800, 600, 200},
        {";mode400,value0", 400, 300, 0},
        {";mode320", 320, 240, 200},
        {";value50", 640, 480, 50},
        {";value -7x", 640, 480, -7},
        {";valuex", 640, 480, 0},
        {";mode800,value300", 800, 600, 300},
        {";mode800 ,value10", 800, 600, 200},
        {";mode640,value10", 640, 480, 200},
        {"; nothing", 640, 480, 200},
    };
    for (const Case& c : cases) {
        InGameDir dir;
        dir.game.WriteBytes("0.txt", std::string(c.header) + "\n*define\n");
        engine.screenWidth = 640;
        engine.screenHeight = 480;
        engine.globalBorder = 200;
        LoadScript();
        EXPECT_EQ(engine.screenWidth, c.width) << c.header;
        EXPECT_EQ(engine.screenHeight, c.height) << c.header;
        EXPECT_EQ(engine.globalBorder, c.border) << c.header;
    }
}

TEST(Random, LinearCongruentialSequence) {
    // From seed 0 the first state is 2531011, and shifted right by 16 that is 38.
    SeedRandom(0);
    // state = state * 214013 + 2531011; draw = (state >> 16) & 0x7FFF
    EXPECT_EQ(NextRandom(), 38);
    EXPECT_EQ(NextRandom(), 7719);
    EXPECT_EQ(NextRandom(), 21238);
}

}  // namespace
