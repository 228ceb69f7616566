// The game state a save file holds, described once: every room lists its fields with
// their place in the save block, and one writer and one reader walk the joined list, so
// that saving and loading cannot drift apart.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct ByteWriter;
struct ByteReader;

// The groups of the save block, in the order the file holds them.
enum class SaveGroup : uint8_t {
    TextStyle = 1,     // bold, shadow, backlog page length, right-click mode, text colour
    CursorNames,       // the two setcursor names
    WindowEffect,      // kind, duration, mask
    WindowGeometry,    // fourteen text-window values
    WindowPicture,     // windowImageName
    CursorOffsets,     // relative flags, x and y offsets of both cursors
    LayerNames,        // background and the three standing pictures
    LayerPlaces,       // standing x, y, then the snapshot's cells and alphas
    Sprites,           // 1000 × name, x, y, visible, cell, alpha
    LocalVariables,    // 0 to globalBorder − 1, number then string
    CallStack,         // depth, then the entries
    Filters,           // monochrome flag and colour, negative mode
    Players,           // MIDI, wave and CD names, track and loop flags
    SavedMusic,        // bgmsave and the music name
    WindowModes,       // eraseMode, textMode
    BarsAndNumbers,    // 100 bars, 100 numbers
    Reserved,          // one value, written as 0
    HiddenAndLookback, // allSpritesHidden, lookbackOn
    ButtonPicture,     // the btndef specification
    Arrays,            // every declared array's elements
    EffectSpeed,       // effectSpeed, keepOnStandingChange
    TwoPartMusic,      // loopbgm intro and loop names
    Ruby,              // three values and a string
    RotatedSprites,    // 256 × name and eight values
    Tags,              // the tag and hidden flags at the end
};

enum class SaveKind : uint8_t {
    Int32,    // int32_t, as it is
    Bool,     // bool, stored as int32 0 or 1
    String,   // std::string, CP932 and a NUL
    Custom,   // a part of variable length, written and read by its own functions
};

// One field of the save block: `count` values `stride` bytes apart from `data` (a table
// of records), or a Custom part.
struct SaveField {
    SaveGroup group;
    uint16_t place;   // its order within the group
    SaveKind kind;
    const char* name;
    void* data = nullptr;
    int32_t count = 1;
    size_t stride = 0;
    void (*write)(ByteWriter& out) = nullptr;
    void (*read)(ByteReader& in) = nullptr;   // a short file reads as zeros
};

constexpr SaveField SaveInt(SaveGroup g, uint16_t place, const char* name, int32_t* p, int32_t count = 1,
                            size_t stride = sizeof(int32_t)) {
    return SaveField{g, place, SaveKind::Int32, name, p, count, stride};
}
constexpr SaveField SaveBool(SaveGroup g, uint16_t place, const char* name, bool* p, int32_t count = 1,
                             size_t stride = sizeof(bool)) {
    return SaveField{g, place, SaveKind::Bool, name, p, count, stride};
}
constexpr SaveField SaveString(SaveGroup g, uint16_t place, const char* name, std::string* p, int32_t count = 1,
                               size_t stride = sizeof(std::string)) {
    return SaveField{g, place, SaveKind::String, name, p, count, stride};
}
constexpr SaveField SaveCustom(SaveGroup g, uint16_t place, const char* name, void (*write)(ByteWriter&),
                               void (*read)(ByteReader&)) {
    return SaveField{g, place, SaveKind::Custom, name, nullptr, 0, 0, write, read};
}

// The state block: every joined field in save-block order.
void WriteSaveState(ByteWriter& out);
// `version` is the file's: a file of version 0 has no bars and numbers.
void ReadSaveState(ByteReader& in, int32_t version = 1);
// One field of it.
void WriteSaveField(const SaveField& f, ByteWriter& out);
void ReadSaveField(const SaveField& f, ByteReader& in);
// A string of the block: one cut short by the end of the data reads as empty, where
// ByteReader keeps the bytes it found.
void ReadSavedString(ByteReader& in, std::string* s);
