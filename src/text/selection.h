// Selections: choices drawn as lines of text in the text window, the one under the
// pointer highlighted, chosen by a click; and the entries that a script's own selection
// screen (the customsel routine) shows as buttons.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/module.h"
#include "graphics/buttons.h"

struct SelectionSettings {
    int32_t colourOn = 0xFFFFFF;    // selectcolor: the entry under the pointer
    int32_t colourOff = 0xAAAAAA;   // the other entries
    std::string voice[3];           // selectvoice: opening, moving to another entry, choosing
};
extern SelectionSettings selectionSettings;

struct SelectionEntry {
    std::string text;    // CP932
    std::string label;   // without `*`
};
// The entries of the last select, selgosub or selnum (no labels), and of the last csel,
// which stay for getcselstr, cselbtn and cselgoto until the next csel.
struct Selections {
    std::vector<SelectionEntry> entries;
    std::vector<SelectionEntry> csel;
};
extern Selections selections;

// The selection loop in the text window, the entries from the cell (column, line) on:
// the chosen index; -1 when the right-click menu left it; 0 when a reset, a restart or
// the end of the run ended it.
int32_t SelectionLoop(const std::vector<std::string>& texts, int32_t column, int32_t line);

// The right-click menu's form of the loop: the entries centred on the screen in the
// menu's font over the screen shaded by shadeColour, in the menu's colours and voices;
// no backlog, no animation. -1 when a right click or Esc cancels it.
struct MenuSelectionLook {
    int32_t glyphWidth = 26, glyphHeight = 26, pitchX = 26, pitchY = 28, bold = 0, shadow = 0;
    int32_t colourOn = 0xFFFFFF, colourOff = 0xAAAAAA;
    int32_t shadeColour = 0x999999;
    std::string openVoice, moveVoice, chooseVoice, cancelVoice;   // CP932; empty: silent
};
int32_t MenuSelectionLoop(const std::vector<std::string>& texts, const MenuSelectionLook& look);
// The screen composed without the text window and multiplied channel by channel by
// colour (0xRRGGBB), in CompositionSurface and on the screen: what the menus stand on.
void ShadeScreen(int32_t colour);

// The defaults of a new run of the script (a restart).
void ResetSelectionDefaults();
// The game-start reset's step: no mark left by which a selection or a wait was left
// (the right-click subroutine, a load).
void ClearSelectionExitMarks();

// What the button wait asks of selection-text buttons (cselbtn).
void DrawSelectionTextButton(const Button& button, bool hovered);
void FinishSelectionByButtons();

extern const CommandTable selectionCommands;
