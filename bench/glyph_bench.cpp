// Smoothed 26 × 26 glyphs of varied Japanese text into the display surface and TextLayer,
// with and without the glyph cache, against FreeType rendering the same characters to
// bitmaps at the same size and doing nothing else.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "graphics/composition.h"
#include "platform/font_raster.h"
#include "platform/text_conv.h"
#include "support/text_screen.h"
#include "text/glyphs.h"
#include "text/text_window.h"

namespace {

// Times the drawing of 10,000 glyphs per iteration by DrawTextGlyphInto, with the glyph cache off
// and on, and FreeType's rendering of the same run of characters. Characters splits the text once
// into CP932 strings for the engine and code points for FreeType. The cache switch is a global, so
// each engine benchmark sets it for itself after Prepare has reset the text screen.
constexpr int kGlyphs = 10000;

const char kText[] =
    "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
    "ニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見た。しかもあとで"
    "聞くとそれは書生という人間中で一番獰悪な種族であったそうだ。この書生というのは時々我々を捕えて"
    "煮て食うという話である。春の夜の夢のごとし、風の前の塵に同じ。国境の長いトンネルを抜けると雪国で"
    "あった。夜の底が白くなった。信号所に汽車が止まった。";

// The two lists run in parallel: one index means the same character in both.
struct Text {
    std::vector<std::string> cp932;   // one character each
    std::vector<char32_t> unicode;
};

const Text& Characters() {
    static Text t = [] {
        Text out;
        std::string utf8 = kText;
        for (size_t i = 0; i < utf8.size();) {
            auto c = static_cast<unsigned char>(utf8[i]);
            // The lead byte gives the length of the sequence. This relies on kText being valid
            // UTF-8, with i on a lead byte each time.
            size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            std::string one = utf8.substr(i, n);
            // Takes the payload bits of the lead byte; the loop below adds six bits per following
            // byte. E5 90 BE gives 5, then 0x150, then 0x543E.
            char32_t u = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
            for (size_t k = 1; k < n; ++k) u = u << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            out.cp932.push_back(Utf8ToCp932(one));
            out.unicode.push_back(u);
            i += n;
        }
        return out;
    }();
    return t;
}

void Prepare() { ResetTextScreen(0); }

// Drawn without presenting each glyph: the drawing alone is measured.
void DrawPage(const Text& t) {
    Surface& display = DisplaySurface();
    int column = 0, line = 0;
    for (int i = 0; i < kGlyphs; ++i) {
        // Cells are 26 pixels apart across and 28 down, starting at 21, 16, so the last of the 23
        // × 16 cells lies at 593, 436. A page holds 368 glyphs, so 10,000 fill 27 pages and 64
        // cells more, each page drawn over the last.
        DrawTextGlyphInto(display, true, t.cp932[size_t(i) % t.cp932.size()], 21 + column * 26, 16 + line * 28);
        if (++column == 23) {
            column = 0;
            if (++line == 16) line = 0;
        }
    }
}

void BM_SmoothGlyphsUncached(benchmark::State& state) {
    Prepare();
    glyphCacheOn = false;
    const Text& t = Characters();
    for (auto _ : state) DrawPage(t);
    // The library multiplies this count by the iterations and divides by the time, which gives
    // glyphs per second.
    state.counters["glyphs/s"] = benchmark::Counter(kGlyphs, benchmark::Counter::kIsIterationInvariantRate);
    glyphCacheOn = true;
}
BENCHMARK(BM_SmoothGlyphsUncached)->Unit(benchmark::kMillisecond);

void BM_SmoothGlyphsCached(benchmark::State& state) {
    Prepare();
    glyphCacheOn = true;
    ClearGlyphCache();
    const Text& t = Characters();
    // An untimed pass after the clearing, so the first rendering of each character is not
    // measured.
    DrawPage(t);
    for (auto _ : state) DrawPage(t);
    state.counters["glyphs/s"] = benchmark::Counter(kGlyphs, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SmoothGlyphsCached)->Unit(benchmark::kMillisecond);

void BM_FreeTypeBitmapsOnly(benchmark::State& state) {
    FT_Library library;
    FT_Face face;
    std::string file = MatchedFontFile(Utf8ToCp932("ＭＳ ゴシック"));
    // The order matters: the face is opened only once the library has been set up.
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, file.c_str(), 0, &face) != 0) {
        state.SkipWithError("no font");
        return;
    }
    FT_Set_Pixel_Sizes(face, 26, 26);
    const Text& t = Characters();
    for (auto _ : state) {
        for (int i = 0; i < kGlyphs; ++i) {
            // FT_LOAD_RENDER makes the bitmap as part of loading. It lies in the face's glyph
            // slot, which the next load reuses.
            FT_Load_Char(face, t.unicode[size_t(i) % t.unicode.size()], FT_LOAD_RENDER);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    state.counters["glyphs/s"] = benchmark::Counter(kGlyphs, benchmark::Counter::kIsIterationInvariantRate);
    // The face goes first, since closing the library would destroy it too.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeBitmapsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
