/*
 * Draws text into pictures that hold one cell per colour, each cell a colour half followed by a
 * mask half. Both public renderers fill in a layout and hand it to RenderCells, which sizes the
 * cell with TextCellSize, creates the surface, has LayOut turn the text into positioned coverage
 * maps once, and paints these into each cell. Writing direction and shadow offset come from the
 * global textWindow, and the ruby font from the ruby settings, so the result depends on their
 * state at the time of the call.
 */
#include "text/string_pictures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/readers.h"
#include "text/draw_string.h"
#include "text/glyph_pixels.h"
#include "text/glyphs.h"
#include "text/ruby.h"
#include "text/text_window.h"

// A glyph larger than its pitch sticks out past the last cell, so the excess is added once, not
// per column. Three columns of pitch 26 with 28-wide glyphs and a plain shadow give 78 + 2 + 1 + 2
// = 83. The sums are 64-bit so that huge pitches cannot wrap before the clamp.
void TextCellSize(const TextSpriteLayout& l, int32_t* width, int32_t* height) {
    int64_t w = int64_t(l.pitchX) * l.columns, h = int64_t(l.pitchY) * l.rows;
    if (l.glyphWidth > l.pitchX) w += int64_t(l.glyphWidth) - l.pitchX;
    if (l.glyphHeight > l.pitchY) h += int64_t(l.glyphHeight) - l.pitchY;
    if (textWindow.shadowOffsetSet && l.shadow) {
        w += std::abs(int64_t(textWindow.shadowDx));
        h += std::abs(int64_t(textWindow.shadowDy));
    } else if (l.shadow) {
        w += 1;
    }
    // Sizes no picture can have are held at the limit; the picture is then refused.
    *width = int32_t(std::clamp<int64_t>(w + 2, 1, kMaxPictureSide + 1));
    *height = int32_t(std::clamp<int64_t>(h + 2, 1, kMaxPictureSide + 1));
}

