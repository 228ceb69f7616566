#include "graphics/buttons.h"

#include <algorithm>

#include "engine/error.h"
#include "platform/text_conv.h"

ButtonTable buttonTable;
bool pointerNudgeOff = false;

void AppendButton(const Button& button) {
    buttonTable.buttons.push_back(button);
    if (buttonTable.buttons.size() >= kButtonTableSize)
        ReportError("エラー", Utf8ToCp932("ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？"));
}

bool AnySelectionTextButton() {
    return std::any_of(buttonTable.buttons.begin(), buttonTable.buttons.end(), IsSelectionTextButton);
}
