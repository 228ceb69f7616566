/*
 * Turns the host's window messages into engine state and closes the program down. WindowProc
 * passes each message to its handler; clicks, characters and pointer moves end up in the shared
 * input record, which the waits read later. Menu choices and some keys travel as Command messages.
 * Every way of closing goes through DestroyMainWindow, which writes the files and then throws
 * EngineExit, so code after a call to it does not run.
 */
#include "shell/window.h"

#include <algorithm>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/readers.h"
#include "engine/save_data.h"
#include "engine/variables.h"
#include "graphics/button_keys.h"
#include "graphics/composition.h"
#include "platform/files.h"
#include "platform/host_options.h"
#include "platform/text_conv.h"
#include "shell/environment.h"
#include "shell/menu_bar.h"
#include "sound/ogg_player.h"
#include "sound/sound.h"
#include "text/text_window.h"
#include "text/waits.h"

AppRecord app;

namespace {

void HandleChar(int character) {
    input.skipMode = false;
    // The character overwrites pointerX, as the wheel's parameter does in WindowProc, so this
    // field is not always a coordinate.
    input.pointerX = character;
    // Posted, so it is handled after this function has ended skip mode and is not undone by it.
    if (character == 'n') PostToWindow({MsgType::Command, MenuId::Skip, 0, 0});
    if (character == ' ' || character == '\r') input.leftClicked = true;
    if (character == 'd' && engine.scriptFromTextFiles) OpenDebugWindow();
}

constexpr int kF10 = 0x79;

// False when the key is swallowed: F10 while the game reads the function keys.
bool KeyPassesOn(int key) { return !(buttonKeys.function && key == kF10); }

void HandleKeyUp(int key) {
    if (!KeyPassesOn(key)) return;
    // Letting go of Alt brings the bar back in full screen wherever the pointer is; the next
    // pointer move at y 20 or lower down the screen hides it again. A removed bar stays away.
    if (key == Key::Alt && app.fullScreen && app.menuHidden && !app.menuRemoved) {
        app.menuHidden = false;
        host->ShowMenuBar(true);
    }
}

// In full screen the menu bar comes down while the pointer is near the top edge.
void HandlePointerMove(int x, int y) {
    input.pointerX = x;
    input.pointerY = y;
    if (!app.fullScreen || app.menuRemoved) return;
    // menuHidden follows what the host was last told, so the bar is switched only when the pointer
    // crosses the line: 19 shows it, 20 hides it.
    if (y < 20 && app.menuHidden) {
        app.menuHidden = false;
        host->ShowMenuBar(true);
    } else if (y >= 20 && !app.menuHidden) {
        app.menuHidden = true;
        host->ShowMenuBar(false);
    }
}

// A minimised full-screen window comes back full screen.
void HandleSize(int kind) {
    if (kind != 0 || !app.fullScreen) return;
    int width = 0, height = 0;
    host->DesktopSize(&width, &height);
    // A desktop wider than the game screen means the display is no longer in the game's own mode.
    // fullScreen is cleared before the command is posted, so the command starts from a windowed
    // state.
    if (width > engine.screenWidth) {
        app.fullScreen = false;
        PostToWindow({MsgType::Command, MenuId::Full, 0, 0});
    }
}

void HandleDisplayChange(int desktopWidth) {
    // Changes made by the game's own mode switch, or while it is full screen, are left alone;
    // otherwise the client area is set back to the game's size if the desktop is wider.
    if (app.modeSwitching || app.fullScreen) return;
    if (desktopWidth > engine.screenWidth) host->SetClientSize(engine.screenWidth, engine.screenHeight);
}

void WriteMenuDump() {
    if (app.menuDumpPath.empty()) return;
    std::string text = DescribeMenu(app.menu);
    WriteFileAtomic(app.menuDumpPath, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Walks the menu depth first, indenting two spaces a level. Only items without children get their
// id: a checked one at depth 1 with id 5 reads as two spaces, then "[x] ", its text and " (5)".
void DescribeItems(const std::vector<MenuItem>& items, int depth, std::string* out) {
    for (const MenuItem& m : items) {
        out->append(size_t(depth) * 2, ' ');
        if (m.separator) {
            *out += "-\n";
            continue;
        }
        if (m.checked) *out += "[x] ";
        *out += m.text;
        if (m.children.empty()) *out += " (" + std::to_string(m.id) + ")";
        *out += "\n";
        DescribeItems(m.children, depth + 1, out);
    }
}

void HandleButtonUp(bool right, int x, int y) {
    // A click that ends auto or skip mode is used up by that: it sets no click flag, springs no
    // trap and leaves the click position as it was.
    if (input.autoMode || input.skipMode) {
        input.autoMode = false;
        input.skipMode = false;
        return;
    }
    (right ? input.rightClicked : input.leftClicked) = true;
    StopWaveOnClickIfMarked();
    // The trap works once: the variable gets 1 for left or -1 for right, and the -1 put in its
    // place disarms it. The range check keeps a number from outside the table from being written
    // through.
    if (input.lrTrapVariable >= 0 && input.lrTrapVariable < kVariableCount) {
        vars.num[input.lrTrapVariable] = right ? -1 : 1;
        input.lrTrapVariable = -1;
    }
    input.clickX = x;
    input.clickY = y;
}

void HandleClose() {
    // The loops of the 30 ms tick rest while the question is open. timerRunning is not changed, so
    // a no knows whether to start the timer again.
    host->StopTimer();
    BoxAnswer answer = host->MessageBox("終了確認", "終了しますか？", BoxButtons::YesNo, BoxIcon::Question);
    if (answer != BoxAnswer::Yes) {
        if (app.timerRunning) host->StartTimer(30);
        return;
    }
    // From here there is no way back. The call to DestroyMainWindow must stay last, because it
    // leaves by throwing.
    engine.quitRequested = true;
    NotifyPluginsFinishing();
    input.skipMode = false;
    input.autoMode = false;
    waitState.autoClickOn = false;
    ReleaseInstanceLock();
    DestroyMainWindow(0);
}

// The 30 ms tick: the sound, CD, MIDI and movie loops, in this order.
void HandleTimer() {
    SoundTimerReleaseChannels();
    SoundTimerCdLoop();
    SoundTimerMidiLoop();
    SoundTimerMusicLoop();
    SoundTimerWaveLoop();
}

// createdebugwindow
void CmdCreatedebugwindow() { OpenDebugWindow(); }

// ctrlalt
void CmdCtrlalt() { input.ctrlAlt = true; }

// minimizewindow
void CmdMinimizewindow() { host->Minimize(); }

// isfull %var
void CmdIsfull() {
    QueryNumTarget("構文エラー", "isfullの引数は数字変数です。") = app.fullScreen ? 1 : 0;
    ApplyIntLimits();
}

}  // namespace

void WindowProc(const Message& m) {
    input.lastMessage = m.type;
    switch (m.type) {
    case MsgType::KeyDown: case MsgType::SysKeyDown: KeyPassesOn(m.param); break;
    case MsgType::KeyUp: case MsgType::SysKeyUp: HandleKeyUp(m.param); break;
    case MsgType::Char: HandleChar(m.param); break;
    case MsgType::Command: HandleMenuCommand(m.param); break;
    case MsgType::Timer: HandleTimer(); break;
    case MsgType::MouseMove: HandlePointerMove(m.x, m.y); break;
    // A press only records where it happened; the click counts on release, in HandleButtonUp.
    case MsgType::LButtonDown: case MsgType::RButtonDown:
        input.pointerX = m.x;
        input.pointerY = m.y;
        input.clickX = m.x;
        input.clickY = m.y;
        break;
    case MsgType::LButtonUp: HandleButtonUp(false, m.x, m.y); break;
    case MsgType::RButtonUp: HandleButtonUp(true, m.x, m.y); break;
    case MsgType::Wheel: input.pointerX = m.param; break;
    case MsgType::Paint:
        // While a plugin owns the screen, drawing here would cover its picture.
        if (!app.screenOwnedByPlugin) PaintWindow();
        break;
    case MsgType::Size: HandleSize(m.param); break;
    case MsgType::DisplayChange: HandleDisplayChange(m.x); break;
    case MsgType::Close: HandleClose(); break;
    case MsgType::Destroy: DestroyMainWindow(0);
    default: break;
    }
}

void PaintWindow() { PresentDisplay(); }

void SetWindowTitle(const std::string& cp932) {
    // The title is kept in CP932, as the script gave it, and converted just for the host.
    app.title = cp932;
    host->SetTitle(Cp932ToUtf8(cp932));
}

void FinishWindowForGame() {
    if (app.menuRemoved) {
        // Windowed, the game screen stays centred without the bar; full screen keeps covering.
        host->SetMenuBar(nullptr);
        if (!app.fullScreen) host->SetClientSize(engine.screenWidth, engine.screenHeight);
    }
    ApplyDefaultFont();
}

void ShowMainWindow() {
    host->ShowWindow(true);
    app.windowShown = true;
    PaintWindow();
}

void OpenDebugWindow() {
    // One debug window at a time. The spec carries addresses inside debugState, so the window
    // works on the engine's own fields and these must outlive it. The flag is set after the host
    // succeeds, so a failed opening can be tried again.
    if (debugState.windowOpen) return;
    DebugWindowSpec spec;
    spec.title = "デバッグウィンドウ";
    spec.checkLabel = "ステップ実行";
    spec.gap = 40;
    spec.cp932Text = &debugState.windowText;
    spec.stepChecked = &debugState.stepChecked;
    spec.open = &debugState.windowOpen;
    if (host->OpenDebugWindow(spec)) debugState.windowOpen = true;
}

std::string DescribeMenu(const std::vector<MenuItem>& menu) {
    std::string out;
    DescribeItems(menu, 0, &out);
    return out;
}

// The one exit path. The timer stops first, so that no tick works on sounds being taken down, and
// the files are written before the throw, since nothing here runs after it. The exception carries
// the status up to whoever catches it.
void DestroyMainWindow(int status) {
    host->StopTimer();
    app.timerRunning = false;
    FinalizeOggPlayer();
    WriteMenuDump();
    WritePersistentFiles();
    SaveEnvironment();
    StopAllSound();
    // No folder is removed when none was made, and clearing the name keeps it from being removed
    // twice.
    if (!engine.tempDir.empty()) {
        RemoveTree(engine.tempDir);
        engine.tempDir.clear();
    }
    throw EngineExit{status};
}

void NotifyPluginsFinishing() {}
void StopEverythingThatSounds() { StopAllSound(); }

const CommandEntry kWindowCommandList[] = {
    {"minimizewindow", CmdMinimizewindow},
    {"createdebugwindow", CmdCreatedebugwindow},
    {"ctrlalt", CmdCtrlalt},
    {"isfull", CmdIsfull},
};
const CommandTable windowCommands{kWindowCommandList};