namespace {

// Position is relative to the cell's corner and may lie outside it. Coverage holds w * h bytes row
// by row, where 0 leaves the pixel untouched.
struct PlacedGlyph {
    int32_t x, y, w, h;
    std::vector<uint8_t> coverage;
    bool outline;   // mode 2's black ring: drawn black, before the body
};

// The glyphs of a text laid out in a cell: horizontal or vertical, automatic line breaks
// with the keep-together test, `\` and line feeds, ruby groups above (or beside) the base.
std::vector<PlacedGlyph> LayOut(std::string_view text, const TextSpriteLayout& l, int32_t mode, bool oneLine,
                                int32_t ox, int32_t oy) {
    std::vector<PlacedGlyph> glyphs;
    const bool vertical = textWindow.vertical != 0;
    GlyphFont font;
    font.face = l.face;
    font.width = l.glyphWidth;
    font.height = l.glyphHeight;
    font.bold = l.bold > 0;
    font.vertical = vertical;
    int32_t column = 0, line = 0;
    auto cellX = [&] { return vertical ? ox + (l.columns - line - 1) * l.pitchX : ox + column * l.pitchX; };
    auto cellY = [&] { return vertical ? oy + column * l.pitchY : oy + line * l.pitchY; };
    const int32_t perLine = vertical ? l.rows : l.columns;
    const int32_t lines = vertical ? l.columns : l.rows;

    auto place = [&](std::string_view ch, const GlyphFont& f, int32_t x, int32_t y) {
        // Checked before the coverage buffer is sized from these numbers; a glyph that fails is
        // skipped but still takes up its cell.
        if (f.width <= 0 || f.height <= 0 || f.width > kMaxGlyphSide || f.height > kMaxGlyphSide) return;
        if (mode == 0) {
            PlacedGlyph p{x, y, f.width, f.height, std::vector<uint8_t>(size_t(f.width) * size_t(f.height)), false};
            SmoothGlyph(glyphScratch, f, ch, p.coverage.data());
            glyphs.push_back(std::move(p));
            return;
        }
        int32_t cw = 0, chh = 0;
        if (mode == 2) {
            glyphs.push_back({x, y, 0, 0, PlainCoverage(f.face, f.vertical, f.width, f.height, ch, true, &cw, &chh), true});
            glyphs.back().w = cw;
            glyphs.back().h = chh;
        }
        // In mode 2 the body sits one pixel right and down from its ring's corner. PlainCoverage
        // reports its size during this call, so w and h are stored afterwards.
        glyphs.push_back({x + (mode == 2), y + (mode == 2), 0, 0,
                          PlainCoverage(f.face, f.vertical, f.width, f.height, ch, false, &cw, &chh), false});
        glyphs.back().w = cw;
        glyphs.back().h = chh;
    };
    auto newLine = [&] {
        column = 0;
        ++line;
    };

    int32_t rubyStartX = 0, rubyStartY = 0, rubyBaseCells = 0;
    bool inBase = false, inRuby = false;
    std::string rubyText;
    for (size_t i = 0; i < text.size() && text[i] != '\0';) {
        char c = text[i];
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        if (!oneLine && (c == '\n' || c == '\\')) {
            ++i;
            newLine();
            continue;
        }
        if (c == '(' && !inBase && !inRuby) {
            inBase = true;
            // The ruby is anchored where the base begins, and stays there even if the base wraps
            // onto the next line.
            rubyStartX = cellX();
            rubyStartY = cellY();
            rubyBaseCells = 0;
            ++i;
            continue;
        }
        if (c == '/' && inBase) {
            inBase = false;
            inRuby = true;
            rubyText.clear();
            ++i;
            continue;
        }
        // Ruby is placed here, once its length and the number of base cells are both known; a
        // group that is never closed draws no ruby.
        if (c == ')' && inRuby) {
            inRuby = false;
            GlyphFont rf = font;
            rf.width = RubyWidth();
            rf.height = RubyHeight();
            rf.heavy = true;
            rf.bold = false;
            if (!rubySettings.rubyFace.empty()) rf.face = rubySettings.rubyFace;
            int32_t n = int32_t(rubyText.size());
            if (rf.width > 0 && rf.height > 0 && n > 0) {
                int32_t span = rubyBaseCells * (vertical ? l.pitchY : l.pitchX);
                // n counts bytes, two to a character. Horizontally, two base cells of pitch 26 and
                // three ruby characters give span 52, n 6 and step 104 / 7 = 14; with 10-wide ruby
                // the offset is 2, so they start at 2, 16 and 30. The n / 2 test avoids dividing
                // by zero for a single byte.
                int32_t step = vertical ? std::max(rf.height, n / 2 > 0 ? (span / (n / 2)) / 2 : 0) : (2 * span) / (n + 1);
                int32_t size = vertical ? rf.height : rf.width;
                int32_t offset = step > size ? (step - size) / 2 : 0;
                for (int32_t k = 0; 2 * k < n; ++k) {
                    std::string_view rc = std::string_view(rubyText).substr(size_t(2 * k), 2);
                    if (vertical) place(rc, rf, rubyStartX + l.glyphWidth, rubyStartY + offset + k * step);
                    else place(rc, rf, rubyStartX + offset + k * step, rubyStartY - rf.height);
                }
            }
            ++i;
            continue;
        }
        std::string_view ch = text.substr(i, size_t(CharBytes(text, i)));
        i += ch.size();
        if (inRuby) {
            rubyText.append(ch);
            continue;
        }
        // Characters past the last line are not placed, but the scan goes on to the end of the
        // text.
        if (line < lines || oneLine) place(ch, font, cellX(), cellY());
        if (inBase) ++rubyBaseCells;
        ++column;
        if (oneLine) continue;
        // With k at 0 the line breaks when it is full; a larger k breaks it earlier, so ten cells
        // with k 1 end the line after nine characters.
        int32_t k = KeepTogetherCount(text.substr(i));
        if (column + k >= perLine) newLine();
    }
    return glyphs;
}

void RenderCells(ImageObject& object, std::string_view text, const TextSpriteLayout& l,
                 std::vector<int32_t> colours, int32_t mode, bool oneLine) {
    if (colours.empty()) colours.push_back(0xFFFFFF);
    int32_t cellW = 0, cellH = 0;
    TextCellSize(l, &cellW, &cellH);
    const int32_t n = int32_t(colours.size());
    const bool offsetShadow = textWindow.shadowOffsetSet && l.shadow;
    // Without a set offset the shadow falls one pixel to the right, matching the single pixel
    // TextCellSize adds.
    const int32_t sdx = offsetShadow ? textWindow.shadowDx : 1, sdy = offsetShadow ? textWindow.shadowDy : 0;
    const bool shadow = l.shadow && mode == 0;
    // A shadow going left or up would leave the cell, so the text moves the other way: with an
    // offset of -3 the glyphs start at 3 and their shadow at 0.
    const int32_t ox = offsetShadow && sdx < 0 ? -sdx : 0, oy = offsetShadow && sdy < 0 ? -sdy : 0;

    std::string name = object.name;
    // A picture too large to hold (absurd sizes or pitches) stays empty.
    if (!PictureSizeAllowed(2 * int64_t(cellW) * n, cellH)) cellW = cellH = 0;
    CreateSurface(object, 2 * cellW * n, cellH, 24);
    object.name = name;
    object.cellCount = n;
    // The cells are colour variants of the same text, not frames, so they must not animate.
    object.cellInterval = kNoAnimation;
    object.cellIntervals.clear();
    object.loopMode = 3;
    object.cell = 0;
    object.alpha = 255;
    object.transMode = TransMode::Alpha;
    object.isTextImage = 1;
    Surface& s = object.surface;
    if (!HasPicture(s)) return;
    std::vector<PlacedGlyph> glyphs = LayOut(text, l, mode, oneLine, ox, oy);

    for (int32_t cell = 0; cell < n; ++cell) {
        const int32_t base = 2 * cellW * cell;
        uint8_t bgr[3];
        ColourBytes(colours[size_t(cell)], bgr);
        // The mask starts at 255, fully transparent, because the drawing below can only lower it.
        for (int32_t y = 0; y < cellH; ++y) std::memset(RowAt(s, y) + size_t(base + cellW) * 3, 255, size_t(cellW) * 3);
        auto maskAt = [&](int32_t x, int32_t y) { return RowAt(s, y) + size_t(base + cellW + x) * 3; };
        auto colourAt = [&](int32_t x, int32_t y) { return RowAt(s, y) + size_t(base + x) * 3; };
        auto inCell = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < cellW && y < cellH; };
        // Each glyph's shadow is laid down before its own body, so the body covers it where they
        // overlap.
        for (const PlacedGlyph& g : glyphs) {
            for (int32_t j = 0; j < g.h; ++j)
                for (int32_t i = 0; i < g.w; ++i) {
                    uint8_t a = g.coverage[size_t(j) * size_t(g.w) + size_t(i)];
                    if (!a) continue;
                    int32_t x = g.x + i + sdx, y = g.y + j + sdy;
                    if (shadow && inCell(x, y)) {
                        uint8_t* m = maskAt(x, y);
                        // The mask is inverse coverage, and the strongest coverage wins instead of
                        // adding up: 100 and then 180 on one pixel leave 155, then 75.
                        uint8_t v = std::min<uint8_t>(m[0], uint8_t(255 - a));
                        m[0] = m[1] = m[2] = v;
                        uint8_t* c = colourAt(x, y);
                        c[0] = c[1] = c[2] = 0;
                    }
                }
            for (int32_t j = 0; j < g.h; ++j)
                for (int32_t i = 0; i < g.w; ++i) {
                    uint8_t a = g.coverage[size_t(j) * size_t(g.w) + size_t(i)];
                    int32_t x = g.x + i, y = g.y + j;
                    if (!a || !inCell(x, y)) continue;
                    uint8_t* m = maskAt(x, y);
                    uint8_t v = std::min<uint8_t>(m[0], uint8_t(255 - a));
                    m[0] = m[1] = m[2] = v;
                    uint8_t* c = colourAt(x, y);
                    if (g.outline) {
                        c[0] = c[1] = c[2] = 0;
                    } else if (mode != 0 || c[0] == 0 || c[1] == 0 || c[2] == 0) {
                        c[0] = T(bgr[0], a);
                        c[1] = T(bgr[1], a);
                        c[2] = T(bgr[2], a);
                    }
                }
        }
    }
}

}  // namespace

