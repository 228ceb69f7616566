/*
 * Draws small glyphs spread over the width or height of a base text, and reads the script commands
 * that set their size and face. The commands only change rubySettings, which DrawRuby consults at
 * each call, so a new setting affects later drawings and not those already on the screen. Glyphs
 * come from SmoothGlyph, with a scratch of their own but the same cache as the main text.
 */
#include "text/ruby.h"

#include <vector>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "graphics/composition.h"
#include "text/glyph_pixels.h"
#include "text/glyphs.h"
#include "text/text_window.h"

RubySettings rubySettings;

int32_t RubyWidth() { return rubySettings.rubyWidth == -1 ? textWindow.glyphWidth / 2 : rubySettings.rubyWidth; }
// The width alone decides whether the default applies, for the height too: a text glyph of 26 × 26
// then gives 13 × 13.
int32_t RubyHeight() {
    return rubySettings.rubyWidth == -1 ? textWindow.glyphHeight / 2 : rubySettings.rubyHeight;
}

void DrawRuby(int32_t x, int32_t y, std::string_view rubyText, int32_t span, bool toLayer, int32_t r,
              int32_t g, int32_t b) {
    const TextWindow& tw = textWindow;
    GlyphFont font;
    font.width = RubyWidth();
    font.height = RubyHeight();
    font.heavy = true;
    font.vertical = tw.vertical != 0;
    font.face = rubySettings.rubyFace.empty() ? tw.pageFontName : rubySettings.rubyFace;
    const int32_t rw = font.width, rh = font.height;
    if (rw <= 0 || rh <= 0 || rw > kMaxGlyphSide || rh > kMaxGlyphSide || rubyText.empty()) return;

    const int32_t n = int32_t(rubyText.size());
    int32_t ox = x, oy = y - rh, step = 0, offset = 0;
    if (font.vertical) {
        ox = x + tw.glyphWidth;
        oy = y;
        // A text of one byte makes n / 2 zero, so the division is avoided and the glyph height
        // serves as the step.
        step = n / 2 > 0 ? (span / (n / 2)) / 2 : rh;
        if (step < rh) step = rh;
        if (step > rh) offset = (step - rh) / 2;
    } else {
        // n counts bytes, two to a character. For n = 4, span = 52 and rw = 13 the step is 104 / 5
        // = 20 and the offset 3, so glyphs start at x + 3 and x + 23. A long ruby text can push
        // the step below rw; its glyphs then overlap and the offset stays 0.
        step = (2 * span) / (n + 1);
        if (step > rw) offset = (step - rw) / 2;
    }
    uint8_t bgr[3];
    ColourBytes((r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF), bgr);
    Surface& display = DisplaySurface();
    std::vector<uint8_t> coverage(size_t(rw) * size_t(rh));
    int32_t k = 0;
    for (size_t i = 0; i < rubyText.size(); i += 2, ++k) {
        SmoothGlyph(rubyScratch, font, rubyText.substr(i, 2), coverage.data());
        int32_t gx = font.vertical ? ox : ox + offset + k * step;
        int32_t gy = font.vertical ? oy + offset + k * step : oy;
        for (int32_t j = 0; j < rh; ++j)
            for (int32_t ii = 0; ii < rw; ++ii) {
                uint8_t a = coverage[size_t(j) * size_t(rw) + size_t(ii)];
                int32_t px = gx + ii, py = gy + j;
                if (Inside(display, px, py)) {
                    BlendPixel(PixelAt(display, px, py), a, bgr);
                    // Columns run left to right, so the darkened neighbour is blended with its own
                    // coverage next and the glyph stays on top of its shadow.
                    if (tw.shadow && a > 64 && Inside(display, px + 1, py)) {
                        uint8_t* q = PixelAt(display, px + 1, py);
                        q[0] /= 4;
                        q[1] /= 4;
                        q[2] /= 4;
                    }
                }
                // Pixels without coverage are skipped, so the blank parts of a ruby cell do not
                // erase text already in the layer. The shadow is not stored there.
                if (toLayer && a && Inside(textLayer.surface, px, py)) {
                    uint8_t* p = PixelAt(textLayer.surface, px, py);
                    p[0] = T(bgr[0], a);
                    p[1] = T(bgr[1], a);
                    p[2] = T(bgr[2], a);
                    MaskRowAt(py)[px] = a;
                }
            }
    }
    PresentDisplay();
}

namespace {

// rubyon [w, h [, face]] — ruby glyph size and face, or half the text glyph in the page face
void ReadRubyOperands() {
    // A statement separator or a comment ends the operands like the line end: skipping
    // them would read the next command as a size.
    SkipBlanks();
    char next = char(PeekByte());
    if (next == '\0' || next == '\n' || next == '\r' || next == ':' || next == ';') {
        rubySettings.rubyWidth = rubySettings.rubyHeight = -1;
        rubySettings.rubyFace.clear();
        return;
    }
    // Once a width is given, the height must follow; only the face is optional, and leaving it out
    // returns to the page's face.
    rubySettings.rubyWidth = ReadExpression();
    ExpectComma();
    rubySettings.rubyHeight = ReadExpression();
    SkipBlanks();
    if (NextIsComma()) {
        ExpectComma();
        ReadStringExpr(&rubySettings.rubyFace);
    } else {
        rubySettings.rubyFace.clear();
    }
}

// rubyon [w, h [, face]]
void CmdRubyon() {
    rubySettings.rubyOn = 1;
    ReadRubyOperands();
}

// rubyon2 [w, h [, face]]
void CmdRubyon2() {
    // Leaves rubyOn as it is, just as rubyon leaves rubyPerLine, so both can be set at once.
    rubySettings.rubyPerLine = 1;
    ReadRubyOperands();
}

// rubyoff
void CmdRubyoff() {
    // Size and face survive, but the next rubyon or rubyon2 sets them anew.
    rubySettings.rubyOn = 0;
    rubySettings.rubyPerLine = 0;
}

}  // namespace

const CommandEntry kRubyCommandList[] = {
    {"rubyon", CmdRubyon},
    {"rubyon2", CmdRubyon2},
    {"rubyoff", CmdRubyoff},
};
const CommandTable rubyCommands{kRubyCommandList};
