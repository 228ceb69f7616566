// The archive set, the first-match rules with and without the index, the flavours, and
// archives that lie about their contents.
#include <gtest/gtest.h>

#include "archive/archive.h"
#include "archive/picture_codec.h"
#include "archive_support.h"
#include "platform/files.h"
#include "support/in_game_dir.h"

namespace {

std::string Contents(std::string_view name) {
    ArchiveEntry e;
    if (!LookupArchiveEntry(name, &e)) return "<absent>";
    std::vector<uint8_t> bytes;
    if (!ReadEntryBytes(e, &bytes)) return "<unreadable>";
    return std::string(e.archivePath) + ":" + std::string(bytes.begin(), bytes.end());
}

TEST(ArchiveSet, FirstMatchWithAndWithoutTheIndex) {
    InGameDir dir;
    FreshArchives fresh;
    dir.game.WriteBytes("arc.cva", ArchiveBytes({{"BG\\A.BMP", "a"},
                                                 {"dup.txt", "first"},
                                                 {"DUP.TXT", "second"},
                                                 {"packed.txt", "lzss lzss lzss lzss", PackMethod::Lzss},
                                                 {"Voice\\Chapter01\\Scene014\\Character\\Line0001.ogg", "long"}}));
    dir.game.WriteBytes("arc1.cva", ArchiveBytes({{"dup.txt", "arc1"}, {"only1.txt", "one"},
                                                  {"voice/chapter01/scene014/character/line0001.ogg", "arc1 long"},
                                                  {"voice/chapter01/scene014/character/line0002.ogg", "long 2"}}));
    dir.game.WriteBytes("arc3.cva", ArchiveBytes({{"only3.txt", "three"}}));   // arc2 missing: not used
    struct Case {
        const char* name;
        const char* want;
    } cases[] = {
        {"bg/a.bmp", "arc.cva:a"},       {"Bg\\A.bmp", "arc.cva:a"},
        {"dup.txt", "arc.cva:first"},    {"only1.txt", "arc1.cva:one"},
        {"packed.txt", "arc.cva:lzss lzss lzss lzss"},
        {"only3.txt", "<absent>"},       {"a.bmp", "<absent>"},
        // Names longer than an index record holds: the first match and a near miss.
        {"voice/CHAPTER01/scene014/Character/line0001.ogg", "arc.cva:long"},
        {"voice\\chapter01\\scene014\\character\\line0002.ogg", "arc1.cva:long 2"},
        {"voice\\chapter01\\scene014\\character\\line0003.ogg", "<absent>"},
        {"", "<absent>"},
    };
    for (bool indexed : {false, true}) {
        if (indexed) BuildArchiveIndex();
        EXPECT_EQ(ArchiveIndexBuilt(), indexed);
        for (const Case& c : cases) EXPECT_EQ(Contents(c.name), c.want) << c.name << (indexed ? " (index)" : " (scan)");
    }
    // The index is built once: an archive added later is not seen.
    dir.game.WriteBytes("arc2.cva", ArchiveBytes({{"late.txt", "late"}}));
    EXPECT_EQ(Contents("late.txt"), "<absent>");
}

// The index folds and hashes a name a word at a time, the last word read where it ends
// the name; the scan folds byte by byte. Both must take the same names as equal: every
// length around the word size and around the longest name an index record holds (40
// bytes), a letter or a `/` at each place, and double-byte characters wherever they fall.
TEST(ArchiveSet, IndexAndScanAgreeOnEveryFolding) {
    InGameDir dir;
    FreshArchives fresh;
    std::vector<TestEntry> entries;
    struct Probe {
        std::string name, want;
    };
    std::vector<Probe> probes;
    auto add = [&](std::string stored, std::string asked) {
        std::string data = "#" + std::to_string(entries.size());
        entries.push_back({stored, data});
        probes.push_back({asked, "arc.cva:" + data});
    };
    for (size_t length = 1; length <= 50; ++length)
        for (size_t at = 0; at < length; ++at) {
            std::string stored(length, 'k');
            stored[at] = 'Q';
            std::string asked(length, 'k');
            asked[at] = 'q';
            add(stored, asked);
            stored[at] = '\\';
            asked[at] = '/';
            add(stored, asked);
        }
    const std::string katakanaA = "\x83\x41", katakanaSmallA = "\x83\x61", hyou = "\x95\x5C";
    add("ABCDEFGH" + katakanaA, "abcdefgh" + katakanaA);              // the double-byte character after a word
    add("ABCDEF" + katakanaA + "IJ", "abcdef" + katakanaA + "ij");     // across the end of a word
    add("ABCDEFGHIJKLMN" + hyou, "abcdefghijklmn" + hyou);              // a trail byte that looks like `\`
    add("ABCDEFGHIJKLMNO\x83", "abcdefghijklmno\x83");                // a lead byte that ends the name
    entries.push_back({"ABCDEFGHIJ" + katakanaSmallA, "small a"});
    probes.push_back({"abcdefghij" + katakanaA, "<absent>"});          // the trail byte is never folded
    probes.push_back({"abcdefghij" + katakanaSmallA, "arc.cva:small a"});
    entries.push_back({"longer-than-a-word.txt", "long"});
    probes.push_back({"longer-than-a-word.tx", "<absent>"});           // a prefix or one byte more is no match
    probes.push_back({"longer-than-a-word.txtx", "<absent>"});
    probes.push_back({"longer-than-a-word.txu", "<absent>"});          // only the last byte differs
    dir.game.WriteBytes("arc.cva", ArchiveBytes(entries));
    for (bool indexed : {false, true}) {
        if (indexed) BuildArchiveIndex();
        for (const Probe& p : probes)
            EXPECT_EQ(Contents(p.name), p.want) << p.name << (indexed ? " (index)" : " (scan)");
    }
}

// A set sized to fill the table nearly to its most (seven of every eight slots for its
// entry count), with names in several forms across and within archives: a probe that
// runs past full groups still finds the first entry of a name, and an absent name ends.
TEST(ArchiveSet, FirstMatchInAFullTable) {
    InGameDir dir;
    FreshArchives fresh;
    constexpr int kNames = 1700, kEntries = 7 * 256;
    std::vector<TestEntry> first, second;
    for (int i = 0; i < kNames; ++i) {
        std::string n = std::to_string(i);
        if (i % 3 == 0) first.push_back({"Dir/Name" + n + ".BMP", "first " + n});
        else if (i % 3 == 1) first.push_back({"dir\\name" + n + ".bmp", "first " + n});
        else second.push_back({"DIR\\name" + n + ".bmp", "second " + n});
    }
    first.push_back({"DIR\\NAME0.BMP", "hidden"});   // an earlier entry of the same archive wins
    for (int i = 0; first.size() + second.size() < size_t(kEntries); i += 3)   // hidden by archive 0
        second.push_back({"dir/name" + std::to_string(i) + ".bmp", "hidden"});
    dir.game.WriteBytes("arc.cva", ArchiveBytes(first));
    dir.game.WriteBytes("arc1.cva", ArchiveBytes(second));
    BuildArchiveIndex();
    for (int i = 0; i < kNames; ++i) {
        std::string n = std::to_string(i);
        std::string want = i % 3 == 2 ? "arc1.cva:second " + n : "arc.cva:first " + n;
        ASSERT_EQ(Contents("dir\\name" + n + ".bmp"), want);
        ASSERT_EQ(Contents("nothing" + n), "<absent>");
    }
}

TEST(ArchiveSet, FlavoursMoveTheDataByTheirPrefix) {
    InGameDir dir;
    FreshArchives fresh;
    for (ArchiveFlavour flavour : {ArchiveFlavour::Plain, ArchiveFlavour::Cv2, ArchiveFlavour::Cv3}) {
        dir.game.WriteBytes("arc.cva", ArchiveBytes({{"x.txt", "payload"}, {"y.txt", "yy yy yy yy", PackMethod::Lzss}},
                                                    flavour));
        archiveSettings.flavour = flavour;
        EXPECT_EQ(Contents("x.txt"), "arc.cva:payload") << int(flavour);
        EXPECT_EQ(Contents("y.txt"), "arc.cva:yy yy yy yy") << int(flavour);
        ArchiveEntry e;
        ASSERT_TRUE(LookupArchiveEntry("x.txt", &e));
        // The offset is counted from the end of the prefix: the bytes lie prefix further in.
        std::string file = dir.game.Read("arc.cva");
        EXPECT_EQ(file.substr(size_t(e.offset) + size_t(PrefixLength(flavour)), 7), "payload");
    }
}

TEST(ArchiveSet, ArchiveFolderAndTheAdditionalFolder) {
    InGameDir dir;
    FreshArchives fresh;
    dir.game.WriteBytes("data/arc.cva", ArchiveBytes({{"d.txt", "in data"}}));
    dir.game.WriteBytes("extra/arc.cva", ArchiveBytes({{"e.txt", "in extra"}, {"d.txt", "shadowed"}}));
    archiveSettings.folder = "data";
    archiveSettings.extraFolder = "extra";
    EXPECT_EQ(Contents("d.txt"), "data\\arc.cva:in data");
    EXPECT_EQ(Contents("e.txt"), "extra\\arc.cva:in extra");
    // The index holds archive 10 only after a complete 0 to 9, but a name it lacks is
    // still looked for by a scan while an additional folder is set.
    BuildArchiveIndex();
    EXPECT_EQ(Contents("e.txt"), "extra\\arc.cva:in extra");
    archiveSettings.extraFolder.clear();
    EXPECT_EQ(Contents("e.txt"), "<absent>");
}

TEST(ArchiveSet, CorruptArchivesNeverReadOutside) {
    InGameDir dir;
    FreshArchives fresh;
    std::string good = ArchiveBytes({{"one.txt", "0123456789"}, {"two.txt", "abcabcabcabcabcabc", PackMethod::Lzss}});
    // Every cut of the file: the table ends early or the data runs out, and what can
    // still be found reads back right or not at all.
    for (size_t cut = 0; cut <= good.size(); ++cut) {
        dir.game.WriteBytes("arc.cva", good.substr(0, cut));
        for (bool indexed : {false, true}) {
            ForgetArchiveIndex();
            if (indexed) BuildArchiveIndex();
            std::string one = Contents("one.txt"), two = Contents("two.txt");
            EXPECT_TRUE(one == "<absent>" || one == "<unreadable>" || one == "arc.cva:0123456789") << cut << one;
            EXPECT_TRUE(two == "<absent>" || two == "<unreadable>" || two == "arc.cva:abcabcabcabcabcabc") << cut << two;
        }
    }
    // Lengths and offsets that lie: far past the end, or a decoded length the stream
    // could never produce.
    auto patch = [&](std::string bytes, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(v >> (24 - 8 * i));
        return bytes;
    };
    const size_t entry1 = 6 + 8;   // after the header and "one.txt\0": kind, offset, stored, decoded
    const size_t entry2 = entry1 + 13 + 8;
    struct Lie {
        const char* what;
        std::string file;
        const char* name;
    } lies[] = {
        {"offset past the end", patch(good, entry1 + 1, 0xFFFFFF00u), "one.txt"},
        {"a stored entry longer than the file", patch(good, entry1 + 9, 0x7FFFFFFFu), "one.txt"},
        {"decoded length too large for the stream", patch(good, entry2 + 9, 0xFFFFFFF0u), "two.txt"},
        {"decoded length larger than made", patch(good, entry2 + 9, 19), "two.txt"},
    };
    for (const Lie& l : lies) {
        dir.game.WriteBytes("arc.cva", l.file);
        ForgetArchiveIndex();
        EXPECT_EQ(Contents(l.name), "<unreadable>") << l.what;
        ArchiveEntry e;
        ASSERT_TRUE(LookupArchiveEntry(l.name, &e));
        EXPECT_EQ(ReadEntryToFile(e, dir.game.File("out.bin")), EntryRead::Unreadable) << l.what;
    }
}

TEST(ArchiveEntries, ToFileAndToMemoryByKind) {
    InGameDir dir;
    FreshArchives fresh;
    DecodedPicture picture;
    picture.width = 3;
    picture.height = 2;
    picture.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0};
    std::vector<uint8_t> bmp;
    EncodeBmp24(picture, &bmp);
    std::vector<PackedEntry> packed = {
        PackFile("pic.bmp", bmp, PackMethod::Store, true),
        PackFile("lz.bmp", bmp, PackMethod::Lzss, false),
        PackFile("raw.bin", {'r', 'a', 'w'}, PackMethod::Store, false),
    };
    ASSERT_EQ(packed[0].kind, EntryKind::Picture);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(BuildArchiveBytes(packed, ArchiveFlavour::Plain, &file, &error));
    dir.game.WriteBytes("arc.cva", std::string(file.begin(), file.end()));

