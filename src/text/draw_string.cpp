/*
 * Draws a whole string on the display in one call, at a text cell or at a pixel position. The
 * string's colour, and in menu mode the menu's sizes, are lent to the shared textWindow while the
 * characters are drawn, so the path from that swap to the restore must not be left early. Between
 * characters the kinsoku look-ahead decides whether to wrap before the line is full.
 */
#include "text/draw_string.h"

#include <algorithm>
#include <vector>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "graphics/composition.h"
#include "text/display.h"
#include "text/glyph_pixels.h"
#include "text/glyphs.h"
#include "text/kinsoku.h"
#include "text/text_window.h"

// While it is on, DrawStringAt clips to the whole screen, takes sizes and style from here and does
// not wrap.
MenuTextMode menuTextMode;

// Counts the unbreakable joins at the front of the text, one fewer than the characters they hold
// together. If the first of four characters may not end a line and the third may not start one,
// the first two joins hold, the next does not, and the result is 2. Single-byte characters are
// passed over, and characters starting beyond 128 bytes are not looked at.
int32_t KeepTogetherCount(std::string_view rest) {
    std::vector<const char*> collected;
    for (size_t i = 0; i < rest.size() && i < 128 && rest[i] != '\0';) {
        if (IsLeadByte(static_cast<unsigned char>(rest[i])) && i + 1 < rest.size()) {
            collected.push_back(rest.data() + i);
            i += 2;
        } else {
            ++i;
        }
    }
    const DisplaySettings& d = displaySettings;
    int32_t k = 0;
    auto at = [&](size_t n) { return reinterpret_cast<const unsigned char*>(collected[n]); };
    while (!d.kinsokuOff && size_t(k) + 2 <= collected.size() &&
           (InKinsokuSet(d.noLineEnd, at(size_t(k))) || InKinsokuSet(d.noLineStart, at(size_t(k) + 1))))
        ++k;
    return k;
}

namespace {

// Plain (mode 1) or outlined (mode 2) character into the display at (x, y).
void DrawPlainChar(Surface& display, const ClipRect& clip, std::string_view ch, int32_t x, int32_t y,
                   int32_t colour, bool outlined) {
    const TextWindow& tw = textWindow;
    int32_t cw = 0, chh = 0;
    uint8_t bgr[3], black[3] = {0, 0, 0};
    ColourBytes(colour, bgr);
    // The size is captured by reference and PlainCoverage overwrites it, so each coverage has to
    // be painted before the next is made. The ring goes first because the body must cover it.
    auto paint = [&](const std::vector<uint8_t>& cov, int32_t ox, int32_t oy, const uint8_t* c) {
        for (int32_t j = 0; j < chh; ++j)
            for (int32_t i = 0; i < cw; ++i) {
                int32_t px = ox + i, py = oy + j;
                if (!cov[size_t(j) * size_t(cw) + size_t(i)] || !Inside(display, px, py)) continue;
                if (px < clip.left || px > clip.right + 2 || py < clip.top || py > clip.bottom + 2) continue;
                uint8_t* p = PixelAt(display, px, py);
                p[0] = c[0];
                p[1] = c[1];
                p[2] = c[2];
            }
    };
    if (outlined) {
        std::vector<uint8_t> ring =
            PlainCoverage(tw.pageFontName, tw.vertical != 0, tw.glyphWidth, tw.glyphHeight, ch, true, &cw, &chh);
        paint(ring, x, y, black);
        std::vector<uint8_t> body =
            PlainCoverage(tw.pageFontName, tw.vertical != 0, tw.glyphWidth, tw.glyphHeight, ch, false, &cw, &chh);
        paint(body, x + 1, y + 1, bgr);
    } else {
        std::vector<uint8_t> body =
            PlainCoverage(tw.pageFontName, tw.vertical != 0, tw.glyphWidth, tw.glyphHeight, ch, false, &cw, &chh);
        paint(body, x, y, bgr);
    }
}

}  // namespace

