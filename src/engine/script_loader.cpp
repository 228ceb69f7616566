/*
 * Loads the script into one NUL-padded buffer in the engine state, and holds the random number
 * generator. LoadScript picks the source, either numbered text files joined together or a single
 * XOR-scrambled file, then records the length and applies the settings in the first line. The
 * generator is separate from this and shares only its own seed state.
 */
#include <cstdio>
#include <cstring>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "platform/files.h"

EngineState engine;

namespace {

uint32_t randomState = 0;

// Reads a script file in text mode: CR LF becomes LF and a 0x1A byte ends the file.
bool AppendTextFile(const std::string& name, std::vector<char>& out) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(name, &bytes)) return false;
    // An empty file still counts as found, so the caller does not go on to the name with a leading
    // zero.
    if (bytes.empty()) return true;
    const char* p = reinterpret_cast<const char*>(bytes.data());
    const char* end = p + bytes.size();
    if (const void* mark = std::memchr(p, 0x1A, bytes.size())) end = static_cast<const char*>(mark);
    while (p < end) {
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
        const char* runEnd = cr ? cr : end;
        out.insert(out.end(), p, runEnd);
        if (!cr) break;
        if (cr + 1 < end && cr[1] == '\n') {
            p = cr + 1;  // the line feed starts the next run
        } else {
            out.push_back('\r');
            p = cr + 1;
        }
    }
    return true;
}

void LoadScrambled(const std::string& name, uint8_t key, std::vector<char>& out) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(name, &bytes)) return;
    out.reserve(bytes.size() + 5);
    for (uint8_t c : bytes) out.push_back(char(c ^ key));
    out.push_back('\n');
}

void LoadNumberedFiles(std::vector<char>& out) {
    int64_t total = 110;
    // Only an upper estimate for the reserve: both spellings of 0 to 9 are counted though one is
    // loaded, and CR LF pairs shrink.
    for (int n = 0; n < 100; ++n) {
        total += std::max<int64_t>(0, FileSize(std::to_string(n) + ".txt"));
        if (n < 10) total += std::max<int64_t>(0, FileSize("0" + std::to_string(n) + ".txt"));
    }
    out.reserve(size_t(total));
    for (int n = 0; n < 100; ++n) {
        if (!AppendTextFile(std::to_string(n) + ".txt", out) && n < 10)
            AppendTextFile("0" + std::to_string(n) + ".txt", out);
        // The end is the offset of the newline added below. If 0.txt gives 10 bytes and 1.txt is
        // absent, the ends are 10 and 11.
        engine.fileEnd[n] = int32_t(out.size());
        out.push_back('\n');
    }
    engine.scriptFromTextFiles = true;
}

void ApplyHeaderLine() {
    const char* s = engine.scriptText.data();
    auto startsWith = [&](const char* prefix) {
        return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
    };
    if (startsWith(";mode800")) engine.screenWidth = 800, engine.screenHeight = 600;
    else if (startsWith(";mode400")) engine.screenWidth = 400, engine.screenHeight = 300;
    else if (startsWith(";mode320")) engine.screenWidth = 320, engine.screenHeight = 240;
    const std::string_view text(engine.scriptText.data(), engine.scriptText.size());
    if (startsWith(";value")) {
        // The digits follow the six characters of ";value". After a mode prefix of eight
        // characters, ",value" takes offsets 8 to 13 and the digits start at 14.
        engine.globalBorder = DecimalValue(text.substr(6));
    } else if (engine.screenWidth != 640 && engine.scriptLength >= 14 &&
               std::strncmp(s + 8, ",value", 6) == 0) {
        engine.globalBorder = DecimalValue(text.substr(14));
    }
}

}  // namespace

void LoadScript() {
    std::fill(std::begin(engine.fileEnd), std::end(engine.fileEnd), 0);
    // These entries last only for a scrambled script; LoadNumberedFiles overwrites all 100.
    engine.fileEnd[99] = 0xFFFFFF;
    engine.scriptFromTextFiles = false;
    std::vector<char> text;
    if (FileExists("0.txt") || FileExists("00.txt")) LoadNumberedFiles(text);
    else if (FileExists("crvbook.zat")) LoadScrambled("crvbook.zat", kZatScriptKey, text);
    else if (FileExists("crvbook.dat")) LoadScrambled("crvbook.dat", kDatScriptKey, text);
    else LoadNumberedFiles(text);
    // Taken before the padding, so the length leaves out the NULs.
    engine.scriptLength = int32_t(text.size());
    // More NULs than the one that ends it, so that a decoded span near the end is still
    // compared as whole words.
    text.resize(text.size() + kScriptPadding, '\0');
    engine.scriptText = std::move(text);
    engine.scriptPos = 0;
    // Needs the text and its length in place.
    ApplyHeaderLine();
}

void SeedRandom(uint32_t seed) { randomState = seed; }

// A linear congruential step modulo 2^32 that returns bits 16 to 30, so 0 to 32767. Seed 1 gives
// state 2745024 and the result 41.
int32_t NextRandom() {
    randomState = randomState * 214013u + 2531011u;
    return int32_t((randomState >> 16) & 0x7FFF);
}