    ArchiveEntry e;
    ASSERT_TRUE(LookupArchiveEntry("pic.bmp", &e));
    EXPECT_EQ(ReadEntryToFile(e, dir.game.File("x")), EntryRead::WrongKind);
    EntryContents contents;
    ASSERT_TRUE(ReadEntryToMemory(e, &contents));
    EXPECT_TRUE(contents.isPicture);
    EXPECT_EQ(contents.picture.pixels, picture.pixels);

    ASSERT_TRUE(LookupArchiveEntry("lz.bmp", &e));
    ASSERT_TRUE(ReadEntryToMemory(e, &contents));
    EXPECT_FALSE(contents.isPicture);
    EXPECT_EQ(contents.bytes, bmp);
    ASSERT_EQ(ReadEntryToFile(e, dir.game.File("lz.out")), EntryRead::Ok);
    EXPECT_EQ(dir.game.Read("lz.out"), std::string(bmp.begin(), bmp.end()));

    ASSERT_TRUE(LookupArchiveEntry("raw.bin", &e));
    ASSERT_EQ(ReadEntryToFile(e, dir.game.File("raw.out")), EntryRead::Ok);
    EXPECT_EQ(dir.game.Read("raw.out"), "raw");

    // A loose picture-compression stream, without an archive around it.
    dir.game.WriteBytes("loose.cvp", std::string(packed[0].data.begin(), packed[0].data.end()));
    DecodedPicture loose;
    ASSERT_TRUE(DecodePictureFile("LOOSE.CVP", &loose));
    EXPECT_EQ(loose.pixels, picture.pixels);
}

TEST(ArchiveNames, FoldingKeepsDoubleByteCharactersWhole) {
    // 0x83 0x41 (a katakana) must not fold into 0x83 0x61 (another one); the 0x5C trail
    // byte of 0x95 0x5C is no separator.
    EXPECT_EQ(FoldArchiveName("\x83\x41/B"), "\x83\x41\\b");
    EXPECT_EQ(LastComponent("dir\\\x95\x5C.txt"), "\x95\x5C.txt");
    EXPECT_EQ(LastComponent("a/b\\"), "");
    // Every ASCII byte at every position of a long name folds as one byte alone does.
    for (int c = 1; c < 128; ++c)
        for (size_t at = 0; at < 20; ++at) {
            std::string name(20, 'q');
            name[at] = char(c);
            std::string want = name;
            want[at] = c == '/' ? '\\' : (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c);
            ASSERT_EQ(FoldArchiveName(name), want) << c << " at " << at;
        }
}

}  // namespace