int32_t DrawStringAt(std::string_view text, int32_t* column, int32_t* line, int32_t colour) {
    TextWindow& tw = textWindow;
    MenuTextMode& menu = menuTextMode;
    ClipRect clip = menu.on ? ClipRect{0, 0, engine.screenWidth - 1, engine.screenHeight - 1} : ClampedWindowRect();
    if (clip.left > clip.right || clip.top > clip.bottom) return 0;
    // The callback runs before the swap and so sees the window's own fields. The flag is raised
    // first, so drawing from inside the callback does not run it again.
    if (menu.on && !menu.firstLineDone) {
        menu.firstLineDone = true;
        if (menu.firstLine) menu.firstLine();
    }
    // The string's colour (and in the menu its font) for this call; the window's own
    // fields are put back afterwards.
    struct Fields { int32_t red, green, blue, gw, gh, px, py, bold, shadow; };
    const Fields saved{tw.textRed, tw.textGreen, tw.textBlue, tw.glyphWidth, tw.glyphHeight,
                       tw.pitchX, tw.pitchY, tw.bold, tw.shadow};
    tw.textRed = colour >> 16 & 0xFF;
    tw.textGreen = colour >> 8 & 0xFF;
    tw.textBlue = colour & 0xFF;
    if (menu.on) {
        tw.glyphWidth = menu.glyphWidth, tw.glyphHeight = menu.glyphHeight;
        tw.pitchX = menu.pitchX, tw.pitchY = menu.pitchY;
        tw.bold = menu.bold, tw.shadow = menu.shadow;
    }
    // A negative coordinate is a pixel position with its sign turned: column -120 means x = 120,
    // while column 0 is still the first cell. One negative value is enough to keep the caller's
    // column and line unchanged.
    const bool pixels = *column < 0 || *line < 0;
    int32_t x = *column < 0 ? -*column : tw.textLeft + *column * tw.pitchX;
    int32_t y = *line < 0 ? -*line : tw.textTop + *line * tw.pitchY;
    Surface& display = DisplaySurface();

    int32_t drawn = 0;
    for (size_t i = 0; i < text.size() && text[i] != '\0';) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        std::string_view ch = text.substr(i, size_t(CharBytes(text, i)));
        i += ch.size();
        bool inside = x >= clip.left && y >= clip.top && x + tw.pitchX <= clip.right && y + tw.pitchY <= clip.bottom;
        if (inside) {
            if (tw.glyphMode == 0) {
                DrawTextGlyphInto(display, true, ch, x, y);
            } else {
                // The cell is composed afresh and copied first, so the character replaces what the
                // display showed there. Its edges are inclusive: pitchX 26 gives x to x + 27, the
                // 28 pixels copied.
                ClipRect cell{x, y, x + tw.pitchX + 1, y + tw.pitchY + 1};
                Compose(&cell);
                CopyRect(display, x, y, tw.pitchX + 2, tw.pitchY + 2, CompositionSurface(), x, y);
                DrawPlainChar(display, clip, ch, x, y, colour, tw.glyphMode == 2);
            }
            ++drawn;
        }
        if (tw.vertical) y += tw.pitchY;
        else x += tw.pitchX;
        if (pixels) continue;
        *column += 1;
        if (menu.on) continue;
        // The look-ahead starts after the character just handled. With 20 columns, a column now at
        // 16 and a count of 2, 16 + 4 reaches 20 and the line breaks here.
        int32_t ahead = 2 * KeepTogetherCount(text.substr(i));
        if (*column + ahead >= tw.columns) {
            *column = 0;
            *line += 1;
            x = tw.textLeft;
            y += tw.pitchY;
        }
    }
    // The string appears at once: one frame shows it, not one a character (a frame of a
    // large screen costs the window host more than the glyphs do).
    if (drawn > 0) PresentDisplay();
    tw.textRed = saved.red, tw.textGreen = saved.green, tw.textBlue = saved.blue;
    tw.glyphWidth = saved.gw, tw.glyphHeight = saved.gh;
    tw.pitchX = saved.px, tw.pitchY = saved.py;
    tw.bold = saved.bold, tw.shadow = saved.shadow;
    // The next string starts on a fresh line; a wrap after the last character has already moved
    // there, so no second line is added.
    if (!pixels && *column != 0) {
        *column = 0;
        *line += 1;
    }
    // The count leaves out blanks and clipped characters, and is capped at one line's columns: 25
    // drawn with 20 columns returns 20.
    return std::min(drawn, std::max(tw.columns, 0));
}
