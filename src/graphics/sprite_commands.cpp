// The sprite commands. They change the tables and widen DirtyRect; nothing is shown
// until the next refresh.
#include <algorithm>
#include <string>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "graphics/composition.h"
#include "graphics/image_load.h"
#include "graphics/screen_roles.h"
#include "graphics/sprites.h"
#include "platform/host.h"
#include "sound/sound.h"

namespace {

inline char Byte() { return engine.scriptText[engine.scriptPos]; }

// `%n`, else `message` with the title "構文エラー".
int32_t& NumericOperand(const char* message) {
    SkipBlanks();
    if (Byte() != '%') ReportError("構文エラー", Utf8ToCp932(message));
    ++engine.scriptPos;
    return NumVar(ReadNumber());
}

// A picture loaded by a sprite command starts its first cell now, so that cell 0 is
// shown for its whole time.
void LoadSpritePicture(ImageObject& image, const std::string& spec) {
    LoadImage(image, spec);
    image.animStartTime = host->NowMs();
}

int32_t ClampAlpha(int32_t a) { return std::clamp(a, 0, 255); }

// An alpha change: -1 counts as opaque.
int32_t MovedAlpha(int32_t alpha, int32_t delta) {
    int64_t a = alpha == -1 ? 255 : alpha;
    return int32_t(std::clamp<int64_t>(a + delta, 0, 255));
}

int32_t FoldAngle(int32_t angle) {
    if (angle >= 360) return angle - 360;
    if (angle < 0) return angle + 360;
    return angle;
}

void DirtyIfShown(const Sprite& s) {
    if (!s.name.empty() && s.visible) AddSpriteDirty(s);
}

void DirtyIfShown(const Sprite2& s) {
    if (!s.name.empty() && s.visible) AddSprite2Dirty(s);
}

void AddDirty(const Sprite& s) { AddSpriteDirty(s); }
void AddDirty(const Sprite2& s) { AddSprite2Dirty(s); }

// Where a sprite cleared with all the others is left.
void MoveOffScreen(Sprite& s) { s.x = s.y = -1000; }
void MoveOffScreen(Sprite2& s) { s.cx = s.cy = -1000; }

// csp / csp2 n  (-1: every sprite of the table)
template <typename S, size_t N>
void ClearSpriteCommand(S (&table)[N], S& (*at)(int32_t)) {
    hideTextWindowFirst();
    int32_t n = ReadExpression();
    if (n == -1) {
        for (S& s : table) {
            if (s.name.empty()) continue;
            DirtyIfShown(s);
            s.name.clear();
            MoveOffScreen(s);
            FreeImage(s.image);
        }
        return;
    }
    S& s = at(n);
    if (s.name.empty()) return;
    DirtyIfShown(s);
    s.name.clear();
    FreeImage(s.image);
}

// vsp / vsp2 n, flag
template <typename S>
void ShowSpriteCommand(S& (*at)(int32_t)) {
    hideTextWindowFirst();
    S& s = at(ReadExpression());
    int32_t flag = NextExpression();
    if (s.name.empty() || flag == s.visible) return;
    s.visible = flag;
    AddDirty(s);
}

// lsp n, spec, x, y [, alpha]  (lsph: the same, hidden)
void LoadSprite(int32_t visible) {
    hideTextWindowFirst();
    Sprite& s = SpriteAt(ReadExpression());
    DirtyIfShown(s);
    ExpectComma();
    std::string spec;
    ReadStringExpr(&spec);
    if (spec.empty() || spec[0] != '*') {
        s.x = NextExpression();
        s.y = NextExpression();
    }
    s.name = spec;
    LoadSpritePicture(s.image, spec);
    s.visible = visible;
    if (NextIsComma()) s.image.alpha = NextExpression();
    DirtyIfShown(s);
}

// lsp n, spec, x, y [, alpha]
void CmdLsp() { LoadSprite(1); }

// lsph n, spec, x, y [, alpha]
void CmdLsph() { LoadSprite(0); }

// csp n  (-1: every sprite)
void CmdCsp() { ClearSpriteCommand(spriteState.sprites, SpriteAt); }

// vsp n, flag
void CmdVsp() { ShowSpriteCommand(SpriteAt); }

// A sprite that must have a picture; `kind` names its table in the message.
template <typename S>
S& DefinedSprite(S& (*at)(int32_t), const char* kind, int32_t n) {
    S& s = at(n);
    if (s.name.empty())
        ReportError("エラー", Utf8ToCp932("定義されていない") + Utf8ToCp932(kind) + std::to_string(n) + Utf8ToCp932("を使おうとしました。"));
    return s;
}

Sprite& NamedSprite(int32_t n) { return DefinedSprite(SpriteAt, "スプライト", n); }
Sprite2& NamedSprite2(int32_t n) { return DefinedSprite(Sprite2At, "スプライト２", n); }

// msp n, dx, dy [, dalpha]
void CmdMsp() {
    hideTextWindowFirst();
    int32_t n = ReadExpression();
    int32_t dx = NextExpression(), dy = NextExpression();
    Sprite& s = NamedSprite(n);
    DirtyIfShown(s);
    s.x += dx;
    s.y += dy;
    if (NextIsComma()) s.image.alpha = MovedAlpha(s.image.alpha, NextExpression());
    DirtyIfShown(s);
}

// amsp n, x, y [, alpha]
void CmdAmsp() {
    hideTextWindowFirst();
    int32_t n = ReadExpression();
    int32_t x = NextExpression(), y = NextExpression();
    Sprite& s = NamedSprite(n);
    DirtyIfShown(s);
    s.x = x;
    s.y = y;
    if (NextIsComma()) s.image.alpha = ClampAlpha(NextExpression());
    DirtyIfShown(s);
}

// cell n, c
void CmdCell() {
    Sprite& s = SpriteAt(ReadExpression());
    s.image.cell = NextExpression();
    s.image.animStartTime = host->NowMs();
    DirtyIfShown(s);
}

// spreload n  (-1: the text-window picture)
void CmdSpreload() {
    int32_t n = ReadExpression();
    if (n == -1) {
        reloadTextWindowPicture();
        return;
    }
    Sprite& s = SpriteAt(n);
    if (s.name.empty()) return;
    s.image.name.clear();
    LoadSpritePicture(s.image, s.name);
    DirtyIfShown(s);
}

// getspmode %var, n
void CmdGetspmode() {
    int32_t& v = NumericOperand("getspmodeの第一引数は数字変数です。");
    v = SpriteAt(NextExpression()).visible;
}

// getspsize n, %w, %h [, %cells]
void CmdGetspsize() {
    const Sprite& s = SpriteAt(ReadExpression());
    ExpectComma();
    NumericOperand("getspsizeの第ニ引数は数字変数です。") = CellWidth(s.image);
    ExpectComma();
    NumericOperand("getspsizeの第三引数は数字変数です。") = s.image.surface.height;
    if (!NextIsComma()) return;
    ExpectComma();
    NumericOperand("getspsizeの第四引数は数字変数です。") = s.image.cellCount;
}

// allsphide
void CmdAllsphide() {
    spriteState.allSpritesHidden = true;
    AddDirtyWholeScreen();
}

// allspresume
void CmdAllspresume() {
    spriteState.allSpritesHidden = false;
    AddDirtyWholeScreen();
}

// sphide lo, hi
void CmdSphide() {
    spriteState.hiddenLo = ReadExpression();
    spriteState.hiddenHi = NextExpression();
    AddDirtyWholeScreen();
}

// spresume
void CmdSpresume() {
    ResetHiddenSpriteRange();
    AddDirtyWholeScreen();
}

// lsp2 n, spec, cx, cy, xScale, yScale, angle [, alpha]  (and lsph2, lsp2add, lsph2add)
void LoadSprite2(int32_t visible, int32_t blend) {
    hideTextWindowFirst();
    Sprite2& s = Sprite2At(ReadExpression());
    DirtyIfShown(s);
    s.blend = blend;
    ExpectComma();
    std::string spec;
    ReadStringExpr(&spec);
    s.cx = NextExpression();
    s.cy = NextExpression();
    s.xScale = NextExpression();
    s.yScale = NextExpression();
    s.angle = NextExpression();
    int32_t alpha = NextIsComma() ? NextExpression() : 255;
    s.name = spec;
    LoadSpritePicture(s.image, spec);
    s.image.alpha = alpha;
    s.visible = visible;
    DirtyIfShown(s);
}

// lsp2 n, spec, cx, cy, xScale, yScale, angle [, alpha]
void CmdLsp2() { LoadSprite2(1, 0); }
// lsph2 n, spec, cx, cy, xScale, yScale, angle [, alpha]
void CmdLsph2() { LoadSprite2(0, 0); }
// lsp2add n, spec, cx, cy, xScale, yScale, angle [, alpha]
void CmdLsp2add() { LoadSprite2(1, 1); }
// lsph2add n, spec, cx, cy, xScale, yScale, angle [, alpha]
void CmdLsph2add() { LoadSprite2(0, 1); }

// csp2 n  (-1: every rotated sprite)
void CmdCsp2() { ClearSpriteCommand(spriteState.sprites2, Sprite2At); }

// vsp2 n, flag
void CmdVsp2() { ShowSpriteCommand(Sprite2At); }

// msp2 n, dcx, dcy, dxScale, dyScale, dangle [, dalpha]
void CmdMsp2() {
    hideTextWindowFirst();
    int32_t n = ReadExpression();
    int32_t v[5];
    for (int32_t& x : v) x = NextExpression();
    Sprite2& s = NamedSprite2(n);
    DirtyIfShown(s);
    s.cx += v[0];
    s.cy += v[1];
    s.xScale += v[2];
    s.yScale += v[3];
    s.angle = FoldAngle(s.angle + v[4]);
    if (NextIsComma()) s.image.alpha = MovedAlpha(s.image.alpha, NextExpression());
    DirtyIfShown(s);
}

// amsp2 n, cx, cy, xScale, yScale, angle [, alpha]
void CmdAmsp2() {
    hideTextWindowFirst();
    int32_t n = ReadExpression();
    int32_t v[5];
    for (int32_t& x : v) x = NextExpression();
    Sprite2& s = NamedSprite2(n);
    DirtyIfShown(s);
    s.cx = v[0];
    s.cy = v[1];
    s.xScale = v[2];
    s.yScale = v[3];
    s.angle = FoldAngle(v[4]);
    if (NextIsComma()) s.image.alpha = ClampAlpha(NextExpression());
    DirtyIfShown(s);
}

// allsp2hide
void CmdAllsp2hide() {
    spriteState.allSprite2Hidden = true;
    AddDirtyWholeScreen();
}

// allsp2resume
void CmdAllsp2resume() {
    spriteState.allSprite2Hidden = false;
    AddDirtyWholeScreen();
}

// spstr string
void CmdSpstr() {
    std::string text;
    ReadStringExpr(&text);
    RunExtendedButtonString(text);
}

}  // namespace

