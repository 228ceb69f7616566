// Save points and save files.
#pragma once
#include <cstdint>
#include <vector>

// The state a save writes is the state of the last save point: the start of the page on
// screen. A step at the top of an empty page records one, which in a page of commands
// is every step, so recording only notes the position; the state block is written
// into the image when something may still need it before the next save point: a display
// statement or a modal loop begins, or a save is made.
struct SavePoint {
    bool on = true;              // saveon / saveoff
    int32_t position = -1;       // the last save point recorded
    bool snapshotDue = false;    // recorded, its state not written yet
    std::vector<uint8_t> image;  // the version and the state block of the last save point
};
extern SavePoint savePoint;

inline void RecordSavePoint(int32_t position) {
    savePoint.position = position;
    savePoint.snapshotDue = true;
}
// The version and the state block, as they are now, into the image.
void WriteSavePointImage();
// The state of a save point recorded since the last snapshot, into the image.
inline void TakeSavePointSnapshot() {
    if (savePoint.snapshotDue) WriteSavePointImage();
}
// errorsave: the game into slot 999 before an error report; failures are skipped.
void SaveErrorSlot();
// gloval.sav: the global variables (globalBorder to 4095). Loading a missing file
// clears them; saving replaces the file atomically.
void LoadGlobalVariables();
void SaveGlobalVariables();
// Everything kept between runs, written when the main window is destroyed.
void WritePersistentFiles();
