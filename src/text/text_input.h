// The player's own words and the state of the input: the input dialog, the text field
// in the game window, the input queries, and the text-button commands.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/module.h"

// What the player typed (UTF-8, from a widget) as the engine keeps text: CP932, a
// character without a CP932 form as one '?', cut to at most 255 bytes at a character's
// end, so that a variable never holds a broken character.
std::string PlayerTextToCp932(std::string_view utf8);
// Every two-byte step of the text begins with a lead byte.
bool AllFullWidth(std::string_view cp932);
// Empty, or digits with at most a leading minus sign.
bool IsNumberText(std::string_view cp932);

// What the button waits ask of the page's text buttons: the one under a point, one drawn
// hovered (in the active link colour) or normal, all drawn normal.
struct TextButtonHit;
bool FindTextButton(int32_t x, int32_t y, TextButtonHit* hit);
void DrawTextButton(int32_t index, bool hovered);
void DrawTextButtonsNormal();

extern const CommandTable inputQueryCommands;
extern const CommandTable textInputCommands;
extern const CommandTable textButtonCommands;
