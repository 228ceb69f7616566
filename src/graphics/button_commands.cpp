// The button commands: btndef and the commands that fill the table, the settings of the
// wait, and the waits themselves.
#include <algorithm>
#include <string>

#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "graphics/button_keys.h"
#include "graphics/buttons.h"
#include "graphics/image_load.h"
#include "graphics/sprites.h"
#include "platform/text_conv.h"

namespace {

inline char Byte() { return engine.scriptText[engine.scriptPos]; }

// The bare word `clear` (either case) at the read position, stepped over when it is there.
bool TakeClearWord() {
    SkipBlanks();
    static constexpr char kWord[] = "clear";
    const char* s = engine.scriptText.data() + engine.scriptPos;
    for (int i = 0; i < 5; ++i)
        if (FoldLower(s[i]) != kWord[i]) return false;
    char after = FoldLower(s[5]);
    if ((after >= 'a' && after <= 'z') || (after >= '0' && after <= '9') || after == '_') return false;
    engine.scriptPos += 5;
    SkipBlanks();
    return true;
}

// btndef picture | clear
void CmdBtndef() {
    bool clear = TakeClearWord();
    std::string spec;
    if (!clear) ReadStringExpr(&spec);
    ResetButtonState();
    if (clear) return;
    ButtonSettings& s = buttonSettings;
    if (spec.empty()) {
        FreeButtonPicture();
        return;
    }
    s.pictureSpec = spec;
    LoadImage(s.picture, spec);
}

Button Rectangle(int32_t value, int32_t x, int32_t y, int32_t w, int32_t h) {
    Button b;
    b.value = value;
    b.x = x;
    b.y = y;
    b.w = w;
    b.h = h;
    b.right = int32_t(std::clamp<int64_t>(int64_t(x) + w - 1, INT32_MIN, INT32_MAX));
    b.bottom = int32_t(std::clamp<int64_t>(int64_t(y) + h - 1, INT32_MIN, INT32_MAX));
    return b;
}

// btn value, x, y, w, h, sx, sy
void CmdBtn() {
    int32_t value = ReadExpression();
    int32_t x = NextExpression();
    int32_t y = NextExpression();
    int32_t w = NextExpression();
    int32_t h = NextExpression();
    Button b = Rectangle(value, x, y, w, h);
    b.sourceX = NextExpression();
    b.sourceY = NextExpression();
    AppendButton(b);
}

// The button of a sprite over its current cell; false when the sprite has no picture
// name (nothing is appended then).
bool SpriteButton(ButtonKind kind, int32_t n, int32_t value, Button* b) {
    const Sprite& s = SpriteAt(n);
    if (s.name.empty()) return false;
    *b = Rectangle(value, s.x, s.y, CellWidth(s.image), s.image.surface.height);
    b->kind = kind;
    b->sprite = n;
    return true;
}

// spbtn sprite, value (existspbtn the same; cellcheckspbtn only over more than one cell)
void AddSpriteButton(int32_t minCells) {
    int32_t n = ReadExpression();
    int32_t value = NextExpression();
    Button b;
    if (!SpriteButton(ButtonKind::Sprite, n, value, &b)) return;
    if (SpriteAt(n).image.cellCount < minCells) return;
    AppendButton(b);
}
void CmdSpbtn() { AddSpriteButton(1); }
void CmdCellcheckspbtn() { AddSpriteButton(2); }

// spbtn2 sprite, value
void CmdSpbtn2() {
    int32_t n = ReadExpression();
    int32_t value = NextExpression();
    Button b;
    if (!SpriteButton(ButtonKind::Sprite, n, value, &b)) return;
    for (Button& old : buttonTable.buttons)
        if (old.value == value) {
            old = b;
            return;
        }
    AppendButton(b);
}

// exbtn sprite, value, string (cellcheckexbtn only over at least two cells)
void AddExtendedButton(int32_t minCells) {
    int32_t n = ReadExpression();
    int32_t value = NextExpression();
    ExpectComma();
    std::string text;
    ReadStringExpr(&text);
    Button b;
    if (!SpriteButton(ButtonKind::ExtendedSprite, n, value, &b)) return;
    if (SpriteAt(n).image.cellCount < minCells) return;
    b.exString = text;
    AppendButton(b);
}
void CmdExbtn() { AddExtendedButton(1); }
void CmdCellcheckexbtn() { AddExtendedButton(2); }

// exbtn_d string
void CmdExbtnD() { ReadStringExpr(&buttonSettings.defaultExString); }

// delbtn value
void CmdDelbtn() {
    int32_t value = ReadExpression();
    for (Button& b : buttonTable.buttons) {
        if (b.value != value) continue;
        // Off every screen: the right edge moves with it.
        b.right = Rectangle(b.value, 999, b.y, b.w, b.h).right;
        b.x = 999;
    }
}

// btncancel n
void CmdBtncancel() {
    int32_t n = ReadExpression();
    std::vector<Button>& t = buttonTable.buttons;
    if (n > 0) t.resize(t.size() - std::min(t.size(), size_t(n)));
}

// maskbtn n
void CmdMaskbtn() { buttonSettings.maskValue = ReadExpression(); }

// btnarea n
void CmdBtnarea() { buttonSettings.areaLimit = ReadExpression(); }

// btndown n
void CmdBtndown() { buttonSettings.pressChoose = ReadExpression(); }

// spclclk
void CmdSpclclk() { buttonSettings.spaceNotReported = true; }

// getmouseover lo, hi
void CmdGetmouseover() {
    buttonSettings.hoverLo = ReadExpression();
    buttonSettings.hoverHi = NextExpression();
}

// btntime ms (btntimer the same)
void CmdBtntime() {
    buttonSettings.timeout = ReadExpression();
    buttonSettings.timeoutWaitsForVoice = false;
}

// btntime2 ms
void CmdBtntime2() {
    buttonSettings.timeout = ReadExpression();
    buttonSettings.timeoutWaitsForVoice = true;
}

int32_t& WaitTarget(const char* message) { return QueryNumTarget("構文エラー", message); }

int32_t Wait(const ButtonWaitMode& mode) {
    textButtonWaitMode = false;
    return ButtonWait(mode);
}

// btnwait %var
void CmdBtnwait() {
    int32_t& target = WaitTarget("btnwaitの第一引数は数字変数です。");
    int32_t result = Wait(ButtonWaitMode{});
    target = result;
    if (result > 0) {
        FreeButtonPicture();
        buttonTable.buttons.clear();
    }
}

// btnwait2 %var
void CmdBtnwait2() {
    int32_t& target = WaitTarget("btnwaitの第一引数は数字変数です。");
    target = Wait(ButtonWaitMode{});
}

// selectbtnwait %var
void CmdSelectbtnwait() {
    int32_t& target = WaitTarget("selectbtnwaitの第一引数は数字変数です。");
    ButtonWaitMode mode;
    mode.selection = true;
    target = Wait(mode);
}

// getbtntimer %var
void CmdGetbtntimer() { WaitTarget("getbtntimerの第一引数は数字変数です。") = buttonSettings.lastWaitTime; }

// mode_orim
void CmdModeOrim() { pointerNudgeOff = true; }

}  // namespace

const CommandEntry kButtonCommandList[] = {
    {"btndef", CmdBtndef},
    {"btn", CmdBtn},
    {"spbtn", CmdSpbtn},
    {"existspbtn", CmdSpbtn},
    {"cellcheckspbtn", CmdCellcheckspbtn},
    {"spbtn2", CmdSpbtn2},
    {"exbtn", CmdExbtn},
    {"cellcheckexbtn", CmdCellcheckexbtn},
    {"exbtn_d", CmdExbtnD},
    {"delbtn", CmdDelbtn},
    {"btncancel", CmdBtncancel},
    {"maskbtn", CmdMaskbtn},
    {"btnarea", CmdBtnarea},
    {"btndown", CmdBtndown},
    {"spclclk", CmdSpclclk},
    {"getmouseover", CmdGetmouseover},
    {"btntime", CmdBtntime},
    {"btntimer", CmdBtntime},
    {"btntime2", CmdBtntime2},
    {"btnwait", CmdBtnwait},
    {"btnwait2", CmdBtnwait2},
    {"selectbtnwait", CmdSelectbtnwait},
    {"getbtntimer", CmdGetbtntimer},
    {"mode_orim", CmdModeOrim},
};
const CommandTable buttonCommands{kButtonCommandList};
