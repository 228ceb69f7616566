// The text buttons that display statements make (`<` ... `>`): their commands, their wait,
// and how the button waits find and draw them.
#include <algorithm>
#include <climits>

#include "engine/engine_state.h"
#include "engine/environment_settings.h"
#include "engine/error.h"
#include "engine/input.h"
#include "engine/modal_loop.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "graphics/button_keys.h"
#include "graphics/buttons.h"
#include "platform/text_conv.h"
#include "sound/sound.h"
#include "text/clean_redraw.h"
#include "text/display.h"
#include "text/draw_string.h"
#include "text/text_input.h"
#include "text/waits.h"

namespace {

int32_t ButtonBottom(const TextButton& b) { return b.top + std::max(textWindow.pitchY, textWindow.glyphHeight) - 1; }

bool Reached(uint32_t deadline) { return int32_t(host->NowMs() - deadline) >= 0; }

// Skip mode ends the wait unless autoclick is in force; the skip key held ends it always.
bool SkipEndsWait() { return (input.skipMode && !waitState.autoClickOn) || SkipKeyHeld(); }

// Auto mode's rule of the click wait (its time, and no voice playing), and autoclick's time.
bool AutoEndsWait(uint32_t t0) {
    if (input.autoMode) {
        int64_t wait = env.autoModeTime;
        int64_t span = wait >= 0 ? wait : int64_t(waitState.autoStatementLength) * -wait;
        if (Reached(t0 + uint32_t(std::min<int64_t>(span, INT32_MAX))) && !VoiceStillPlaying()) return true;
    }
    return waitState.autoClickOn && Reached(t0 + uint32_t(waitState.autoClickMs));
}

// textbtnwait %var: the button wait over the table and the page's text buttons, with the
// text window kept and skip and auto mode going on.
void CmdTextbtnwait() {
    int32_t& target = QueryNumTarget("構文エラー", "textbtnwaitの第一引数は数字変数です。");
    // A release waiting from before is the player's answer to skip or auto mode.
    for (MsgType release : {MsgType::LButtonUp, MsgType::RButtonUp})
        if (TakePendingMessage(release)) input.skipMode = input.autoMode = false;
    textButtonWaitMode = true;
    ButtonWaitMode mode;
    mode.hideWindow = false;
    mode.skipOff = false;
    mode.endsAfterSkipCheck = SkipEndsWait;
    mode.endsAfterTimeout = AutoEndsWait;
    target = ButtonWait(mode);
}

// textbtnstart n
void CmdTextbtnstart() { displaySettings.textButtonStart = ReadExpression(); }

// textbtnoff
void CmdTextbtnoff() { textButtonsOn = false; }

// erasetextbtn: the buttons are part of the page's text; nothing is taken off the screen.
void CmdErasetextbtn() {}

// gettextbtnstr $var, n
void CmdGettextbtnstr() {
    std::string& target = QueryStrTarget("gettextbtnstrの第１引数は文字変数です。");
    int32_t n = NextExpression();
    target.clear();
    for (const TextButton& b : displaySettings.textButtons)
        if (b.number == n) {
            target = b.text;
            break;
        }
}

// textexbtn n, string
void CmdTextexbtn() {
    int32_t n = ReadExpression();
    ExpectComma();
    std::string text;
    ReadStringExpr(&text);
    for (TextButton& b : displaySettings.textButtons)
        if (b.number == n) b.extraText = text;
}

// tbtnwait %var: no wait; the page's text buttons are gone.
void CmdTbtnwait() {
    QueryNumTarget("構文エラー", "tbtnwaitの第一引数は数字変数です。") = 0;
    ApplyIntLimits();
    displaySettings.textButtons.clear();
}

int32_t ReadColourOperand(const char* message) {
    SkipBlanks();
    if (engine.scriptText[engine.scriptPos] != '#') ReportError("エラー", Utf8ToCp932(message));
    int32_t colour = ReadColor();
    engine.scriptPos += 7;
    return colour;
}

// linkcolor #rrggbb, #rrggbb
void CmdLinkcolor() {
    int32_t link = ReadColourOperand("linkcolor命令の第一引数はリンク部分の#カラー指定です。");
    ExpectComma();
    int32_t active = ReadColourOperand("linkcolor命令の第ニ引数はアクティブ時の#カラー指定です。");
    displaySettings.linkColour = link;
    displaySettings.linkActiveColour = active;
}

}  // namespace

bool FindTextButton(int32_t x, int32_t y, TextButtonHit* hit) {
    const std::vector<TextButton>& buttons = displaySettings.textButtons;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const TextButton& b = buttons[i];
        if (x < b.left || x > b.right || y < b.top || y > ButtonBottom(b)) continue;
        *hit = TextButtonHit{int32_t(i), b.number, b.extraText};
        return true;
    }
    return false;
}

void DrawTextButton(int32_t index, bool hovered) {
    const std::vector<TextButton>& buttons = displaySettings.textButtons;
    if (index < 0 || size_t(index) >= buttons.size()) return;
    const TextButton& b = buttons[size_t(index)];
    const TextWindow& tw = textWindow;
    ClipRect area{b.left, b.top, b.right + GlyphReachX(0, tw.glyphWidth - tw.pitchX),
                  b.top + GlyphReachY(tw.pitchY, tw.glyphHeight) - 1};
    DrawOverCleanArea(area, [&] {
        int32_t c = PixelOperand(b.left), l = PixelOperand(b.top);
        DrawStringAt(b.text, &c, &l, hovered ? displaySettings.linkActiveColour : displaySettings.linkColour);
    });
}

void DrawTextButtonsNormal() {
    for (size_t i = 0; i < displaySettings.textButtons.size(); ++i) DrawTextButton(int32_t(i), false);
}

const CommandEntry kTextButtonList[] = {
    {"textbtnwait", CmdTextbtnwait},
    {"textbtnstart", CmdTextbtnstart},
    {"textbtnoff", CmdTextbtnoff},
    {"erasetextbtn", CmdErasetextbtn},
    {"gettextbtnstr", CmdGettextbtnstr},
    {"textexbtn", CmdTextexbtn},
    {"tbtnwait", CmdTbtnwait},
    {"linkcolor", CmdLinkcolor},
};
const CommandTable textButtonCommands{kTextButtonList};
