// The menu bar IDR_MENU and its commands.
#pragma once
#include <vector>

#include "platform/host.h"

// The resource menu, texts in UTF-8, check marks as the resource has them.
std::vector<MenuItem> BuildResourceMenu();
void SetMenuCheck(int id, bool checked);
void HandleMenuCommand(int id);
