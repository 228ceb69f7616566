// What a script asks of the player's input: the pointer, the left button, the wait kind
// of the last textgosub wait point; moving the pointer; and the keys a button wait reports.
#include "text/text_input.h"

#include "engine/engine_state.h"
#include "engine/input.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "graphics/button_keys.h"
#include "text/display.h"

namespace {

// The left mouse button's virtual key: held as keys are, only while the window is in front.
constexpr int kLeftButtonKey = 0x01;

// getmousepos %x, %y
void CmdGetmousepos() {
    int32_t& x = QueryNumTarget("構文エラー", "getmouseposの第一引数は数字変数です。");
    ExpectComma();
    int32_t& y = QueryNumTarget("構文エラー", "getmouseposの第ニ引数は数字変数です。");
    int px = 0, py = 0;
    host->PointerPos(&px, &py);
    x = px;
    y = py;
}

// isdown %var
void CmdIsdown() {
    QueryNumTarget("構文エラー", "isdownの引数は数字変数です。") = KeyDown(kLeftButtonKey) ? 1 : 0;
}

// ispage %var
void CmdIspage() {
    QueryNumTarget("構文エラー", "ispageの引数は数字変数です。") = displaySettings.textExecPage ? 1 : 0;
    ApplyIntLimits();
}

// movemousecursor x, y
void CmdMovemousecursor() {
    int32_t x = ReadExpression();
    ExpectComma();
    int32_t y = ReadExpression();
    host->WarpPointer(x, y);
}

// escoutcursor x, y
void CmdEscoutcursor() {
    buttonKeys.escOutX = ReadExpression();
    ExpectComma();
    buttonKeys.escOutY = ReadExpression();
    buttonKeys.escOutCursor = true;
}

// getenter, gettab, getfunction, ...: no operands; each switches its key on.
template <bool ButtonKeys::*flag>
void SwitchOn() {
    buttonKeys.*flag = true;
}

}  // namespace

const CommandEntry kInputQueryList[] = {
    {"getmousepos", CmdGetmousepos},
    {"isdown", CmdIsdown},
    {"ispage", CmdIspage},
    {"movemousecursor", CmdMovemousecursor},
    {"escoutcursor", CmdEscoutcursor},
    {"getenter", SwitchOn<&ButtonKeys::enter>},
    {"gettab", SwitchOn<&ButtonKeys::tab>},
    {"getfunction", SwitchOn<&ButtonKeys::function>},
    {"getcursor", SwitchOn<&ButtonKeys::cursor>},
    {"getpage", SwitchOn<&ButtonKeys::page>},
    {"getpageup", SwitchOn<&ButtonKeys::pageUp>},
    {"getinsert", SwitchOn<&ButtonKeys::insert>},
    {"getzxc", SwitchOn<&ButtonKeys::zxc>},
    {"getskipoff", SwitchOn<&ButtonKeys::skipOff>},
    {"transbtn", SwitchOn<&ButtonKeys::transparentHits>},
    {"usewheel", SwitchOn<&ButtonKeys::wheel>},
    {"useescspc", SwitchOn<&ButtonKeys::escSpace>},
};
const CommandTable inputQueryCommands{kInputQueryList};
