// corvane-arc as an author uses it: create, list, check, extract, scramble.
#include <gtest/gtest.h>

#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "archive_support.h"
#include "engine/engine_state.h"
#include "support/scenario.h"

namespace {

// Runs the built tool as a separate process. Relative names in args are resolved against cwd, and
// arguments go over as separate strings, so they need no quoting.
RunResult Tool(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv{std::string(CORVANE_TOOLS_DIR) + "/corvane-arc"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, cwd);
}

// Builds an uncompressed 24-bit BMP with rows padded to four bytes. For w = 7 the stride is (168 +
// 31) / 32 = 6, times 4 = 24: 21 pixel bytes and 3 of padding. With h = 5 the file has 54 + 120 =
// 174 bytes.
std::string Bmp24(int w, int h) {
    int stride = ((24 * w + 31) / 32) * 4;
    std::string b(54, '\0');
    // Stores 32 bits lowest byte first, the byte order of BMP headers.
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put(2, uint32_t(54 + stride * h));
    // Offset 10 holds where the pixels start, 14 the size of the info header, 18 and 22 the width
    // and height, and 34 the size of the pixel data.
    put(10, 54), put(14, 40), put(18, uint32_t(w)), put(22, uint32_t(h)), put(34, uint32_t(stride * h));
    // The plane count and the bits per pixel are 16-bit fields; their high bytes are already zero.
    b[26] = 1, b[28] = 24;
    // Seeded from the size, so the same dimensions give the same bytes on every call.
    std::mt19937 rng(uint32_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < stride; ++x) b += x < w * 3 ? char(rng() % 8 + x) : '\0';
    return b;
}

TEST(ArchiveTool, CreateListCheckExtractRoundTrip) {
    GameDir game;
    std::string text;
    // 200 lines of 7 bytes that repeat every ten lines, so LZSS has much to gain here, unlike in
    // the five bytes of Theme.ogg.
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i % 10) + "\n";
    game.WriteBytes("src/bgm/Theme.ogg", std::string("\x01\x02\x03\x04\xff", 5));
    game.WriteBytes("src/story/notes.txt", text);
    game.WriteBytes("src/pic/bg.bmp", Bmp24(7, 5));
    game.WriteScript("src/名前.txt", "日本語の名前");
    for (const char* mode : {"--store", "--lzss", "--auto"}) {
        RunResult c = Tool({"create", "out.cva", mode, "--compress-pictures", "--flavour", "cv3", "-C", "src", "."},
                           game.path());
        ASSERT_EQ(c.status, 0) << mode << c.err;
        RunResult l = Tool({"list", "out.cva"}, game.path());
        ASSERT_EQ(l.status, 0) << l.err;
        // The two files differ under --auto: Theme.ogg is expected to stay stored while notes.txt
        // is packed. The other two modes treat both alike.
        std::string store = std::string(mode) == "--lzss" ? "lzss" : "stored";
        std::string notes = std::string(mode) == "--store" ? "stored" : "lzss";
        // The tabs on both sides make the match cover the whole method column. The picture is
        // listed as "picture" in all three modes, since --compress-pictures applies even beside
        // --store.
        EXPECT_NE(l.out.find("bgm\\Theme.ogg\t" + store + "\t"), std::string::npos) << l.out;
        EXPECT_NE(l.out.find("story\\notes.txt\t" + notes + "\t"), std::string::npos) << l.out;
        EXPECT_NE(l.out.find("pic\\bg.bmp\tpicture\t"), std::string::npos) << l.out;
        EXPECT_NE(l.out.find("名前.txt\t"), std::string::npos) << l.out;
        RunResult k = Tool({"check", "out.cva"}, game.path());
        EXPECT_EQ(k.status, 0) << k.err;

        RunResult x = Tool({"extract", "out.cva", "-C", "back"}, game.path());
        ASSERT_EQ(x.status, 0) << x.err;
        // The folder back is kept from one mode to the next, so the later rounds also show that
        // extraction replaces existing files.
        for (const char* f : {"bgm/Theme.ogg", "story/notes.txt", "pic/bg.bmp", "名前.txt"})
            EXPECT_EQ(game.Read(std::string("back/") + f), game.Read(std::string("src/") + f)) << mode << " " << f;
    }
    // One entry by name, in any case and with either separator.
    RunResult one = Tool({"extract", "out.cva", "-C", "single", "STORY/NOTES.TXT"}, game.path());
    EXPECT_EQ(one.status, 0) << one.err;
    // The file gets the name stored in the archive, in lower case, and not the spelling of the
    // request.
    EXPECT_TRUE(game.Exists("single/story/notes.txt"));
    EXPECT_FALSE(game.Exists("single/bgm/Theme.ogg"));
    RunResult none = Tool({"extract", "out.cva", "-C", "single", "nothing.txt"}, game.path());
    // A requested name that matches no entry is an error, and the message has to name it.
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("nothing.txt"), std::string::npos);
}

