/*
 * Runs image loading end to end: a test writes picture files into the game folder, calls LoadImage
 * or LoadImageOptional with a specification, then checks the surface and settings of the
 * ImageObject or the report that CatchReport hands back. A specification is an optional filter in
 * angle brackets, an optional colon tag ending in a semicolon, and a file name. Settings go in the
 * way a game sets them, with SetScript supplying the arguments that the following Dispatch reads.
 * Loading also depends on the globals imageLoad, archiveSettings and readLogs, so the fixture puts
 * settings back around each test.
 */
#include "graphics/image_load.h"

#include <gtest/gtest.h>

#include <functional>

#include "archive/archive.h"
#include "archive/resource.h"
#include "engine/read_logs.h"
#include "engine/script_support.h"
#include "graphics/bmp.h"
#include "platform/png_file.h"
#include "support/in_game_dir.h"
#include "archive/archive_support.h"
#include "archive/encoders.h"

namespace {

// Blue comes first, as in the bytes of a 24-bit row, so Px{0, 0, 200} is red and Px{200, 0, 0} is
// blue. The brace initialisers in the tests rely on this order.
struct Px {
    uint8_t b, g, r;
};

// Asks the callback for the colour at each x and y and stores it as three bytes. Rows are found
// through RowAt, so callers can think in picture coordinates whatever the layout in memory.
Surface Filled(int w, int h, const std::function<Px(int, int)>& colour) {
    Surface s;
    MakeSurface(&s, w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Px p = colour(x, y);
            uint8_t* q = RowAt(s, y) + x * 3;
            q[0] = p.b;
            q[1] = p.g;
            q[2] = p.r;
        }
    return s;
}
// Steps three bytes per pixel with no range check, so it suits only 24-bit surfaces and
// coordinates inside them.
Px At(const Surface& s, int x, int y) {
    const uint8_t* p = RowAt(s, y) + x * 3;
    return {p[0], p[1], p[2]};
}
bool Same(Px a, Px b) { return a.b == b.b && a.g == b.g && a.r == b.r; }

// The string is only a byte container for Write. Building it from iterators keeps the zero bytes
// that a BMP contains.
std::string BmpBytes(const Surface& s) {
    std::vector<uint8_t> v = EncodeBmp(s);
    return std::string(v.begin(), v.end());
}

// A game folder as the working directory, a headless host for the reports, and the
// loading settings as at start-up.
struct LoadFixture : testing::Test {
    InGameDir dir;
    FreshArchives archives;
    // The lone newline gives the script no arguments, so nothing is left over for a later Dispatch
    // to read.
    void SetUp() override {
        SetScript("\n");
        ResetImageLoadSettings();
        readLogs = ReadLogs{};
    }
    // These settings are globals that outlive the fixture. A test may therefore change the default
    // transparency or noLoadError without restoring it, even when an ASSERT ends it early.
    void TearDown() override {
        ResetImageLoadSettings();
        archiveSettings.noLoadError = false;
    }
    void Write(const std::string& name, const std::string& bytes) { dir.game.WriteBytes(name, bytes); }
    // Going through env finds convert on the PATH. Tests that need it skip when this returns
    // false.
    bool HaveConvert() { return RunProgram({"/usr/bin/env", "convert", "-version"}).status == 0; }
    // A picture file made by ImageMagick from a BMP.
    bool Convert(const std::string& from, const std::string& to) {
        return RunProgram({"/usr/bin/env", "convert", dir.game.File(from), dir.game.File(to)}).status == 0;
    }
};

// Two cells: red|green on the left cell, blue on the right.
Surface TwoCells() {
    return Filled(4, 2, [](int x, int) { return x < 2 ? Px{0, 0, 200} : Px{200, 0, 0}; });
}

// Loading the same specification twice rewinds the cell but leaves the pixels alone. The first
// blue byte of the red cell is 0 in the file, so the 77 written by hand survives only if nothing
// is reloaded. The comparison covers the whole specification: adding ":c;" forces a reload of the
// same file.
TEST_F(LoadFixture, SameSpecificationIsNotReloaded) {
    Write("a.bmp", BmpBytes(TwoCells()));
    ImageObject o;
    LoadImage(o, "a.bmp");
    ASSERT_TRUE(HasPicture(o));
    EXPECT_EQ(o.transMode, TransMode::LeftUp);   // the default transparency
    o.cell = 1;
    o.surface.pixels[0] = 77;   // a reload would put the file's byte back
    LoadImage(o, "a.bmp");
    EXPECT_EQ(o.cell, 0);
    EXPECT_EQ(o.surface.pixels[0], 77);
    LoadImage(o, ":c;a.bmp");
    EXPECT_NE(o.surface.pixels[0], 77);
    EXPECT_EQ(o.transMode, TransMode::Copy);
    EXPECT_EQ(o.name, ":c;a.bmp");
}

TEST_F(LoadFixture, TransmodeSetsTheDefault) {
    Write("a.bmp", BmpBytes(TwoCells()));
    SetScript("copy\n");
    Dispatch("transmode", true);
    ImageObject o, tagged, upper;
    LoadImage(o, "a.bmp");
    EXPECT_EQ(o.transMode, TransMode::Copy);
    // A tag overrides the default. The numbers after the slash are cell count, interval and loop
    // mode, here 2, 100 and 1.
    LoadImage(tagged, ":a/2,100,1;a.bmp");
    EXPECT_EQ(tagged.transMode, TransMode::Alpha);
    EXPECT_EQ(tagged.cellCount, 2);
    EXPECT_EQ(tagged.cellInterval, 100);
    EXPECT_EQ(tagged.loopMode, 1);
    // Tag letters are case-sensitive: an upper-case A does not select Alpha, and the picture keeps
    // the Copy default set above.
    LoadImage(upper, ":A;a.bmp");
    EXPECT_EQ(upper.transMode, TransMode::Copy);
}

TEST_F(LoadFixture, FiltersTouchTheFirstCellOnly) {
    Write("a.bmp", BmpBytes(Filled(4, 1, [](int, int) { return Px{100, 150, 200}; })));
    ImageObject half, red;
    // Brightness scales by n/255 and drops the fraction: 150 at 128 gives 75.3, stored as 75. With
    // two cells in a width of 4, x = 0 lies in the filtered cell and x = 2 in the untouched one.
    LoadImage(half, "<b128>:c/2,0,0;a.bmp");
    EXPECT_TRUE(Same(At(half.surface, 0, 0), {50, 75, 100}));
    EXPECT_TRUE(Same(At(half.surface, 2, 0), {100, 150, 200}));
    // The filter's numbers are in red, green, blue order, unlike Px. Without a cell count the
    // whole picture is the first cell, so even x = 3 is filtered.
    LoadImage(red, "<rgb255,0,0>a.bmp");
    EXPECT_TRUE(Same(At(red.surface, 3, 0), {0, 0, 200}));
    ImageObject bright;
    // 510 doubles the values and the result stops at 255: 100 becomes 200, while 150 and 200 would
    // pass the limit.
    LoadImage(bright, "<b510>a.bmp");
    EXPECT_TRUE(Same(At(bright.surface, 0, 0), {200, 255, 255}));
}

// The result is twice the picture's width, 6 for a picture of 3, with the mask starting at x = 3.
// The mask is 5 wide, so only its columns 0 to 2 (blue 100 to 102) fit and the rest is cut off.
// The tag also selects Alpha by itself.
TEST_F(LoadFixture, MaskFileBecomesTheRightHalf) {
    Write("pic.bmp", BmpBytes(Filled(3, 2, [](int x, int) { return Px{uint8_t(x), 9, 9}; })));
    Write("mask.bmp", BmpBytes(Filled(5, 2, [](int x, int) { return Px{uint8_t(100 + x), 0, 0}; })));
    ImageObject o;
    LoadImage(o, ":mmask.bmp;pic.bmp");
    EXPECT_EQ(o.transMode, TransMode::Alpha);
    ASSERT_EQ(o.surface.width, 6);
    EXPECT_TRUE(Same(At(o.surface, 2, 1), {2, 9, 9}));
    EXPECT_TRUE(Same(At(o.surface, 3, 1), {100, 0, 0}));
    EXPECT_TRUE(Same(At(o.surface, 5, 0), {102, 0, 0}));
}

TEST_F(LoadFixture, ReportsAndTheirTitles) {
    Write("a.bmp", BmpBytes(TwoCells()));
    // Both broken files exist and start with their format's signature, so they fail while
    // decoding, which has a different title from a file that cannot be opened.
    Write("broken.bmp", "BM not really");
    Write("broken.jpg", "\xFF\xD8\xFF\xE0 not really");
    Surface indexed;
    // An 8-bit picture, for the case where a filter is refused because it needs full colour.
    MakeSurface(&indexed, 2, 2, 8);
    Write("indexed.bmp", BmpBytes(indexed));
    struct Case {
        const char* spec;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {"missing.bmp", "ロードエラー", "ファイルmissing.bmpを開けません。"},
        {"a.xyz", "ロードエラー", "ファイルa.xyzを開けません。"},
        {"broken.bmp", "エラー", "ロード失敗!"},
        {"broken.jpg", "エラー", "JPEGがロード出来ません。OLEが使えません"},
        {":a", "タグエラー", "タグの指定がおかしいです。"},
        {"<q1>a.bmp", "タグエラー", "タグの指定がおかしいです。"},
        {":stext", "エラー", "画像タグ:sの次は色指定#rrggbbです。"},
        {":ma.bmp/2,1,0;a.bmp", "エラー", "画像指定タグ:mファイル名のときは複数セル画像はサポートしていません。"},
        {"<b100>indexed.bmp", "エラー", "フルカラー画像以外ではフィルタはかけられません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        // A new object for each case, so no state from the previous failure can affect the next
        // load.
        ImageObject o;
        Report r = CatchReport([&] { LoadImage(o, c.spec); });
        EXPECT_TRUE(r.reported);
        EXPECT_EQ(r.title, c.title);
        EXPECT_EQ(r.message, c.message);
    }
}

// A silent failure still counts as the load for that specification. Once the file exists, the same
// text is not tried again, and only a different specification such as ":c;late.bmp" reaches it.
TEST_F(LoadFixture, NoLoadErrorLeavesTheSlotEmptyAndDoesNotRetry) {
    archiveSettings.noLoadError = true;
    ImageObject o;
    Report r = CatchReport([&] { LoadImage(o, "late.bmp"); });
    EXPECT_FALSE(r.reported);
    EXPECT_FALSE(HasPicture(o));
    Write("late.bmp", BmpBytes(TwoCells()));
    LoadImage(o, "late.bmp");
    EXPECT_FALSE(HasPicture(o));
    LoadImage(o, ":c;late.bmp");
    EXPECT_TRUE(HasPicture(o));
}

TEST_F(LoadFixture, JpegModeRetriesWithJpg) {
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick is not installed";
    Write("src.bmp", BmpBytes(Filled(8, 8, [](int, int) { return Px{0, 0, 255}; })));
    ASSERT_TRUE(Convert("src.bmp", "bg1.jpg"));
    SetScript("\n");
    Dispatch("jpegmode", true);
    ImageObject o;
    // Only bg1.jpg exists. The load succeeds under the replaced extension, and the object's name
    // keeps the tag but records the .jpg file.
    LoadImage(o, ":c;bg1.bmp");
    ASSERT_TRUE(HasPicture(o));
    EXPECT_EQ(o.name, ":c;bg1.jpg");
    // JPEG is lossy, so the red is compared with a threshold instead of exactly 255.
    EXPECT_GT(At(o.surface, 4, 4).r, 240);
    ImageObject missing;
    Report r = CatchReport([&] { LoadImage(missing, "none.bmp"); });
    EXPECT_TRUE(r.reported);
    EXPECT_EQ(r.title, "ロードエラー(JPEGMODE)");
    EXPECT_EQ(r.message, "none.jpg");
}

// Every file kind a game ships, with the tags on top.
TEST_F(LoadFixture, JpegGifAndPngFiles) {
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick is not installed";
    // Red on the top half, blue below, to see the rows the right way up.
    Surface s = Filled(16, 8, [](int, int y) { return y < 4 ? Px{0, 0, 255} : Px{255, 0, 0}; });
    Write("src.bmp", BmpBytes(s));
    ASSERT_TRUE(Convert("src.bmp", "p.jpg"));
    ASSERT_TRUE(Convert("src.bmp", "p.gif"));
    ASSERT_TRUE(Convert("src.bmp", "p.JPEG"));
    // The view points into the pixels of s without copying them, so s must stay alive and
    // unchanged until the PNG is written.
    FrameView frame{s.width, s.height, Stride(s), s.pixels.data()};
    ASSERT_TRUE(WritePng24(dir.game.File("p.png"), frame));
    // The width stays 16 even with two cells, because the surface holds all cells side by side.
    // Rows 1 and 6 lie on either side of the colour change at row 4, so a picture loaded upside
    // down would swap red and blue.
    for (const char* spec : {":c;p.jpg", ":a/2,0,3;p.gif", ":l;p.png", "p.JPEG"}) {
        SCOPED_TRACE(spec);
        ImageObject o;
        LoadImage(o, spec);
        ASSERT_TRUE(HasPicture(o));
        EXPECT_EQ(o.surface.width, 16);
        EXPECT_EQ(o.surface.height, 8);
        EXPECT_GT(At(o.surface, 3, 1).r, 240);
        EXPECT_LT(At(o.surface, 3, 1).b, 15);
        EXPECT_GT(At(o.surface, 3, 6).b, 240);
    }
    ImageObject gif;
    LoadImage(gif, ":c;p.gif");
    EXPECT_TRUE(Same(At(gif.surface, 0, 0), {0, 0, 255}));   // a palette keeps colours exact
    ImageObject png;
    LoadImage(png, "p.png");
    // Comparing the whole buffer checks row order and stride as well as colours, which is possible
    // because PNG is lossless.
    EXPECT_EQ(png.surface.pixels, s.pixels);
}

TEST_F(LoadFixture, LayersStringsAndTheOptionalLoad) {
    ImageObject layer;
    // No such file is written. A name starting with an asterisk gives a surface one pixel wide
    // with the default transparency.
    LoadImage(layer, "*plugin.dll");
    EXPECT_EQ(layer.surface.width, 1);
    EXPECT_EQ(layer.transMode, TransMode::LeftUp);

    ImageObject text;
    // The two colours before the text give two cells, one for each colour. The loop mode and
    // interval checked below differ from the 0 and 24 in the tag, so a text image does not take
    // its animation from there.
    LoadImage(text, ":s/24,24,0;#ffffff#ffff00Start");
    EXPECT_EQ(text.cellCount, 2);
    EXPECT_EQ(text.transMode, TransMode::Alpha);
    EXPECT_TRUE(text.isTextImage);
    EXPECT_EQ(text.loopMode, 3);
    EXPECT_EQ(text.cellInterval, kNoAnimation);
    EXPECT_TRUE(HasPicture(text));
    EXPECT_EQ(text.surface.width % 4, 0);   // two cells of two halves

    ImageObject cursor;
    // The optional load replaces a missing file with a 2 by 2 surface and reports nothing.
    Report r = CatchReport([&] { LoadImageOptional(cursor, ":l/3,160,2;cursor0.bmp"); });
    EXPECT_FALSE(r.reported);
    EXPECT_EQ(cursor.surface.width, 2);
    EXPECT_EQ(cursor.surface.height, 2);
}

// A loose file holding the archive's picture compression.
TEST_F(LoadFixture, LooseSpbFile) {
    Surface s = TwoCells();
    std::vector<uint8_t> packed;
    // The pixel buffer goes in as it stands and must come back byte for byte, so this compression
    // has to be lossless and keep the surface's row order.
    ASSERT_TRUE(EncodePicture(DecodedPicture{s.width, s.height, s.pixels}, &packed));
    Write("p.spb", std::string(packed.begin(), packed.end()));
    ImageObject o;
    LoadImage(o, ":a;p.spb");
    ASSERT_TRUE(HasPicture(o));
    EXPECT_EQ(o.surface.pixels, s.pixels);
    EXPECT_EQ(o.transMode, TransMode::Alpha);
}

TEST_F(LoadFixture, FileLogRecordsTheName) {
    Write("a.bmp", BmpBytes(TwoCells()));
    readLogs.fileLogOn = true;
    ImageObject o;
    LoadImage(o, ":c;a.bmp");
    // The log holds the bare file name, without the tag.
    EXPECT_TRUE(InFileLog("a.bmp"));
    readLogs.fileLogOn = false;
}

TEST_F(LoadFixture, SpiEntriesAreCounted) {
    // Fifty entries are accepted and the next one is reported. The repeated text shows that
    // duplicates take up places too.
    for (int i = 0; i < 50; ++i) {
        SetScript("\"Plug\\IF.spi|PIC\"\n");
        Dispatch("spi", true);
    }
    // Entries are stored in lower case, with the single backslash that the escaped literal puts in
    // the script.
    EXPECT_EQ(imageLoad.plugins.back(), "plug\\if.spi|pic");
    SetScript("\"one|more\"\n");
    Report r = CatchReport([] { Dispatch("spi", true); });
    EXPECT_EQ(r.message, "SPI設定が多すぎます。");
    // A registered extension whose library is absent: nothing loads.
    Write("a.pic", "whatever");
    ImageObject o;
    Report failed = CatchReport([&] { LoadImage(o, "a.pic"); });
    EXPECT_EQ(failed.message, "ロード失敗!");
}

TEST_F(LoadFixture, ArchiveDirect) {
    Surface s = TwoCells();
    std::string bmp = BmpBytes(s);
    std::vector<uint8_t> bytes(bmp.begin(), bmp.end());
    std::vector<PackedEntry> entries = {
        PackFile("packed.bmp", bytes, PackMethod::Lzss, false),
        PackFile("picture.bmp", bytes, PackMethod::Auto, true),
        PackFile("stored.bmp", bytes, PackMethod::Store, false)};
    // Makes sure the second entry really uses picture compression, so that the loop below covers
    // both that path and Lzss.
    ASSERT_EQ(entries[1].kind, EntryKind::Picture);
    bool haveJpeg = false;
    if (HaveConvert()) {
        Write("src.bmp", bmp);
        std::vector<uint8_t> jpeg;
        haveJpeg = Convert("src.bmp", "p.jpg") && ReadWholeFile("p.jpg", &jpeg);
        RemoveFile("p.jpg");
        // The entry is added even if the conversion failed, so haveJpeg decides whether it is
        // loaded later.
        entries.push_back(PackFile("photo.jpg", jpeg, PackMethod::Store, false));
    }
    std::vector<uint8_t> archive;
    std::string why;
    ASSERT_TRUE(BuildArchiveBytes(entries, ArchiveFlavour::Plain, &archive, &why)) << why;
    Write("arc.cva", std::string(archive.begin(), archive.end()));
    archiveSettings.enabled = true;
    // The index can list only what is already in the folder, so the archive has to be written
    // first.
    BuildArchiveIndex();
    if (haveJpeg) {
        ImageObject photo;
        LoadImage(photo, ":c;photo.jpg");
        ASSERT_TRUE(HasPicture(photo));
        EXPECT_EQ(photo.surface.width, 4);
    }
    // The upper-case name must find the entry packed as picture.bmp. Neither name exists as a
    // loose file, so the pixels can only come from the archive.
    for (const char* name : {"packed.bmp", "PICTURE.BMP"}) {
        SCOPED_TRACE(name);
        ImageObject o;
        LoadImage(o, std::string(":c;") + name);
        ASSERT_TRUE(HasPicture(o));
        EXPECT_EQ(o.surface.pixels, s.pixels);
    }
    // An uncompressed entry is refused for a BMP, though the stored photo.jpg above loads. An
    // absent name gets its own message, whatever the extension.
    const std::pair<const char*, const char*> errors[] = {
        {"stored.bmp", "BMPが圧縮されていません"},
        {"gone.bmp", "CVAアーカイブからファイルgone.bmpがみつかりません"},
        {"gone.jpg", "CVAアーカイブからファイルgone.jpgがみつかりません"},
    };
    for (const auto& [name, message] : errors) {
        ImageObject o;
        const char* file = name;   // clang 14 cannot capture a structured binding
        Report r = CatchReport([&] { LoadImage(o, file); });
        EXPECT_EQ(r.title, "エラー") << name;
        EXPECT_EQ(r.message, message) << name;
    }
    ImageObject optional;
    LoadImageOptional(optional, "gone.bmp");
    EXPECT_EQ(optional.surface.width, 2);
}

}  // namespace

namespace {

// A picture plug-in built for the test: a 2×1 picture whose first blue byte tells how it
// was called (0x11 from a file, else the first byte of the memory it was given).
constexpr const char* kPluginSource = R"(
#include <stdlib.h>
int GetPicture(const char* buf, int len, unsigned flag, void** info, void** bits, void* progress, int data) {
    (void)len; (void)progress; (void)data;
    unsigned char* h = calloc(1, 40);
    unsigned char* p = calloc(1, 8);
    h[0] = 40; h[4] = 2; h[8] = 1; h[12] = 1; h[14] = 24;
    p[0] = flag ? (unsigned char)buf[0] : 0x11;
    p[5] = 0x77;
    *info = h;
    *bits = p;
    return 0;
}
)";

TEST_F(LoadFixture, PicturePluginsFromFileAndFromArchive) {
    // The source relies on calloc's result converting without a cast, which C allows and C++ does
    // not, so it is built as a .c file.
    Write("plug.c", kPluginSource);
    RunResult built = RunProgram({"/usr/bin/env", "cc", "-shared", "-fPIC", "-o", dir.game.File("plug.so"),
                                  dir.game.File("plug.c")});
    if (built.status != 0) GTEST_SKIP() << "no C compiler to build the plug-in";
    // The script names plug.spi while the library on disk is plug.so, so the loader has to swap
    // the extension to find it.
    SetScript("\"plug.spi|pic\"\n");
    Dispatch("spi", true);
    Write("a.pic", "loose");
    ImageObject loose;
    LoadImage(loose, ":c;a.pic");
    ASSERT_TRUE(HasPicture(loose));
    EXPECT_EQ(loose.surface.width, 2);
    EXPECT_EQ(loose.surface.pixels[0], 0x11);
    // Byte 5 is the red of the second pixel. Checking it shows that the whole row was copied, not
    // just its start.
    EXPECT_EQ(loose.surface.pixels[5], 0x77);

    // b.pic exists only inside the archive, so the plug-in is given memory and returns its first
    // byte, 0x42. The hex escape ends at the r, which is not a hex digit.
    Write("arc.cva", ArchiveBytes({{"b.pic", "\x42rest", PackMethod::Store}}));
    archiveSettings.enabled = true;
    BuildArchiveIndex();
    ImageObject packed;
    LoadImage(packed, ":c;b.pic");
    ASSERT_TRUE(HasPicture(packed));
    EXPECT_EQ(packed.surface.pixels[0], 0x42);
}

}  // namespace
