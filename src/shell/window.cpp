#include "shell/window.h"

#include <deque>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/readers.h"
#include "engine/save_data.h"
#include "engine/variables.h"
#include "platform/files.h"
#include "platform/host_options.h"
#include "platform/text_conv.h"
#include "shell/environment.h"
#include "shell/menu_bar.h"
#include "sound/sound.h"

AppRecord app;
InputState input;

namespace {

std::deque<Message> posted;
std::vector<uint8_t> blackFrame;

void HandleChar(int character) {
    input.skipMode = false;
    app.pointerX = character;
    if (character == 'n') PostToWindow({MsgType::Command, MenuId::Skip, 0, 0});
    if (character == ' ' || character == '\r') input.leftClicked = true;
    if (character == 'd' && engine.scriptFromTextFiles) debugState.windowOpen = true;
}

void HandleButtonUp(bool right, int x, int y) {
    if (input.autoMode || input.skipMode) {
        input.autoMode = false;
        input.skipMode = false;
        return;
    }
    (right ? input.rightClicked : input.leftClicked) = true;
    input.clickX = x;
    input.clickY = y;
}

void HandleClose() {
    host->StopTimer();
    BoxAnswer answer = host->MessageBox("終了確認", "終了しますか？", BoxButtons::YesNo, BoxIcon::Question);
    if (answer != BoxAnswer::Yes) {
        if (app.timerRunning) host->StartTimer(30);
        return;
    }
    engine.quitRequested = true;
    input.skipMode = false;
    input.autoMode = false;
    ReleaseInstanceLock();
    DestroyMainWindow(0);
}

// The 30 ms tick: the sound, CD, MIDI and movie loops live here as they are built.
void HandleTimer() {
    SoundTimerReleaseChannels();
    SoundTimerCdLoop();
    SoundTimerMidiLoop();
    SoundTimerMusicLoop();
    SoundTimerWaveLoop();
}

// createdebugwindow
void CmdCreatedebugwindow() { debugState.windowOpen = true; }

// ctrlalt
void CmdCtrlalt() { app.ctrlAlt = true; }

// minimizewindow
void CmdMinimizewindow() { host->Minimize(); }

}  // namespace

void PostToWindow(const Message& m) { posted.push_back(m); }

bool TakeMessage(Message* m) {
    if (!posted.empty()) {
        *m = posted.front();
        posted.pop_front();
        return true;
    }
    return host->Poll(m);
}

void DiscardPendingMessages(bool (*match)(const Message&)) {
    std::deque<Message> kept;
    Message m;
    while (TakeMessage(&m))
        if (!match(m)) kept.push_back(m);
    posted = std::move(kept);
}

bool PumpOne(int pauseMs) {
    if (pauseMs > 0) host->Sleep(uint32_t(pauseMs));
    Message m;
    if (!TakeMessage(&m)) return false;
    WindowProc(m);
    return true;
}

void WindowProc(const Message& m) {
    app.lastMessage = m.type;
    switch (m.type) {
    case MsgType::Char: HandleChar(m.param); break;
    case MsgType::Command: HandleMenuCommand(m.param); break;
    case MsgType::Timer: HandleTimer(); break;
    case MsgType::MouseMove:
        app.pointerX = m.x;
        app.pointerY = m.y;
        break;
    case MsgType::LButtonDown: case MsgType::RButtonDown:
        app.pointerX = m.x;
        app.pointerY = m.y;
        input.clickX = m.x;
        input.clickY = m.y;
        break;
    case MsgType::LButtonUp: HandleButtonUp(false, m.x, m.y); break;
    case MsgType::RButtonUp: HandleButtonUp(true, m.x, m.y); break;
    case MsgType::Wheel: app.pointerX = m.param; break;
    case MsgType::Paint: PaintWindow(); break;
    case MsgType::Close: HandleClose(); break;
    case MsgType::Destroy: DestroyMainWindow(0);
    default: break;
    }
}

bool KeyDown(int key) { return host->KeyHeld(key); }

bool SkipKeyHeld() {
    return KeyDown(Key::Ctrl) && (!app.ctrlAlt || KeyDown(Key::Alt));
}

void PresentBlackScreen() {
    int stride = ((24 * engine.screenWidth + 31) / 32) * 4;
    blackFrame.assign(size_t(stride) * engine.screenHeight, 0);
    host->Present(FrameView{engine.screenWidth, engine.screenHeight, stride, blackFrame.data()});
}

// Until the composition lands, the display is the black screen of the reset.
void PaintWindow() { PresentBlackScreen(); }

void SetWindowTitle(const std::string& cp932) {
    app.title = cp932;
    host->SetTitle(Cp932ToUtf8(cp932));
}

void FinishWindowForGame() {}

void ShowMainWindow() {
    host->ShowWindow(true);
    app.windowShown = true;
    PaintWindow();
}

void DestroyMainWindow(int status) {
    host->StopTimer();
    app.timerRunning = false;
    WritePersistentFiles();
    SaveEnvironment();
    StopAllSound();
    if (!engine.tempDir.empty()) {
        RemoveTree(engine.tempDir);
        engine.tempDir.clear();
    }
    throw EngineExit{status};
}

void NotifyPluginsFinishing() {}
void StopEverythingThatSounds() { StopAllSound(); }

void RegisterWindowCommands() {
    SetCommandHandler("minimizewindow", CmdMinimizewindow);
    SetCommandHandler("createdebugwindow", CmdCreatedebugwindow);
    SetCommandHandler("ctrlalt", CmdCtrlalt);
}
