// Dialogs and message boxes.
#pragma once
#include <cstdint>
#include <string>

#include "engine/module.h"
#include "platform/host.h"

// A modal box owned by the main window; the 30 ms timer pauses while it is open.
BoxAnswer ShowModalBox(const std::string& titleCp932, const std::string& textCp932, BoxButtons buttons,
                       BoxIcon icon = BoxIcon::None);

// The text-speed dialog's range (settextspeed) and the speed it chose last, which the
// text engine uses in the text-speed dialog mode.
struct TextSpeedDialogState {
    int32_t minimum = 0, maximum = 100;
    int32_t value = 0;
};
extern TextSpeedDialogState textSpeedDialog;

// The setting dialogs of the menu; the 30 ms timer goes on while they are open.
void RunVolumeDialog();
void RunTextSpeedDialog();
void RunAutoSpeedDialog();
void RunCdDriveDialog();

extern const CommandTable dialogCommands;
