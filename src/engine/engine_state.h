// The script engine's process-wide record: the script, the read position, the phase
// and request flags, and the folders.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kScriptPadding = 32;

struct EngineState {
    std::vector<char> scriptText;   // CP932, NUL-terminated (kScriptPadding NULs), writable
    int32_t scriptLength = 0;
    int32_t fileEnd[100] = {};
    bool scriptFromTextFiles = false;
    int32_t scriptPos = 0;
    int32_t screenWidth = 640, screenHeight = 480;
    int32_t globalBorder = 200;
    bool gameStarted = false;
    bool restartRequested = false;
    bool resetPending = false;
    bool resetAtNextCommand = false;
    bool quitRequested = false;
    std::string tempDir;   // private to this process, ends with '/'
    std::string saveDir;   // empty: the working directory
};

extern EngineState engine;

// The byte at the read position; the script always ends with a NUL.
inline char* ScriptAt(int32_t pos) { return engine.scriptText.data() + pos; }
inline unsigned char PeekByte() { return static_cast<unsigned char>(engine.scriptText[engine.scriptPos]); }

// Fills scriptText from the numbered files or a scrambled file and applies the header line.
void LoadScript();

// The one-byte keys of the scrambled scripts: every byte of the file is XORed with them.
constexpr uint8_t kZatScriptKey = 0x84;
constexpr uint8_t kDatScriptKey = 0x5A;

// The engine's pseudo-random generator (a 32-bit linear congruential one).
void SeedRandom(uint32_t seed);
int32_t NextRandom();   // 0 to 32767
