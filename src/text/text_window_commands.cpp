// The setting commands of the text window, its fonts and its text colours.
#include <algorithm>
#include <string>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/readers.h"
#include "graphics/composition.h"
#include "graphics/image_load.h"
#include "graphics/sprites.h"
#include "text/backlog.h"
#include "text/glyphs.h"
#include "text/text_window.h"

namespace {

// Reads the operands of the script commands that configure the text window and stores most of them
// in the shared textWindow; a few display settings go to screen instead. Handlers take operands
// from the script's read position strictly left to right, so the order of the reads is the
// command's syntax. Many commands only store values for later drawing, while the setwindow,
// textoff and texthide groups also hide, recompose or present the window at once. Sprite numbers
// given to windowchip collect in windowChips, up to this limit, and texton and textoff switch
// those sprites together with the window.
constexpr size_t kMaxWindowChips = 1000;

void RepaintWholeScreen() {
    PresentDisplay();
}

// "#rrggbb" at the read position, or a string expression holding one.
int32_t ReadColourOperand() {
    SkipBlanks();
    if (PeekByte() == '#') {
        int32_t colour = ReadColor();
        // The colour takes seven bytes, the # and six digits, and the read position is moved past
        // them here.
        engine.scriptPos += 7;
        return colour;
    }
    std::string text;
    ReadStringExpr(&text);
    int32_t colour = 0;
    bool ok = text.size() == 7 && text[0] == '#';
    for (size_t i = 1; ok && i < 7; ++i) {
        char c = FoldLower(text[i]);
        // Letters are folded first, so both cases of a hex digit pass; -1 marks any other
        // character and ends the loop through ok.
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        ok = digit >= 0;
        // Four bits per digit with the first digit highest: "#ff8000" becomes 0xFF8000, red in
        // bits 16 to 23.
        colour = colour << 4 | digit;
    }
    if (!ok) ReportError("構文エラー", Utf8ToCp932("色指定は#rrggbbです。"));
    return colour;
}

// The window background: "#rrggbb" (windowImage released) or a picture (windowImage loaded).
// Returns true for a picture.
bool ReadWindowBackground() {
    TextWindow& tw = textWindow;
    SkipBlanks();
    if (PeekByte() == '#') {
        tw.windowColour = ReadColor();
        engine.scriptPos += 7;
        FreeImage(tw.windowImage);
        tw.windowImageName.clear();
        return false;
    }
    tw.windowColour = -1;
    ReadStringExpr(&tw.windowImageName);
    // The name is cut before loading, so the stored name is exactly the one that was loaded.
    if (tw.windowImageName.size() > 255) tw.windowImageName.resize(255);
    LoadImage(tw.windowImage, tw.windowImageName);
    return true;
}

void SetWindow(bool flushBacklog) {
    TextWindow& tw = textWindow;
    // Hiding the window and starting the new page come before any operand is stored, so both still
    // work with the old geometry and fonts.
    HideTextWindow();
    StartNewPage();
    if (flushBacklog) FlushBacklog();
    tw.textLeft = ReadExpression();
    ExpectComma();
    tw.textTop = ReadExpression();
    ExpectComma();
    tw.columns = ReadExpression();
    ExpectComma();
    tw.rows = ReadExpression();
    if (tw.columns < 0 || tw.rows < 0) ReportError("エラー", Utf8ToCp932("setwindowの縦横文字数指定が間違っています。"));
    ExpectComma();
    tw.glyphWidth = ReadExpression();
    ExpectComma();
    tw.glyphHeight = ReadExpression();
    ExpectComma();
    // The script gives the gap between characters, but the pitch is stored as glyph size plus gap:
    // a glyph height of 26 with a gap of 2 gives a pitchY of 28.
    tw.pitchX = tw.glyphWidth + ReadExpression();
    ExpectComma();
    tw.pitchY = tw.glyphHeight + ReadExpression();
    ExpectComma();
    tw.textSpeed = ReadExpression();
    ExpectComma();
    tw.bold = ReadExpression();
    ExpectComma();
    tw.shadow = ReadExpression();
    ExpectComma();
    // The kind of background decides the rest of the syntax: a picture supplies its own size, so
    // only a colour is followed by the right and bottom operands.
    bool picture = ReadWindowBackground();
    ExpectComma();
    tw.windowLeft = ReadExpression();
    ExpectComma();
    tw.windowTop = ReadExpression();
    if (picture) {
        // The edges are inclusive, hence the -1: a cell 640 wide placed at 0 ends at 639. The
        // width is that of one cell, not of the whole surface.
        tw.windowRight = tw.windowLeft + CellWidth(tw.windowImage) - 1;
        tw.windowBottom = tw.windowTop + tw.windowImage.surface.height - 1;
    } else {
        ExpectComma();
        tw.windowRight = ReadExpression();
        ExpectComma();
        tw.windowBottom = ReadExpression();
    }
    RepaintWholeScreen();
}

// setwindow tl, tt, cols, rows, gw, gh, sx, sy, speed, bold, shadow, #rrggbb, wl, wt, wr, wb
// setwindow tl, tt, cols, rows, gw, gh, sx, sy, speed, bold, shadow, picture, wl, wt
void CmdSetwindow() { SetWindow(true); }

// setwindow3 — as setwindow, the backlog kept
void CmdSetwindow3() { SetWindow(false); }

// setwindow2 #rrggbb | picture — the window background only
void CmdSetwindow2() {
    TextWindow& tw = textWindow;
    auto dirtyWindow = [&] {
        AddDirty(tw.windowLeft, tw.windowTop, tw.windowRight, tw.windowBottom);
    };
    dirtyWindow();
    // With this flag cleared the composition leaves the window out, so ComposeDirty restores what
    // lies behind it and the new background is not drawn over the old one.
    tw.windowInComposition = 0;
    tw.windowShown = 0;
    ComposeDirty();
    ReadWindowBackground();
    DrawTextWindow(CompositionSurface(), nullptr);
    // Reading the background does not change the window's edges, even for a picture of another
    // size, so this marks the same rectangle as the first call.
    dirtyWindow();
    tw.windowInComposition = 1;
    tw.windowShown = 1;
    ShowWithEffect(ClipRect{0, 0, engine.screenWidth - 1, engine.screenHeight - 1}, false);
    RepaintWholeScreen();
}

void ShowChips(bool visible) {
    for (int32_t n : textWindow.windowChips) {
        // CmdWindowchip stores numbers unchecked, so the range is tested here before SpriteAt is
        // called.
        if (n < 0 || n >= kSpriteCount) continue;
        Sprite& s = SpriteAt(n);
        s.visible = visible ? 1 : 0;
        AddSpriteDirty(s);
    }
}

// Recomposes the window (one pixel wider each way) and shows it with the window effect.
void RecomposeWindow() {
    const TextWindow& tw = textWindow;
    // The extra column and row can pass the screen edge: on a screen 640 wide a right edge of 640
    // becomes 641 and is clamped to 639.
    ClipRect r{tw.windowLeft, tw.windowTop, tw.windowRight + 1, tw.windowBottom + 1};
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, engine.screenWidth - 1);
    r.bottom = std::min(r.bottom, engine.screenHeight - 1);
    // A window wholly off the screen leaves an inverted rectangle, and then nothing is composed or
    // shown.
    if (r.left > r.right || r.top > r.bottom) return;
    Compose(&r);
    ShowWithEffect(r, true);
}

