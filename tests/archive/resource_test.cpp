// The resolving order (loose file, archives, plug-in archives), the extracted copies in
// tempDir, and names that must not leave the game folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "archive/library_cache.h"
#include "archive/picture_codec.h"
#include "archive/resource.h"
#include "archive_support.h"
#include "engine/engine_state.h"
#include "platform/files.h"
#include "support/in_game_dir.h"

namespace {

// A game folder with fresh archive state for one test. The destructor body runs before the members
// are destroyed, so engine.tempDir has its old value again before the folder it pointed into goes
// away.
struct ResourceDir {
    InGameDir dir;
    FreshArchives fresh;
    // A member initialiser, so the old value is copied before the constructor body replaces it.
    std::string savedTemp = engine.tempDir;
    ResourceDir() {
        // The trailing slash belongs to the value: the tests below form the expected path as
        // engine.tempDir + "b.txt" with nothing between.
        engine.tempDir = dir.game.path() + "/temp/";
        MakeDirectories(engine.tempDir);
    }
    ~ResourceDir() { engine.tempDir = savedTemp; }
};

// Reads through the resolving order under test. The "<absent>" mark keeps a failed read apart from
// an entry that is empty, which gives "".
std::string Memory(std::string_view name) {
    std::vector<uint8_t> bytes;
    return ReadResourceToMemory(name, &bytes) ? std::string(bytes.begin(), bytes.end()) : "<absent>";
}

// Reads an operating system path directly, past the resolver, so it shows what FetchResource
// really left on disk. A negative size means there is no such file.
std::string Slurp(const std::string& osPath) {
    std::vector<uint8_t> bytes;
    int64_t size = PathFileSize(osPath);
    if (size < 0 || !ReadPathRange(osPath, 0, size_t(size), &bytes)) return "<none>";
    return std::string(bytes.begin(), bytes.end());
}

TEST(Resource, LooseFileFirstThenTheArchives) {
    ResourceDir r;
    r.dir.game.WriteBytes("a.txt", "loose");
    r.dir.game.WriteBytes("arc.cva", ArchiveBytes({{"a.txt", "archived"}, {"sub\\b.txt", "bee", PackMethod::Lzss}}));
    archiveSettings.enabled = true;
    // Both sources hold a.txt with different contents, so the text tells which one answered; the
    // capitals show that case does not matter for a loose file.
    EXPECT_EQ(Memory("A.TXT"), "loose");
    // Starts as true so that the false expected below must have been written by the call.
    bool fetched = true;
    EXPECT_EQ(Slurp(FetchResource("a.txt", &fetched)), "loose");
    EXPECT_FALSE(fetched);

    // With the loose copy gone, the same name has to fall through to the archive.
    RemoveFile("a.txt");
    EXPECT_EQ(Memory("a.txt"), "archived");
    // The entry was stored with a backslash and is asked for with a slash. It is also LZSS packed,
    // so the extracted copy must be the unpacked text.
    std::string path = FetchResource("sub/b.txt", &fetched);
    EXPECT_TRUE(fetched);
    EXPECT_EQ(path, engine.tempDir + "b.txt");   // named by its last component only
    EXPECT_EQ(Slurp(path), "bee");
    EXPECT_TRUE(ResourceExists("SUB\\B.TXT"));

    // Disabled archives are not searched, but plug-ins still find their entries through
    // CVAGetFile.
    archiveSettings.enabled = false;
    // An empty path is how FetchResource says that nothing was found.
    EXPECT_EQ(FetchResource("a.txt", &fetched), "");
    EXPECT_FALSE(ResourceExists("a.txt"));
    char archive[260];
    uint32_t offset = 0, length = 0;
    // Answers 1 when found and 0 when not. The name of the archive, the offset and the length come
    // back through the pointers.
    ASSERT_EQ(CVAGetFile("A.txt", archive, &offset, &length), 1);
    EXPECT_EQ(std::string(archive), "arc.cva");
    EXPECT_EQ(length, 8u);
    // The offset counts from the start of the archive file, so the 8 bytes there are the entry's
    // own data, the 8 letters of "archived".
    EXPECT_EQ(r.dir.game.Read("arc.cva").substr(offset, 8), "archived");
    EXPECT_EQ(CVAGetFile("nothing", archive, &offset, &length), 0);
}

TEST(Resource, NamesStayInsideTheGameFolder) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"a.txt", true},        {"sub\\a.txt", true},   {"sub/../a.txt", false}, {"..\\a.txt", false},
        {"/etc/passwd", false}, {"\\a.txt", false},     {"c:\\a.txt", false},    {"..", false},
        {"a..b.txt", true},     {"\x95\x5C..", true},   {"", false},
    };
    // Dots inside a component are harmless, so "a..b.txt" passes. In "\x95\x5C.." the 0x5C is the
    // second half of a two-byte character, as in Shift-JIS, and not a separator, so the name has
    // no ".." component.
    for (const Case& c : cases) EXPECT_EQ(IsSafeGameName(c.name), c.safe) << c.name;

    ResourceDir r;
    r.dir.game.WriteBytes("a.txt", "here");
    // Creates the folder sub, so that sub/../a.txt would lead to the existing a.txt on disk. Its
    // absence below then comes from the name and not from a missing folder.
    r.dir.game.WriteBytes("sub/x", "");
    EXPECT_EQ(Memory("a.txt"), "here");
    // The file exists at this full path and was just read by its short name; the full path itself
    // is what gets refused.
    EXPECT_EQ(Memory(r.dir.game.File("a.txt")), "<absent>");
    EXPECT_EQ(Memory("sub/../a.txt"), "<absent>");
    // An entry whose last component is no file name is not extracted.
    r.dir.game.WriteBytes("arc.cva", ArchiveBytes({{"dir\\", "x"}, {"dir\\..", "y"}, {"..", "z"}}));
    archiveSettings.enabled = true;
    bool fetched;
    for (const char* name : {"dir\\", "dir\\..", ".."}) EXPECT_EQ(FetchResource(name, &fetched), "") << name;
}

