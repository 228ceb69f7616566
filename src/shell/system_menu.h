// The right-click menu and the system calls: what a right click in a wait does (the
// script's menu, the backlog, its subroutine), the actions behind the menu's items and
// behind systemcall, the in-window confirmation and the window-erase wait.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/module.h"
#include "shell/menu_screen.h"

// The actions of the menu's items and of systemcall.
namespace SystemAction {
constexpr int32_t Lookback = 0, WindowErase = 1, Load = 2, Save = 3, Reset = 4, Skip = 5, SaveDialog = 6,
                  LoadDialog = 7, ClearText = 8, ResetDialog = 9, End = 10;
}

struct RightMenuItem {
    std::string text;   // CP932
    int32_t action = 0;
};

struct SystemMenu {
    // 1 rmenu, -1 rlookback, -2 roff, 0 none of them; rgosub's mode is the engine's
    // (control.rightClickGosub), and these commands switch it off.
    int32_t rightClickMode = 0;
    int32_t rightClickEnabled = 1;   // rmode
    std::vector<RightMenuItem> items;
    bool inSystemMenu = false;       // a second right click while it runs is ignored
    bool inSystemCall = false;
    bool windowErased = false;       // the window-erase wait hides the text window
    MenuLook look;
    std::string voices[7];           // menuselectvoice, CP932; empty: silent
    // systemcall savedlg: the text the next save from the menu records after the file.
    bool saveNoteSet = false;
    std::string saveNote;
};
extern SystemMenu systemMenu;

constexpr size_t kMaxRightMenuItems = 50;

// The right-click mode in force: 2 for rgosub, else rightClickMode.
int32_t RightClickMode();
// A right click in a wait (-1), or a system call's action (0 or more).
void RunSystemMenu(int32_t code);
// The question in the window with はい and いいえ: 1 yes, 0 no, -1 cancelled (or the
// loop had to end).
int32_t ConfirmInWindow(const std::string& cp932Message);
// Voice n (1 to 7) of menuselectvoice, when it is set.
void PlayMenuVoice(int32_t n);

// The defaults of a new run of the script; the game-start reset's steps.
void ResetSystemMenuDefaults();
void EnableRightClickForGame();
void ClearWindowErasedForGame();

extern const CommandTable systemMenuCommands;
extern const SaveField systemMenuSaveField;
