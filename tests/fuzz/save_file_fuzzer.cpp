// Arbitrary bytes as the files a game keeps: a save file, gloval.sav, kidoku.dat and the
// two logs, read by a small game through the real start-up, load and main loop with the
// headless host. Every input must end in a clean report or a game that goes on from what
// it could read: never a crash, a hang, a sanitizer report or an allocation beyond what
// the bytes hold.
//
// The first byte picks the file. For a save file, four more bytes (little-endian) pick
// how many bytes of a save the game itself wrote come first; the rest of the input
// follows them. So short inputs reach every field of a save, and a plain input (offset
// 0) is a save file of its own.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/input.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "engine/read_logs.h"
#include "engine/save_data.h"
#include "engine/variables.h"
#include "platform/files.h"
#include "platform/headless_host.h"
#include "platform/host_options.h"
#include "shell/initialise.h"
#include "shell/modules.h"
#include "text/display.h"
#include "text/traps.h"

namespace {

constexpr int64_t kCommandBudget = 20000;
constexpr uint32_t kMaxTimeMs = 5000;

// The game saves once and ends; when a save is there it loads it first, so that the
// load subroutine, the resumed page and a save after the load all run.
const char kScript[] =
    "*define\nglobalon\nkidokuskip\nfilelog\nlabellog\nerrorsave\ndim ?0[4]\nloadgosub *loaded\ngame\n"
    "*start\nsavefileexist %10, 1\nif %10 == 1 loadgame 1\n"
    "lsp 2, \"a.bmp\", 1, 2\nbg \"#204060\", 1\nmov %0, 5 : mov $0, \"x\" : mov ?0[3], 9\n"
    "\x88\xea\x95\xc5\x96\xda\\\nsavegame 1\ngoto *seen\n*seen\nend\n*loaded\nreturn\n";

// A 2 × 2 24-bit BMP for the sprite.
const uint8_t kPicture[] = {
    'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,
    0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0,
    0, 0, 255, 0, 0, 255, 0, 0, 0, 0};

const char* const kFiles[] = {"save1.dat", "gloval.sav", "kidoku.dat", "Crvflog.dat", "Crvllog.dat"};

std::string gameDir;
HostOptions options;
std::vector<uint8_t> savedGame;   // the save the game wrote in a folder of its own

void RunGame() {
    host = OpenHeadlessHost(options);
    engine = EngineState{};
    mainLoop = MainLoopState{};
    mainLoop.commandBudget = kCommandBudget;
    debugState = DebugState{};
    displaySettings = DisplaySettings{};
    readLogs = ReadLogs{};
    ClearReadLogs();
    input = InputState{};
    savePoint = SavePoint{};
    control = ControlState{};
    ClearTrapLabels();
    RunEngine(options);
}

// A folder with the script and the picture, and nothing a previous input left.
void FreshFolder() {
    RemoveTree(gameDir);
    MakeDirectories(gameDir);
    ChangeDirectory(gameDir);
    WriteFileAtomic("0.txt", kScript, sizeof kScript - 1);
    WriteFileAtomic("a.bmp", kPicture, sizeof kPicture);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gameDir = MakePrivateTempDir();
    if (gameDir.empty() || !ChangeDirectory(gameDir)) {
        std::fprintf(stderr, "save_file_fuzzer: no temporary folder\n");
        return 1;
    }
    options.headless = true;
    options.maxTimeMs = kMaxTimeMs;
    options.clockStart = LocalTime{2024, 5, 17, 12, 0, 0};
    JoinAllModules();
    FreshFolder();
    RunGame();
    if (!ReadWholeFile("save1.dat", &savedGame) || savedGame.empty()) {
        std::fprintf(stderr, "save_file_fuzzer: the game wrote no save\n");
        return 1;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FreshFolder();
    size_t which = data[0] % (sizeof kFiles / sizeof kFiles[0]);
    std::vector<uint8_t> bytes;
    if (which == 0) {
        if (size < 5) return 0;
        uint32_t prefix = uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 24;
        prefix %= uint32_t(savedGame.size() + 1);
        bytes.assign(savedGame.begin(), savedGame.begin() + prefix);
        bytes.insert(bytes.end(), data + 5, data + size);
    } else {
        bytes.assign(data + 1, data + size);
    }
    WriteFileAtomic(kFiles[which], bytes.data(), bytes.size());
    RunGame();
    return 0;
}
