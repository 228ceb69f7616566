// The main window as the engine sees it: the application record, the input state,
// the window procedure and the event pump.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/modal_loop.h"
#include "engine/module.h"
#include "platform/host.h"

struct AppRecord {
    bool fullScreen = false;
    bool windowShown = false;
    bool timerRunning = false;
    std::string title;         // CP932
    std::vector<MenuItem> menu;
    int checkedFontItem = 40004;
    std::vector<std::string> fontList;   // CP932 face names; an index is its menu item's id
    int fontCount = 0;
    bool menuHidden = false;        // full screen: the bar shows only near the top edge
    bool modeSwitching = false;     // the engine itself changes the display mode
    bool menuRemoved = false;       // deletemenu: no menu bar at all, for the whole process
    bool fontListSuppressed = false;   // resetmenu, deletemenu: no font items this run
    bool screenOwnedByPlugin = false;  // a plug-in or movie draws on the window itself
    std::string menuDumpPath;       // --menu-dump: the menu bar is written there at the end
};
extern AppRecord app;

void WindowProc(const Message& m);

// Copies DisplaySurface to the window.
void PaintWindow();
void SetWindowTitle(const std::string& cp932);
// The end of the define block: the window as the game will show it.
void FinishWindowForGame();
void ShowMainWindow();

// Saves the persistent files, removes the temporary folder and ends the run with
// `status`; never returns.
[[noreturn]] void DestroyMainWindow(int status);

// Calls out to parts not built yet; each has nothing to do until its part lands.
void NotifyPluginsFinishing();
void StopEverythingThatSounds();

// The developer debug window, opened once; it shows and sets debugState.
void OpenDebugWindow();

// The menu bar as text, one item a line: indentation per level, "[x] " for a check
// mark, the text and the command identifier.
std::string DescribeMenu(const std::vector<MenuItem>& menu);

extern const CommandTable windowCommands;
