// Ruby: the small glyphs above (or, in vertical text, beside) a base text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/module.h"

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
// rubyon, rubyon2, rubyoff.
extern const CommandTable rubyCommands;
