// The save and load menus: one line a slot with its name, its number and the time of
// its file, over the shaded screen; the save/load dialog; the screenshot a game keeps
// for its save thumbnails.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/module.h"
#include "graphics/surface.h"
#include "platform/host.h"

struct SaveMenuSettings {
    std::string saveTitle, loadTitle, slotWord;   // CP932; savename
    int32_t slotCount = 9;                        // savenumber
};
extern SaveMenuSettings saveMenu;
// The titles "＜セーブ＞" and "＜ロード＞", the slot word "しおり", 9 slots.
SaveMenuSettings DefaultSaveMenu();

// The slots the menu shows: slotCount, at most 20.
constexpr int32_t kMaxMenuSlots = 20;
int32_t ShownSlots();
// The time of slot i's file (0-based: the file of number i + 1) when it can be opened.
std::optional<LocalTime> SlotFileTime(int32_t i);
// Slot i's line, CP932: its name, a full-width space, then the file's time, or the dashes
// of an empty slot when there is none.
std::string SlotLine(int32_t i, const LocalTime* fileTime);
// The slot's name as the confirmations quote it: the slot word and the number.
std::string SlotName(int32_t i);

struct SlotChoice {
    int32_t index = -1;   // 0-based; -1: cancelled
    std::string name;     // CP932
};
SlotChoice SaveLoadMenu(bool load);
// IDD_SAVELOADDIALOG: titled and its OK button named for saving or loading; it saves and
// loads nothing.
void RunSaveLoadDialog(bool load);

// getscreenshot's picture, or none.
extern Surface screenshot;
// A w × h picture of the screen, each pixel the mean of the screen pixels it covers.
void ShrinkInto(const Surface& source, Surface* target, int32_t w, int32_t h);

void ResetSaveMenuDefaults();

extern const CommandTable saveMenuCommands;