// Uses mode 0 with line breaks, and follows the text window's writing direction.
void RenderTextPicture(ImageObject& object, std::string_view text, const TextSpriteLayout& layout,
                       const std::vector<int32_t>& colours) {
    RenderCells(object, text, layout, colours, 0, false);
}

void RenderStringPicture(ImageObject& object, const StringPictureSpec& spec) {
    const TextWindow& tw = textWindow;
    const SpriteFont& sf = tw.spriteFont;
    TextSpriteLayout l;
    // A sprite font width of -1 means that none is set, and the text window's font is used.
    if (sf.glyphWidth != -1) {
        l = {0, 1, sf.glyphWidth, sf.glyphHeight, sf.pitchX, sf.pitchY, sf.bold, sf.shadow, sf.faceName};
    } else {
        l = {0, 1, tw.glyphWidth, tw.glyphHeight, tw.pitchX, tw.pitchY, tw.bold, tw.shadow, tw.pageFontName};
    }
    // An explicit size replaces the glyph size and pitches but keeps face, bold and shadow. The
    // spec's pitch is a gap: width 26 with pitch 2 advances by 28.
    if (spec.sized) {
        l.glyphWidth = spec.fontWidth;
        l.glyphHeight = spec.fontHeight;
        l.pitchX = spec.fontWidth + spec.pitch;
        l.pitchY = spec.fontHeight;
    }
    // Keeps the glyph size within 1 to 1024; the pitches, already worked out, are left as they
    // are.
    if (l.glyphWidth <= 0 || l.glyphHeight <= 0 || l.glyphWidth > 1024 || l.glyphHeight > 1024) {
        l.glyphWidth = std::clamp(l.glyphWidth, 1, 1024);
        l.glyphHeight = std::clamp(l.glyphHeight, 1, 1024);
    }
    // A negative text type takes the window's glyph mode; a result outside 0 to 2 falls back to 0.
    int32_t mode = spec.textType < 0 ? tw.glyphMode : spec.textType;
    if (mode < 0 || mode > 2) mode = 0;
    // One line: as many cells as characters, two bytes each.
    int32_t count = 0;
    for (size_t i = 0; i < spec.text.size() && spec.text[i] != '\0';) {
        if (IsBlank(spec.text[i])) {
            ++i;
            continue;
        }
        i += size_t(CharBytes(spec.text, i));
        ++count;
    }
    // Empty or blank text still gets one column, so the cell keeps a width.
    l.columns = std::max(count, 1);
    int32_t vertical = textWindow.vertical;
    // LayOut reads the direction from the global window, so it is switched to horizontal for this
    // call and put back afterwards.
    textWindow.vertical = 0;
    RenderCells(object, spec.text, l, spec.colours, mode, true);
    textWindow.vertical = vertical;
}
