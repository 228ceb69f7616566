// Save points and save files.
#pragma once
#include <cstdint>

struct SavePoint {
    bool on = true;          // saveon / saveoff
    int32_t position = -1;   // the last save point recorded
};
extern SavePoint savePoint;

// Called before every step of the game phase, so it stays inline.
inline void RecordSavePoint(int32_t position) { savePoint.position = position; }
// errorsave: the game into slot 999 before an error report; failures are skipped.
void SaveErrorSlot();
// gloval.sav: the global variables (globalBorder to 4095). Loading a missing file
// clears them; saving replaces the file atomically.
void LoadGlobalVariables();
void SaveGlobalVariables();
// Everything kept between runs, written when the main window is destroyed.
void WritePersistentFiles();
