// Every character the engine shows: the platform draws it white on black at three times
// its size into a scratch picture, a fixed 3 × 3 filter reduces that to one coverage per
// pixel, and the text colour is blended in with the coverage as alpha.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/screen_roles.h"
#include "graphics/surface.h"
#include "engine/module.h"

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

// d = min(255, T(d, 255 − a) + T(c, a)) for each channel; pixels outside the target or
// the clip (inclusive, null: none) are not written.
void BlendCoverage(Surface& target, const ClipRect* clip, int32_t x, int32_t y, const uint8_t* coverage,
                   int32_t w, int32_t h, int32_t colour);

// A display-statement glyph at (x, y) into DisplaySurface and TextLayer, with the window's
// face, size, bold, shadow and colour.
void DrawTextGlyph(std::string_view ch, int32_t x, int32_t y);
// The same into any display surface, into TextLayer when toLayer, without the copy to the window.
void DrawTextGlyphInto(Surface& display, bool toLayer, std::string_view ch, int32_t x, int32_t y);

struct RubySettings {
    int32_t rubyOn = 0;
    int32_t rubyPerLine = 0;
    int32_t rubyWidth = -1, rubyHeight = -1;   // -1: half of the text glyph
    std::string rubyFace;                      // empty: pageFontName
};
extern RubySettings rubySettings;
// The ruby glyph size in force.
int32_t RubyWidth();
int32_t RubyHeight();
// Ruby for a base text of span S pixels starting at (x, y).
void DrawRuby(int32_t x, int32_t y, std::string_view rubyText, int32_t span, bool toLayer, int32_t r,
              int32_t g, int32_t b);

// The right-click menu's drawing mode of DrawStringAt: the menu's glyph size, pitch, bold
// and shadow, the whole screen as the clip, no line breaks. firstLine, when set, runs
// before the first line drawn after the menu opened (it recomposes and shades the screen);
// the menu clears firstLineDone when it opens.
struct MenuTextMode {
    bool on = false;
    int32_t glyphWidth = 0, glyphHeight = 0, pitchX = 0, pitchY = 0, bold = 0, shadow = 0;
    bool firstLineDone = false;
    void (*firstLine)() = nullptr;
};
extern MenuTextMode menuTextMode;

// One line of text in the window's layout; column and line are cells, or pixels when
// negative. Returns the characters drawn (at most columns).
int32_t DrawStringAt(std::string_view text, int32_t* column, int32_t* line, int32_t colour);

void RenderStringPicture(ImageObject& object, const StringPictureSpec& spec);

// The layout of a text sprite.
struct TextSpriteLayout {
    int32_t columns = 0, rows = 0;
    int32_t glyphWidth = 0, glyphHeight = 0;
    int32_t pitchX = 0, pitchY = 0;
    int32_t bold = 0, shadow = 0;
    std::string face;   // CP932
};
// The text's cells into object: colour and mask halves per colour, a text image.
void RenderTextPicture(ImageObject& object, std::string_view text, const TextSpriteLayout& layout,
                       const std::vector<int32_t>& colours);
// One cell's size for the layout, margins included.
void TextCellSize(const TextSpriteLayout& layout, int32_t* width, int32_t* height);

extern const CommandTable glyphCommands;
// strsp, strsph, logsp, logsph, logsp2, logsph2.
extern const CommandTable textSpriteCommands;
void ResetGlyphsForGame();