TEST(ArchiveTool, CheckReportsEachProblem) {
    GameDir game;
    std::string text(3000, 'q');
    // Every seventh byte is replaced by a changing letter (a, h, o and so on), so the packed data
    // mixes runs with single letters.
    for (size_t i = 0; i < text.size(); i += 7) text[i] = char('a' + i % 26);
    game.WriteBytes("a.txt", text);
    game.WriteBytes("b.txt", "short");
    ASSERT_EQ(Tool({"create", "arc.cva", "--lzss", "a.txt", "b.txt"}, game.path()).status, 0);
    std::string archive = game.Read("arc.cva");
    std::string cut = archive.substr(0, archive.size() - 3);   // b.txt's data runs out
    game.WriteBytes("cut.cva", cut);
    // The flavour is given, so the test is about the entries and not about telling flavours apart.
    RunResult r = Tool({"check", "cut.cva", "--flavour", "cva"}, game.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cut.cva: b.txt:"), std::string::npos) << r.err;
    // a.txt lies before the cut and is still whole, so the report must not mention it.
    EXPECT_EQ(r.err.find("a.txt"), std::string::npos) << r.err;

    game.WriteBytes("junk.cva", "not an archive at all");
    RunResult j = Tool({"list", "junk.cva"}, game.path());
    EXPECT_EQ(j.status, 1);
    EXPECT_NE(j.err.find("junk.cva"), std::string::npos);
}

TEST(ArchiveTool, ScrambleMatchesTheEngineKeys) {
    GameDir game;
    game.WriteScript("plain.txt", "*define\ngame\n*start\nmesbox \"scrambled\",\"v\"\nend\n");
    ASSERT_EQ(Tool({"scramble", "plain.txt", "crvbook.dat", "--as", "dat"}, game.path()).status, 0);
    std::string plain = game.Read("plain.txt"), scrambled = game.Read("crvbook.dat");
    // Scrambling changes bytes in place and adds no header, so the lengths agree.
    ASSERT_EQ(plain.size(), scrambled.size());
    // A plain XOR with the engine's own key constant. Applying it twice gives the byte back, which
    // is why unscramble restores the file below. ASSERT stops at the first wrong byte instead of
    // reporting thousands.
    for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(uint8_t(plain[i] ^ kDatScriptKey), uint8_t(scrambled[i]));
    ASSERT_EQ(Tool({"unscramble", "crvbook.dat", "again.txt", "--as", "dat"}, game.path()).status, 0);
    EXPECT_EQ(game.Read("again.txt"), plain);
    // The engine plays the scrambled script.
    std::remove(game.File("plain.txt").c_str());
    // With both readable copies gone, crvbook.dat is the one script of this test left in the
    // folder.
    std::remove(game.File("again.txt").c_str());
    // The boxes are parsed from what the engine writes to its error stream; the single mesbox must
    // give exactly one.
    std::vector<Box> boxes = ParseBoxes(game.Run().err);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "scrambled");
}

