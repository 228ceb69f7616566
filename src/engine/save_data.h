// Save points, save files and the other files kept between runs.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/module.h"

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
    // The backlog lists and the position follow the block in the image: added by the
    // first save after the save point, so that every save until the next one is the same.
    bool completed = false;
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

struct SaveSettings {
    std::string loadGosubLabel;   // loadgosub: called after every load
    bool loadGosubOn = false;
    int32_t loadingSlot = 0;      // the slot a load reads (its picture file, for *bgcpy)
};
extern SaveSettings saveSettings;

// "save%d.dat" and "save%d.ss" in the save folder (CP932, `\` between folder and name).
std::string SaveFileName(int32_t slot);
std::string SavePictureName(int32_t slot);

// The last save point into the slot's file, `note` after it when given (savegame2):
// written whole or not at all. Sets the last result number: 0 when written, 1 when not
// (also before the first save point, when there is nothing to save).
bool SaveGame(int32_t slot, const std::string* note = nullptr);
// The slot's file read back: the rooms stop what plays, take their state and reload
// their pictures and sounds, and the game goes on at the save point. Nothing happens when
// the file does not exist; a file shorter than its fields or a position outside the
// script is reported ("セーブデータが壊れています。") and ends the run.
void LoadGame(int32_t slot);
// LoadGame from the file's bytes.
void LoadSaveBytes(std::span<const uint8_t> bytes, int32_t slot);
// The text savegame2 left at the end of a save file; false when there is none.
bool SaveNote(std::span<const uint8_t> bytes, std::string* note);

// errorsave: the game into slot 999 before an error report; failures are skipped.
void SaveErrorSlot();

// gloval.sav: the global variables (globalBorder to 4095). Loading a missing file
// clears them; saving replaces the file atomically (false when it could not).
void LoadGlobalVariables();
bool SaveGlobalVariables();
void ReadGlobalBytes(std::span<const uint8_t> bytes);
// kidoku.dat: the read flags as they are in memory, as much of it as the map holds.
void LoadReadFlags();
bool SaveReadFlags();
void ReadFlagBytes(std::span<const uint8_t> bytes);
// Everything kept between runs that the engine owns (kidoku.dat, gloval.sav when
// globalon was given, the enabled logs), written when the main window is destroyed;
// false when a file could not be written.
bool WritePersistentFiles();

// A new run of the script (a restart): no load subroutine, no save point.
void ResetSaveDefaults();

extern const CommandTable saveCommands;
