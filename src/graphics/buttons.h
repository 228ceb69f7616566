// The button table that the button waits walk: picture buttons, sprite buttons and the
// buttons that show the entries of a script's own selection screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/module.h"

struct Button {
    int32_t value = 0;                 // what the wait returns when it is chosen
    int32_t x = 0, y = 0, w = 0, h = 0;
    int32_t right = 0, bottom = 0;     // x + w − 1, y + h − 1
    // Picture buttons: the highlight's place in the button picture. A negative sourceX
    // marks a selection-text button of entry −1 − sourceX.
    int32_t sourceX = 0, sourceY = 0;
    std::string exString;
};

struct ButtonTable {
    std::vector<Button> buttons;
};
extern ButtonTable buttonTable;

// mode_orim: the waits no longer nudge the pointer where it is when they start.
extern bool pointerNudgeOff;

// The table holds at most this many buttons less one: the append that fills it is reported.
constexpr size_t kButtonTableSize = 512;
void AppendButton(const Button& button);

inline bool IsSelectionTextButton(const Button& b) { return b.sourceX < 0; }
inline int32_t SelectionTextEntry(const Button& b) { return -1 - b.sourceX; }
bool AnySelectionTextButton();

// The text room: a selection-text button's entry drawn at its place, in the hover colour
// while the pointer is over it.
inline Role<void(const Button& button, bool hovered)> drawSelectionTextButton{"draw a selection-text button"};
// The text room: a button wait over selection-text buttons ended by the player; the page
// is over.
inline Role<void()> selectionTextButtonsChosen{"a selection by buttons is made"};