// textoff
void CmdTextoff() {
    // The sprites are made invisible and marked dirty first, so they are already off when the
    // window is hidden.
    ShowChips(false);
    HideTextWindow();
}

// texton
void CmdTexton() {
    ShowChips(true);
    // Must be set before recomposing, because the composition draws the window only while this
    // flag and textMode are set.
    textWindow.windowInComposition = 1;
    RecomposeWindow();
}

// texthide
void CmdTexthide() {
    textWindow.textHidden = 1;
    RecomposeWindow();
}

// textshow
void CmdTextshow() {
    textWindow.textHidden = 0;
    RecomposeWindow();
}

// textmode n
void CmdTextmode() {
    int32_t n = ReadExpression();
    // The window is hidden while the old textMode still holds, since that mode takes part in
    // deciding whether the composition draws it.
    if (textWindow.windowShown) HideTextWindowFirst();
    textWindow.textMode = n;
}

// erasetextwindow n — 0 the window stays, 1 it is hidden, 2 hidden except by ld, cl, tal
void CmdErasetextwindow() {
    int32_t n = ReadExpression();
    textWindow.eraseMode = n;
    textWindow.keepOnStandingChange = 0;
    // Mode 2 is stored as eraseMode 1 plus a separate flag, so eraseMode itself is not left at 2.
    if (n == 2) {
        textWindow.eraseMode = 1;
        textWindow.keepOnStandingChange = 1;
    }
}

// windowchip sprite
void CmdWindowchip() {
    int32_t n = ReadExpression();
    if (textWindow.windowChips.size() < kMaxWindowChips) textWindow.windowChips.push_back(n);
}

