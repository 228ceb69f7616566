// The commands of the text buttons that display statements make (`<` ... `>`).
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "graphics/button_keys.h"
#include "platform/text_conv.h"
#include "text/display.h"
#include "text/text_input.h"

namespace {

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

const CommandEntry kTextButtonList[] = {
    {"textbtnstart", CmdTextbtnstart},
    {"textbtnoff", CmdTextbtnoff},
    {"erasetextbtn", CmdErasetextbtn},
    {"gettextbtnstr", CmdGettextbtnstr},
    {"textexbtn", CmdTextexbtn},
    {"tbtnwait", CmdTbtnwait},
    {"linkcolor", CmdLinkcolor},
};
const CommandTable textButtonCommands{kTextButtonList};
