// The keys and events a button wait reports besides the buttons: switched on by their
// commands (getenter, gettab, ...), switched off again by btndef, except usewheel and
// useescspc, which stay on for the rest of the process once set.
#pragma once
#include <cstdint>

struct ButtonKeys {
    bool enter = false;       // getenter
    bool tab = false;         // gettab
    bool function = false;    // getfunction: F1 to F12 (and F10 is then a key of the game)
    bool cursor = false;      // getcursor: the arrow keys
    bool page = false;        // getpage: Page Up and Page Down
    bool pageUp = false;      // getpageup
    bool insert = false;      // getinsert
    bool zxc = false;         // getzxc: the letter keys Z, X and C
    bool skipOff = false;     // getskipoff: a change of skip or auto mode
    bool transparentHits = false;   // transbtn: a sprite button's transparent pixels miss
    bool escOutCursor = false;      // escoutcursor: Escape over a button moves the pointer
    int32_t escOutX = 0, escOutY = 0;
    bool wheel = false;       // usewheel
    bool escSpace = false;    // useescspc: Escape and Space
};
extern ButtonKeys buttonKeys;

// btndef: every setting off but the two that last.
inline void ClearButtonKeys() {
    ButtonKeys kept;
    kept.wheel = buttonKeys.wheel;
    kept.escSpace = buttonKeys.escSpace;
    buttonKeys = kept;
}

// The text buttons of the page take part in the button waits (set by btndef, cleared by
// textbtnoff); textbtnwait's own wait is in text-button mode.
extern bool textButtonsOn;
extern bool textButtonWaitMode;
