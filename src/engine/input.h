// What the player does, as the window procedure records it and every wait reads and
// clears it.
#pragma once
#include <cstdint>

#include "platform/host.h"

struct InputState {
    bool leftClicked = false;
    bool rightClicked = false;
    int32_t clickX = 0, clickY = 0;
    bool skipMode = false;
    bool autoMode = false;
    int32_t lrTrapVariable = -1;   // lr_trap_value: the variable a click answers; -1 disarmed
    MsgType lastMessage = MsgType::None;
    int32_t pointerX = 0, pointerY = 0;
    bool ctrlAlt = false;          // the skip key needs Ctrl+Alt
};
extern InputState input;

inline bool KeyDown(int key) { return host->KeyHeld(key); }
inline bool SkipKeyHeld() { return KeyDown(Key::Ctrl) && (!input.ctrlAlt || KeyDown(Key::Alt)); }

// Menu command identifiers: the one road from every control (menu bar, keys, dialogs,
// scripts) to the settings.
namespace MenuId {
constexpr int End = 40001, Full = 40002, Window = 40003, DefaultFont = 40004, Version = 40005,
              Skip = 40006, ClickPage = 40007, ClickDef = 40008, TextSlow = 40014,
              TextMiddle = 40015, TextFast = 40016, WaveOn = 40017, WaveOff = 40018,
              Auto = 40019, CdDrive = 40020, CdOn = 40021, CdOff = 40022, DwaveVolume = 40024,
              KidokuOn = 40025, KidokuOff = 40026, Reset = 40028, AltEnter = 40029,
              TextSpeed = 40030, AutoSpeed = 40031;
}