// font face / setfont face
void CmdFont() {
    // Only textFontName changes; pageFontName keeps the face of the current page.
    ReadStringExpr(&textWindow.textFontName);
    if (textWindow.textFontName.size() > 255) textWindow.textFontName.resize(255);
}

// defaultfont face
void CmdDefaultfont() {
    ReadStringExpr(&textWindow.defaultFontName);
    if (textWindow.defaultFontName.size() > 255) textWindow.defaultFontName.resize(255);
}

// spfont clear | spfont face [, gw, gh, sx, sy, bold, shadow]
void CmdSpfont() {
    TextWindow& tw = textWindow;
    SpriteFont& sf = tw.spriteFont;
    SkipBlanks();
    if (PeekByte() == 'c') {
        std::string word;
        ReadToken(&word);
        if (word != "clear") ReportError("エラー", Utf8ToCp932("spfontの引数は、文字列もしくはclearです。"));
        // A width of -1 alone means no sprite font; the other fields keep their old values.
        sf.glyphWidth = -1;
        return;
    }
    ReadStringExpr(&sf.faceName);
    if (sf.faceName.size() > 255) sf.faceName.resize(255);
    SkipBlanks();
    // Without metrics the font takes a copy of the window's present values, so a later setwindow
    // does not alter it.
    if (!NextIsComma()) {
        sf.glyphWidth = tw.glyphWidth;
        sf.glyphHeight = tw.glyphHeight;
        sf.pitchX = tw.pitchX;
        sf.pitchY = tw.pitchY;
        sf.bold = tw.bold;
        sf.shadow = tw.shadow;
        return;
    }
    // All six operands are read before any is stored. The third and fourth are gaps, added to the
    // glyph size as in setwindow: width 24 with gap 2 gives pitchX 26.
    int32_t v[6];
    for (int32_t& x : v) {
        ExpectComma();
        x = ReadExpression();
    }
    sf.glyphWidth = v[0];
    sf.glyphHeight = v[1];
    sf.pitchX = v[0] + v[2];
    sf.pitchY = v[1] + v[3];
    sf.bold = v[4];
    sf.shadow = v[5];
}

// shadedistance dx, dy
void CmdShadedistance() {
    int32_t dx = ReadExpression();
    ExpectComma();
    int32_t dy = ReadExpression();
    // A separate flag is needed because 0, 0 is itself an offset that a script may set.
    textWindow.shadowOffsetSet = 1;
    textWindow.shadowDx = dx;
    textWindow.shadowDy = dy;
}

// mojitype n — 0 smoothed, 1 plain, 2 outlined
void CmdMojitype() { textWindow.glyphMode = ReadExpression(); }

// setcolor n, #rrggbb
void CmdSetcolor() {
    int32_t n = ReadExpression();
    ExpectComma();
    // The number is checked before the colour is read, as it indexes a table of 256 entries.
    if (n < 0 || n > 255) ReportError("エラー", Utf8ToCp932("setcolorの番号は0-255です"));
    textWindow.colourTable[n] = ReadColourOperand();
}

// underline y
void CmdUnderline() { screen.standingBase = ReadExpression(); }

// noteraseman
void CmdNoteraseman() { screen.keepStandingPictures = true; }

// btnnowindowerase
void CmdBtnnowindowerase() { textWindow.buttonWaitKeepsWindow = 1; }

}  // namespace

// Each handler starts at its command's first operand; font and setfont share one.
const CommandEntry kTextWindowCommandList[] = {
    {"setwindow", CmdSetwindow},
    {"setwindow2", CmdSetwindow2},
    {"setwindow3", CmdSetwindow3},
    {"textoff", CmdTextoff},
    {"texton", CmdTexton},
    {"texthide", CmdTexthide},
    {"textshow", CmdTextshow},
    {"textmode", CmdTextmode},
    {"erasetextwindow", CmdErasetextwindow},
    {"windowchip", CmdWindowchip},
    {"font", CmdFont},
    {"setfont", CmdFont},
    {"defaultfont", CmdDefaultfont},
    {"spfont", CmdSpfont},
    {"shadedistance", CmdShadedistance},
    {"mojitype", CmdMojitype},
    {"setcolor", CmdSetcolor},
    {"underline", CmdUnderline},
    {"noteraseman", CmdNoteraseman},
    {"btnnowindowerase", CmdBtnnowindowerase},
};
const CommandTable textWindowCommands{kTextWindowCommandList};