TEST(ArchiveTool, CommandLine) {
    GameDir game;
    RunResult help = Tool({"--help"}, game.path());
    EXPECT_EQ(help.status, 0);
    // Help goes to standard output with status 0, while the failures below are looked for on the
    // error stream.
    for (const char* word : {"create", "list", "extract", "check", "scramble", "unscramble", "--flavour",
                             "--store", "--lzss", "--auto", "--compress-pictures", "-C"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    // Status 2 stands for a wrong command line and 1 for a file that could not be handled. The
    // last field is a word the error text must contain, so that the user sees which argument was
    // at fault.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* mentions;
    } cases[] = {
        {{}, 2, "Usage"},
        {{"frobnicate"}, 2, "frobnicate"},
        {{"create", "x.cva", "--bogus", "a"}, 2, "--bogus"},
        {{"create", "x.cva", "--flavour", "cv9", "a"}, 2, "cv9"},
        {{"create", "x.cva", "missing.txt"}, 1, "missing.txt"},
        {{"list", "missing.cva"}, 1, "missing.cva"},
        {{"scramble", "a", "b"}, 2, "--as"},
    };
    for (const Case& c : cases) {
        RunResult r = Tool(c.args, game.path());
        EXPECT_EQ(r.status, c.status) << c.mentions;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
}

// Extraction writes only its own files: a link planted in the target folder is never
// followed, an entry that cannot be written is reported and the others still come out.
TEST(ArchiveTool, ExtractWritesOnlyItsOwnFiles) {
    // A second folder stands for everything beyond the extraction target; the links below point
    // into it.
    GameDir game, outside;
    outside.WriteBytes("victim.txt", "outside");
    game.WriteBytes("arc.cva", ArchiveBytes({{"a.txt", "first"},
                                             {"dir\\", "not a file"},
                                             {"link\\c.txt", "through the link"},
                                             {"sub\\b.txt", "second"},
                                             {"sub", "a folder's name"},
                                             {"z.txt", "last"}}));
    // Makes the folder back exist, since the links are planted in it before the tool runs.
    game.WriteBytes("back/keep", "");
    // Occupies a name that a temporary file for a.txt could take. If the tool wrote through the
    // link, victim.txt would change.
    ASSERT_EQ(symlink((outside.path() + "/victim.txt").c_str(), game.File("back/a.txt.partial").c_str()), 0);
    // A link to a folder, so the entry link\c.txt would land outside if the link were followed.
    ASSERT_EQ(symlink(outside.path().c_str(), game.File("back/link").c_str()), 0);
    RunResult x = Tool({"extract", "arc.cva", "-C", "back"}, game.path());
    // Three of the six entries fail, which is enough for status 1 even though the others are
    // written.
    EXPECT_EQ(x.status, 1) << x.err;
    EXPECT_EQ(game.Read("back/a.txt"), "first");
    EXPECT_EQ(game.Read("back/sub/b.txt"), "second");
    // z.txt comes after the failing entries, so its presence shows that extraction carried on past
    // them.
    EXPECT_EQ(game.Read("back/z.txt"), "last");
    EXPECT_EQ(outside.Read("victim.txt"), "outside");
    EXPECT_FALSE(outside.Exists("c.txt"));
    // The colon and space end the name, so "sub: " cannot be satisfied by a message about
    // sub\b.txt.
    for (const char* name : {"dir\\: ", "link\\c.txt: ", "sub: "}) EXPECT_NE(x.err.find(name), std::string::npos) << x.err;
    // The pattern asks for at least one character after ".partial", so the planted link
    // a.txt.partial is not counted as a leftover.
    EXPECT_EQ(RunProgram({"/usr/bin/find", game.File("back"), "-name", "*.partial?*"}).out, "") << "a temporary file is left";
}

// Without --flavour a file whose entry table no flavour reads consistently is not an
// archive, even where two zero bytes would make an empty table; a real empty one is.
TEST(ArchiveTool, AFileNoFlavourReadsIsUnreadableNotEmpty) {
    GameDir game;
    // The length is passed because the literal contains NULs and would otherwise end at the first
    // one.
    game.WriteBytes("zeros.cva", std::string("\0\0\0\0\0\x40", 6) + std::string(200, 'x'));
    game.WriteBytes("empty.cva", ArchiveBytes({}));
    for (const char* command : {"list", "check", "extract"}) {
        RunResult r = Tool({command, "zeros.cva"}, game.path());
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_NE(r.err.find("cannot be read"), std::string::npos) << command << ": " << r.err;
        // No part of a listing may appear before the refusal.
        EXPECT_EQ(r.out, "") << command;
    }
    // This one prints nothing as well, so the status is what separates an empty archive from an
    // unreadable one.
    RunResult empty = Tool({"list", "empty.cva"}, game.path());
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, "");
}

}  // namespace