TEST(Resource, PictureEntriesComeBackAsBmpFiles) {
    ResourceDir r;
    DecodedPicture picture;
    picture.width = 2;
    picture.height = 1;
    // Two pixels take 2 * 3 = 6 bytes, and a row is padded to a multiple of four, so two zero
    // bytes bring it to 8.
    picture.pixels = {10, 20, 30, 40, 50, 60, 0, 0};
    std::vector<uint8_t> bmp;
    EncodeBmp24(picture, &bmp);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(BuildArchiveBytes({PackFile("p.bmp", bmp, PackMethod::Store, true)}, ArchiveFlavour::Plain, &file, &error));
    r.dir.game.WriteBytes("arc.cva", std::string(file.begin(), file.end()));
    archiveSettings.enabled = true;
    // The comparison covers the whole file, so the 54 header bytes must be rebuilt as well as the
    // 8 pixel bytes.
    EXPECT_EQ(Memory("p.bmp"), std::string(bmp.begin(), bmp.end()));
}

// Lays out an archive for the built-in plug-in reader: a 16-bit entry count, the 32-bit start of
// the data, the table, then the data. Numbers are big-endian, and a table row is a name with its
// NUL, an offset and a length.
std::string UnarcArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string table, data;
    for (const auto& [name, bytes] : entries) {
        table += name + '\0';
        // The offset is relative to the start of the data and is the size of data before this
        // entry is appended, so the append must come after. With "unarc" first, the rows hold 0
        // and 5, then 5 and 12.
        for (uint32_t v : {uint32_t(data.size()), uint32_t(bytes.size())})
            for (int i = 3; i >= 0; --i) table += char(v >> (8 * i));
        data += bytes;
    }
    // The 6 is the two count bytes plus the four bytes of this number. For the two entries used
    // below the table is 21 + 19 = 40 bytes, so the data starts at 46.
    uint32_t start = uint32_t(6 + table.size());
    std::string head{char(entries.size() >> 8), char(entries.size())};
    for (int i = 3; i >= 0; --i) head += char(start >> (8 * i));
    return head + table + data;
}

