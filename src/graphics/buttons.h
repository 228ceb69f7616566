// Buttons: the table that the button waits walk (picture buttons, sprite buttons,
// extended sprite buttons and the buttons that show the entries of a script's own
// selection screen), the settings of btndef and its family, the hit test and the hover
// changes, and the wait that returns the chosen button or an event's code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/module.h"
#include "graphics/surface.h"

enum class ButtonKind : uint8_t {
    Picture,          // btn: a highlight copied from the button picture
    Sprite,           // spbtn: the sprite shows cell 1 while hovered
    ExtendedSprite,   // exbtn: also runs its string of the extended-button language
    SelectionText,    // cselbtn: an entry of the last csel drawn as text
};

struct Button {
    ButtonKind kind = ButtonKind::Picture;
    int32_t value = 0;                 // what the wait returns when it is chosen
    int32_t x = 0, y = 0, w = 0, h = 0;
    int32_t right = 0, bottom = 0;     // x + w − 1, y + h − 1
    // Picture buttons: the highlight's place in the button picture. Selection-text
    // buttons: −1 − the entry.
    int32_t sourceX = 0, sourceY = 0;
    int32_t sprite = -1;               // sprite buttons of both kinds
    std::string exString;              // extended sprite buttons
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

inline bool IsSelectionTextButton(const Button& b) { return b.kind == ButtonKind::SelectionText; }
inline int32_t SelectionTextEntry(const Button& b) { return -1 - b.sourceX; }
bool AnySelectionTextButton();

// What btndef sets (and resets) besides the table; the keys a wait reports are
// graphics/button_keys.h's.
struct ButtonSettings {
    ImageObject picture;          // the highlights of picture buttons
    std::string pictureSpec;      // its specification, kept by the save data
    int32_t maskValue = -1;       // maskbtn: values at or below it are ignored
    int32_t timeout = -1;         // btntime, ms; −1 none
    bool timeoutWaitsForVoice = false;   // btntime2
    int32_t areaLimit = 0;        // btnarea: leaving above (or below, negative) ends the wait
    int32_t pressChoose = 0;      // btndown: pressing the left button chooses
    int32_t hoverLo = -1, hoverHi = -1;  // getmouseover: lo ≤ 0 off
    std::string defaultExString;  // exbtn_d
    // Outlive btndef:
    bool spaceNotReported = false;   // spclclk
    int32_t lastWaitTime = 0;        // getbtntimer
};
extern ButtonSettings buttonSettings;

// btndef's reset: every setting of the table above but the lasting ones, and the table
// emptied. The picture is btndef's own business.
void ResetButtonState();
// The picture freed and its specification forgotten.
void FreeButtonPicture();
// A new run of the script (a restart): the table empty, btndef's settings and picture
// as at start.
void ResetButtonDefaults();
// The game-start reset's step: no picture specification, no timeout.
void ResetButtonsForGame();
// A load's step: the picture loaded again from the saved specification.
void ReloadButtonPicture();

// How a wait differs from btnwait.
struct ButtonWaitMode {
    bool selection = false;      // selectbtnwait: the text window stays
    bool hideWindow = true;      // HideTextWindowFirst at the start (unless btnnowindowerase)
    bool skipOff = true;         // skip mode switched off at the start
    // Checked once before the loop and in every pass after the getskipoff test, and in
    // every pass after the timeout test (with the wait's start time): true ends it with 0.
    bool (*endsAfterSkipCheck)() = nullptr;
    bool (*endsAfterTimeout)(uint32_t startMs) = nullptr;
};
// Waits for the player over the table; the chosen button's value or an event's code
// (0 nothing hovered or a reset; −1 right click; −2/−5 timeout; −2/−3 wheel; −4 left the
// area; keys −10 and below). The table and the picture stay.
int32_t ButtonWait(const ButtonWaitMode& mode);

// The text room: a selection-text button's entry drawn at its place, in the hover colour
// while the pointer is over it.
inline Role<void(const Button& button, bool hovered)> drawSelectionTextButton{"draw a selection-text button"};
// The text room: a button wait over selection-text buttons ended by the player; the page
// is over.
inline Role<void()> selectionTextButtonsChosen{"a selection by buttons is made"};
// The text room: btnnowindowerase is set.
inline Role<bool()> buttonWaitKeepsTextWindow{"the button wait keeps the text window"};

// The text room's text buttons of the page, while textButtonsOn (graphics/button_keys.h):
// the one under (x, y)
// (its index, number and extended string), drawn hovered or normal, all drawn normal.
struct TextButtonHit {
    int32_t index = -1;
    int32_t number = 0;
    std::string extraText;
};
inline Role<bool(int32_t x, int32_t y, TextButtonHit* hit)> findTextButton{"the text button under the pointer"};
inline Role<void(int32_t index, bool hovered)> drawTextButton{"draw a text button"};
inline Role<void()> drawTextButtonsNormal{"draw the text buttons normal"};

// The hover of a wait: a table entry, or a text button of the page, or none.
struct ButtonHover {
    int32_t button = -1;   // index in the table
    TextButtonHit text;    // index -1: none
};

// The table entry under (x, y), -1 for none: the last one whose value is above the mask.
int32_t ButtonUnder(int32_t x, int32_t y);
// A pointer move inside a wait: the hit test and the hover change it makes. Picture
// highlights are copied into DisplaySurface; only sprite changes recompose.
void MoveHover(ButtonHover* hover, int32_t x, int32_t y);
// The start of a wait: sprites of sprite buttons in cell 0, text drawn normal, the
// default string run, and the screen shown.
void ShowButtonsAtRest();

extern const CommandTable buttonCommands;
