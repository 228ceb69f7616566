// The desktop's font rasteriser: CP932 text drawn as white-on-black coverage, and the
// list of faces for the font menu. Face names are the ones scripts use; a face that is
// not installed is matched to an installed Japanese one (docs/fonts.md).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FontSpec {
    std::string face;         // CP932; a leading "@" asks for the vertical glyph forms
    int32_t height = 0;       // cell height in pixels
    int32_t width = 0;        // average character width (half a full-width cell); 0: the face's own
    int32_t weight = 400;     // 700 bold; faces are drawn regular (bold is the caller's second drawing)
    int32_t escapement = 0;   // tenths of a degree; -900 runs the text downwards
    bool smooth = true;       // false: one-bit glyphs, no grey edge
};

// One byte per pixel, rows top-down.
struct CoverageBuffer {
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0, stride = 0;
};

// Draws the text with the top-left of its first cell at (x, y) (with escapement −900: the
// top-right, the text going down). Pixels keep the larger of old and new coverage, as white
// drawn over white would; what falls outside the buffer is not drawn. Two-byte characters
// advance a full cell, single bytes half of one (fixed pitch).
void DrawFontText(const FontSpec& font, std::string_view cp932, const CoverageBuffer& target,
                  int32_t x, int32_t y);

// The installed fixed-pitch Japanese families, CP932, sorted, without "@" forms.
std::vector<std::string> FixedPitchJapaneseFamilies();

// The family (UTF-8) and file a face name resolves to; empty when no font is installed.
std::string MatchedFontFamily(std::string_view cp932Face);
std::string MatchedFontFile(std::string_view cp932Face);
