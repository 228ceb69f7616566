// Dialogs and message boxes.
#pragma once
#include <string>

#include "platform/host.h"

// A modal box owned by the main window; the 30 ms timer pauses while it is open.
BoxAnswer ShowModalBox(const std::string& titleCp932, const std::string& textCp932, BoxButtons buttons);

void RegisterDialogCommands();
