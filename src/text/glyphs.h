// Every character the engine shows: the platform draws it white on black at three times
// its size into a scratch picture, a fixed 3 × 3 filter reduces that to one coverage per
// pixel, and the text colour is blended in with the coverage as alpha.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/module.h"
#include "graphics/surface.h"

// One channel of the white-on-black scratch picture (white text: every channel the same).
struct GlyphScratch {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;   // rows top-down
};
extern GlyphScratch glyphScratch;
extern GlyphScratch rubyScratch;
// 128 × 128 and black, as at start-up.
void ResetGlyphScratch();

// Larger glyphs are not drawn: their scratch picture would not fit in memory.
constexpr int32_t kMaxGlyphSide = 1024;

struct GlyphFont {
    std::string face;   // CP932, without "@"
    int32_t width = 26, height = 26;
    bool bold = false;
    bool vertical = false;
    bool heavy = false;   // weight 700 without the second pass (ruby)
};

// Scratch pixels of columns 3i..3i+2 and rows 3j..3j+2 weighted 1 2 1 / 2 4 2 / 1 2 1, / 16.
void FilterScratch(const GlyphScratch& scratch, int32_t w, int32_t h, uint8_t* coverage);
// The coverage (w × h, top-down) of the two bytes ch (one byte at the end of a text).
// Filtered glyphs are kept while glyphCacheOn; the pixels are the same either way.
void SmoothGlyph(GlyphScratch& scratch, const GlyphFont& font, std::string_view ch, uint8_t* coverage);
extern bool glyphCacheOn;
void ClearGlyphCache();
// A character drawn directly by the platform, one bit per pixel, for glyph modes 1 and 2,
// into a cell of w × h plus a margin of 2 (*cellW × *cellH). With `outline`, it is drawn
// spread one pixel each way: the black outline under the body.
std::vector<uint8_t> PlainCoverage(const std::string& face, bool vertical, int32_t w, int32_t h,
                                   std::string_view ch, bool outline, int32_t* cellW, int32_t* cellH);

// d = min(255, T(d, 255 − a) + T(c, a)) for each channel; pixels outside the target or
// the clip (inclusive, null: none) are not written.
void BlendCoverage(Surface& target, const ClipRect* clip, int32_t x, int32_t y, const uint8_t* coverage,
                   int32_t w, int32_t h, int32_t colour);

// A display-statement glyph at (x, y) into DisplaySurface and TextLayer, with the window's
// face, size, bold, shadow and colour.
void DrawTextGlyph(std::string_view ch, int32_t x, int32_t y);
// The same into any display surface, into TextLayer when toLayer, without the copy to the window.
void DrawTextGlyphInto(Surface& display, bool toLayer, std::string_view ch, int32_t x, int32_t y);

// strsp, strsph, logsp, logsph, logsp2, logsph2.
extern const CommandTable textSpriteCommands;
void ResetGlyphsForGame();