// A native archive plug-in, compiled for the test: it knows one name and writes it.
bool BuildNativePlugin(const std::string& dir, const std::string& soName, const std::string& text) {
    // CC is used when it is an absolute path, because the next check looks it up as a file. A bare
    // "gcc" falls back to /usr/bin/cc.
    const char* fromEnv = std::getenv("CC");
    std::string compiler = fromEnv && *fromEnv && fromEnv[0] == '/' ? fromEnv : "/usr/bin/cc";
    if (PathFileSize(compiler) < 0) return false;
    std::string source = dir + "/plugin.c";
    // The plug-in gives position 7 from GetFileInfo and refuses any other in GetFile, so it works
    // only if the caller hands the position on. The folder must arrive with its trailing
    // separator, since the file name is appended directly. The text lands inside a C string
    // literal and must not hold quotes or backslashes.
    std::string code =
        "#include <stdio.h>\n#include <string.h>\n#include <strings.h>\n#include <stdint.h>\n"
        "#pragma pack(push, 1)\n"
        "struct Info { uint8_t method[8]; uint32_t position, comp, size; int32_t ts; char path[200];"
        " char name[200]; uint32_t crc; };\n#pragma pack(pop)\n"
        "int GetFileInfo(const char* a, int32_t o, const char* n, uint32_t f, struct Info* i) {\n"
        "  FILE* x = fopen(a, \"rb\"); if (!x || f != 0x80 || o != 0) return 1; fclose(x);\n"
        "  if (strcasecmp(n, \"native.txt\")) return 1; i->position = 7; return 0; }\n"
        "int GetFile(const char* a, int32_t p, const char* d, uint32_t f, void* c, int32_t l) {\n"
        "  char path[4096]; if (p != 7) return 1; snprintf(path, sizeof path, \"%snative.txt\", d);\n"
        "  FILE* x = fopen(path, \"wb\"); if (!x) return 1; fputs(\"" + text + "\", x); fclose(x); return 0; }\n";
    FILE* f = std::fopen(source.c_str(), "w");
    if (!f) return false;
    std::fputs(code.c_str(), f);
    // Closed before the compiler runs, so that the source is flushed to disk.
    std::fclose(f);
    RunResult built = RunProgram({compiler, "-shared", "-fPIC", "-o", dir + "/" + soName, source});
    return built.status == 0;
}

TEST(PluginArchives, BuiltInReaderAndNativeLibrariesInListOrder) {
    ResourceDir r;
    // native.txt is also in this archive with a different text, so the answer shows which pair of
    // the list was used.
    r.dir.game.WriteBytes("pack.dat", UnarcArchive({{"sub\\file.txt", "unarc"}, {"native.txt", "unarc native"}}));
    r.dir.game.WriteBytes("pack.spi", "any");
    // The built-in reader needs no library file; names are folded to lower case.
    archiveSettings.plugins = {"none.arc|missing.dll", "pack.dat|plug\\crvunarc.dll"};
    bool fetched;
    // The first pair names an archive and a library that are not there, so the lookup has to go on
    // to the second.
    std::string path = FetchResource("Sub/FILE.TXT", &fetched);
    EXPECT_EQ(path, engine.tempDir + "file.txt");
    EXPECT_EQ(Slurp(path), "unarc");
    EXPECT_TRUE(ResourceExists("sub\\file.txt"));
    EXPECT_FALSE(ResourceExists("other.txt"));

    // Skipping leaves the test here; the checks of the built-in reader above have already run.
    if (!BuildNativePlugin(r.dir.game.path(), "libtestspi.so", "from native")) GTEST_SKIP() << "no C compiler";
    // The first library that finds the file wins; one that is absent is passed over.
    archiveSettings.plugins = {"pack.spi|absent.spi", "pack.spi|testspi.dll", "pack.dat|crvunarc.dll"};
    EXPECT_EQ(Memory("native.txt"), "from native");
    EXPECT_FALSE(r.dir.game.Exists("temp/native.txt")) << "the copy read into memory is removed";
    archiveSettings.plugins = {"pack.dat|crvunarc.dll", "pack.spi|testspi.dll"};
    // The same two sources in the opposite order, and the other text wins.
    EXPECT_EQ(Memory("native.txt"), "unarc native");
    // A library without the two functions is passed over.
    EXPECT_EQ(BindLibraryFunction("testspi.dll", "NoSuchFunction"), nullptr);
    // The library does load and bind, so the null above is about the function name.
    EXPECT_NE(BindLibraryFunction("testspi.dll", "GetFile"), nullptr);
}

// The flag puts "lib" before the last component, never before the folder. In "v1.2/noext" the dot
// belongs to the folder, so ".so" is appended and nothing is cut off.
TEST(LibraryCache, NativeNamesBesideTheLibraryName) {
    EXPECT_EQ(NativeLibraryCandidate("cvogg.dll", false), "cvogg.so");
    EXPECT_EQ(NativeLibraryCandidate("cvogg.dll", true), "libcvogg.so");
    EXPECT_EQ(NativeLibraryCandidate("plug\\a.spi", true), "plug/liba.so");
    EXPECT_EQ(NativeLibraryCandidate("v1.2/noext", false), "v1.2/noext.so");
    EXPECT_EQ(BindLibraryFunction("../outside.dll", "GetFile"), nullptr);
    EXPECT_EQ(BindLibraryFunction("never-there.dll", "GetFile"), nullptr);
}

}  // namespace
