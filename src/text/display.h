// Display statements: the text settings (some read by the main loop while it assembles
// a statement), the text buttons of the page, and the text engine that shows them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/module.h"

struct TextButton {
    int32_t number = 0;
    int32_t left = 0, top = 0;
    int32_t right = 0;        // x of the last pixel of the last character
    std::string text;         // CP932, at most 255 bytes
    std::string extraText;    // textexbtn
};
constexpr size_t kMaxTextButtons = 100;
constexpr size_t kMaxButtonText = 255;
constexpr size_t kMaxRubyText = 99;
constexpr size_t kMaxClickStr = 255;
constexpr size_t kMaxKinsokuSet = 511;

struct DisplaySettings {
    std::string clickStr;          // CP932, two bytes a character
    std::string noLineStart;       // CP932 kinsoku sets, two bytes a character
    std::string noLineEnd;
    bool kinsokuOff = false;
    int32_t textSpeeds[3] = {40, 10, 0};   // the menu's slow, normal, fast
    int32_t speedDialogMin = 0, speedDialogMax = 100;
    bool textSpeedDialogMode = false;      // the menu customisation's text-speed dialog
    bool textExecPending = false, textExecPage = false, textExecLineEnd = false;
    // Text buttons of the current page.
    std::vector<TextButton> textButtons;
    int32_t nextButtonNumber = -1;   // -1: unset, the first button takes textButtonStart
    int32_t textButtonStart = 1;     // textbtnstart
    int32_t linkColour = 0xFFFF00;   // linkcolor
    int32_t linkActiveColour = 0x88FFFF;   // linkcolor: a hovered text button
};
extern DisplaySettings displaySettings;

// Shows one assembled statement (CP932, NUL-terminated). A nonzero flag suppresses the
// statement's waits, delays and speed changes.
void ShowDisplayStatement(const char* text, int flag);
// A backlog page (its line feeds, characters and ruby groups) laid out from the top of
// the window in `colour` (0xRRGGBB), drawn on the screen only: the page's own text stays.
void ShowBacklogPage(std::string_view page, int32_t colour);
// A line feed of the script: into the backlog page, next line, column 0.
void HardNewline();
// A line break of the layout: next line, then the indent.
void AutoNewline();
// The current name tag for the backlog.
void SetCurrentTag(std::string_view tag);

// textclear: the page committed to the backlog, the text cleared, the cursor home.
void TextClear();
// A new page: no text button, the page-skip latch cleared.
void ResetPageButtons();

// The defaults of a new run of the script (a restart): every text setting as at start.
void ResetDisplayDefaults();
// The game-start reset's steps: kinsoku back on; the cursor home, no text button and no
// wait request.
void ResetKinsokuForGame();
void ResetDisplayForGame();

extern const CommandTable displayCommands;
