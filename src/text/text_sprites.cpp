// Text sprites: strsp, logsp and logsp2 with their hidden forms. The text is laid out with
// the command's (or the window's) font and drawn into the sprite as a text picture.
#include <string>
#include <vector>

#include "engine/dispatcher.h"
#include "engine/readers.h"
#include "graphics/composition.h"
#include "graphics/sprites.h"
#include "text/glyphs.h"
#include "text/string_pictures.h"
#include "text/text_window.h"

namespace {

enum class Form { Own, Window, WindowWithOwnFont };

// The sprite gets the picture; the window's fields are not changed.
void RenderTextSprite(Form form, bool show) {
    int32_t n = ReadExpression();
    ExpectComma();
    Sprite& sprite = SpriteAt(n);
    std::string text;
    ReadStringExpr(&text);
    HideTextWindowFirst();
    if (!sprite.name.empty() && sprite.visible) AddSpriteDirty(sprite);

    const TextWindow& tw = textWindow;
    TextSpriteLayout l{tw.columns, tw.rows, tw.glyphWidth, tw.glyphHeight, tw.pitchX, tw.pitchY,
                       tw.bold,    tw.shadow, tw.pageFontName};
    if (tw.spriteFont.glyphWidth != -1) l.face = tw.spriteFont.faceName;
    ExpectComma();
    int32_t x = ReadExpression();
    ExpectComma();
    int32_t y = ReadExpression();
    if (form == Form::Own) {
        ExpectComma();
        l.columns = ReadExpression();
        ExpectComma();
        l.rows = ReadExpression();
    }
    if (form != Form::Window) {
        ExpectComma();
        l.glyphWidth = ReadExpression();
        ExpectComma();
        l.glyphHeight = ReadExpression();
        ExpectComma();
        l.pitchX = l.glyphWidth + ReadExpression();
        ExpectComma();
        l.pitchY = l.glyphHeight + ReadExpression();
    }
    if (form == Form::Own) {
        ExpectComma();
        l.bold = ReadExpression();
        ExpectComma();
        l.shadow = ReadExpression();
    }
    std::vector<int32_t> colours;
    while (NextIsComma()) {
        ExpectComma();
        SkipBlanks();
        if (PeekByte() == '#') {
            colours.push_back(ReadColor());
            engine.scriptPos += 7;
        } else {
            std::string spec;
            ReadStringExpr(&spec);
            int32_t c = 0;
            for (size_t i = 1; i < spec.size() && i < 7; ++i) {
                char d = FoldLower(spec[i]);
                c = c << 4 | (d >= 'a' ? d - 'a' + 10 : d - '0');
            }
            colours.push_back(c & 0xFFFFFF);
        }
    }
    // Sizes past what a picture may hold leave the sprite without a picture.
    int64_t width = int64_t(l.columns) * l.pitchX, height = int64_t(l.rows) * l.pitchY;
    bool drawable = l.columns >= 0 && l.rows >= 0 && l.glyphWidth > 0 && l.glyphHeight > 0 &&
                    l.glyphWidth <= kMaxGlyphSide && l.glyphHeight <= kMaxGlyphSide &&
                    width <= kMaxPictureSide && height <= kMaxPictureSide;

    sprite.x = x;
    sprite.y = y;
    if (drawable) RenderTextPicture(sprite.image, text, l, colours);
    else FreeImage(sprite.image);
    sprite.image.name = "bklg";
    sprite.name = "bklg";
    sprite.visible = show ? 1 : 0;
    if (show) AddSpriteDirty(sprite);
}

// strsp n, text, x, y, columns, rows, gw, gh, char spacing, line spacing, bold, shadow [, #rrggbb...]
void CmdStrsp() { RenderTextSprite(Form::Own, true); }
// strsph — as strsp, left hidden
void CmdStrsph() { RenderTextSprite(Form::Own, false); }
// logsp n, text, x, y [, #rrggbb...]
void CmdLogsp() { RenderTextSprite(Form::Window, true); }
// logsph — as logsp, left hidden
void CmdLogsph() { RenderTextSprite(Form::Window, false); }
// logsp2 n, text, x, y, gw, gh, char spacing, line spacing [, #rrggbb...]
void CmdLogsp2() { RenderTextSprite(Form::WindowWithOwnFont, true); }
// logsph2 — as logsp2, left hidden
void CmdLogsph2() { RenderTextSprite(Form::WindowWithOwnFont, false); }

}  // namespace

const CommandEntry kTextSpriteCommandList[] = {
    {"strsp", CmdStrsp},
    {"strsph", CmdStrsph},
    {"logsp", CmdLogsp},
    {"logsph", CmdLogsph},
    {"logsp2", CmdLogsp2},
    {"logsph2", CmdLogsph2},
};
const CommandTable textSpriteCommands{kTextSpriteCommandList};