void RunExtendedButtonString(const std::string& text) {
    size_t i = 0;
    auto bad = [&]() {
        ReportError("エラー", Utf8ToCp932("拡張ボタン指定が間違っています：") + text);
    };
    auto skip = [&]() {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    auto number = [&]() {
        skip();
        size_t start = i;
        int64_t v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') v = v * 10 + (text[i++] - '0');
        if (i - start > size_t(kMaxNumberDigits))
            ReportError("構文エラー", Utf8ToCp932("数字が長すぎます。:") + text.substr(start, i - start));
        return int32_t(v);
    };
    auto peek = [&]() {
        skip();
        return i < text.size() ? text[i] : '\0';
    };
    for (;;) {
        char item = FoldLower(peek());
        if (item == '\0') return;
        ++i;
        if (item == 'c') {
            int32_t from = number(), to = from;
            if (peek() == '-') {
                ++i;
                to = number();
            }
            for (int32_t n = from; n <= to; ++n) {
                Sprite& s = SpriteAt(n);
                if (s.name.empty() || !s.visible) continue;
                s.visible = 0;
                AddSpriteDirty(s);
            }
        } else if (item == 'p') {
            Sprite& s = SpriteAt(number());
            int32_t cell = 0;
            if (peek() == ',') {
                ++i;
                cell = number();
            }
            if (s.name.empty()) continue;
            if (!s.visible || s.image.cell != cell) {
                s.image.cell = cell;
                s.visible = 1;
                AddSpriteDirty(s);
            }
        } else if (item == 'm') {
            Sprite& s = SpriteAt(number());
            if (peek() != ',') bad();
            ++i;
            int32_t x = number();
            if (peek() != ',') bad();
            ++i;
            int32_t y = number();
            if (s.name.empty()) continue;
            DirtyIfShown(s);
            s.visible = 1;
            s.x = x;
            s.y = y;
            AddSpriteDirty(s);
        } else if (item == 's') {
            int32_t ch = number();
            if (peek() != ',') bad();
            ++i;
            if (peek() != '(') bad();
            size_t close = text.find(')', i + 1);
            if (close == std::string::npos) bad();
            std::string file = text.substr(i + 1, close - i - 1);
            i = close + 1;
            if (file.empty()) DwaveStop(ch);
            else DwavePlay(ch, file, false);
        } else {
            bad();
        }
    }
}

const CommandEntry kSpriteCommandList[] = {
    {"lsp", CmdLsp},
    {"lsph", CmdLsph},
    {"csp", CmdCsp},
    {"vsp", CmdVsp},
    {"msp", CmdMsp},
    {"amsp", CmdAmsp},
    {"cell", CmdCell},
    {"spreload", CmdSpreload},
    {"getspmode", CmdGetspmode},
    {"getspsize", CmdGetspsize},
    {"allsphide", CmdAllsphide},
    {"allspresume", CmdAllspresume},
    {"sphide", CmdSphide},
    {"spresume", CmdSpresume},
    {"lsp2", CmdLsp2},
    {"lsph2", CmdLsph2},
    {"lsp2add", CmdLsp2add},
    {"lsph2add", CmdLsph2add},
    {"csp2", CmdCsp2},
    {"vsp2", CmdVsp2},
    {"msp2", CmdMsp2},
    {"amsp2", CmdAmsp2},
    {"allsp2hide", CmdAllsp2hide},
    {"allsp2resume", CmdAllsp2resume},
    {"spstr", CmdSpstr},
};
const CommandTable spriteCommands{kSpriteCommandList};
