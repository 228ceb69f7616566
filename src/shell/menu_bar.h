// The menu bar IDR_MENU and its commands.
#pragma once
#include <string>
#include <vector>

#include "platform/host.h"

// The resource menu, texts in UTF-8, check marks as the resource has them.
std::vector<MenuItem> BuildResourceMenu();
void SetMenuCheck(int id, bool checked);
// The font popup's font items, before its "デフォルト"; an item's id is its index.
void SetFontItems(const std::vector<std::string>& cp932Names);
void HandleMenuCommand(int id);
