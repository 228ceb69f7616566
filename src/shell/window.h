// The main window as the engine sees it: the application record, the input state,
// the window procedure and the event pump.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"

struct AppRecord {
    bool fullScreen = false;
    bool windowShown = false;
    MsgType lastMessage = MsgType::None;
    int32_t pointerX = 0, pointerY = 0;
    bool timerRunning = false;
    bool ctrlAlt = false;      // the skip key needs Ctrl+Alt
    std::string title;         // CP932
    std::vector<MenuItem> menu;
    int checkedFontItem = 40004;
    std::vector<std::string> fontList;   // CP932 face names; an index is its menu item's id
    int fontCount = 0;
    bool menuHidden = false;        // full screen: the bar shows only near the top edge
    bool modeSwitching = false;     // the engine itself changes the display mode
    bool menuRemoved = false;       // deletemenu: no menu bar at all, for the whole process
    bool fontListSuppressed = false;   // resetmenu, deletemenu: no font items this run
    bool readingFunctionKeys = false;  // getfunction, btndef: F10 is a key of the game
    bool screenOwnedByPlugin = false;  // a plug-in or movie draws on the window itself
    std::string menuDumpPath;       // --menu-dump: the menu bar is written there at the end
};
extern AppRecord app;

struct InputState {
    bool leftClicked = false;
    bool rightClicked = false;
    int32_t clickX = 0, clickY = 0;
    bool skipMode = false;
    bool autoMode = false;
    int32_t lrTrapVariable = -1;   // lr_trap_value: the variable a click answers; -1 disarmed
};
extern InputState input;

// Menu command identifiers.
namespace MenuId {
constexpr int End = 40001, Full = 40002, Window = 40003, DefaultFont = 40004, Version = 40005,
              Skip = 40006, ClickPage = 40007, ClickDef = 40008, TextSlow = 40014,
              TextMiddle = 40015, TextFast = 40016, WaveOn = 40017, WaveOff = 40018,
              Auto = 40019, CdDrive = 40020, CdOn = 40021, CdOff = 40022, DwaveVolume = 40024,
              KidokuOn = 40025, KidokuOff = 40026, Reset = 40028, AltEnter = 40029,
              TextSpeed = 40030, AutoSpeed = 40031;
}

// Waits pauseMs, then handles at most one message; true when one was handled.
bool PumpOne(int pauseMs);
void WindowProc(const Message& m);
// Queues a message for the window procedure, as posting to the window does.
void PostToWindow(const Message& m);
// The next pending message, posted ones first; false when there is none.
bool TakeMessage(Message* m);
// Removes the pending messages that `match` picks; the others stay in their order.
void DiscardPendingMessages(bool (*match)(const Message&));

bool KeyDown(int key);
bool SkipKeyHeld();

// Copies DisplaySurface to the window.
void PaintWindow();
void PresentBlackScreen();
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

void RegisterWindowCommands();
