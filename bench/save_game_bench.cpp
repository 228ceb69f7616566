// Saving and loading a full game: 1000 named sprites, 256 named rotated sprites, 4096
// local variables with 100-byte strings, an array of 100,000 elements and a backlog of
// 100 pages. SaveGame goes through a new save point each time (the state block, the
// lists and the position written again) and the durable atomic write, which a second
// save at the same save point measures alone; LoadGame reads
// the file, reloads every picture and shows the screen. The pictures are decoded apart
// too, so that what a load costs beyond decoding them can be read off.
//
// Medians: run with --benchmark_repetitions=9 --benchmark_report_aggregates_only=true.
// The game folder lies in TMPDIR (/tmp when unset): on a disk the write includes its
// flush, on a memory file system it does not.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/game_reset.h"
#include "engine/labels.h"
#include "engine/save_data.h"
#include "engine/variables.h"
#include "graphics/image_load.h"
#include "graphics/sprites.h"
#include "platform/files.h"
#include "platform/headless_host.h"
#include "platform/host_options.h"
#include "shell/modules.h"
#include "support/in_game_dir.h"
#include "text/backlog.h"

namespace {

// A 32 × 32 24-bit BMP: every sprite shows one.
std::string Picture() {
    const int w = 32, h = 32, stride = w * 3;
    std::string b(54 + size_t(stride * h), '\0');
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put(2, uint32_t(b.size()));
    put(10, 54);
    put(14, 40);
    put(18, w);
    put(22, h);
    b[26] = 1, b[28] = 24;
    for (size_t i = 54; i < b.size(); ++i) b[i] = char(i * 7);
    return b;
}

struct FullGame {
    InGameDir dir;
    FullGame() {
        static HostOptions options;
        options.headless = true;
        options.maxTimeMs = 0xFFFFFFFF;
        host = OpenHeadlessHost(options);
        JoinAllModules();
        dir.game.WriteBytes("chara.bmp", Picture());
        dir.game.WriteBytes("rotated.bmp", Picture());
        std::string script = "*define\ngame\n*start\n";
        for (int i = 0; i < 200; ++i) script += "mov %0, " + std::to_string(i) + " : mov %1, 2\n";
        script += "end\n";
        engine.scriptText.assign(script.begin(), script.end());
        engine.scriptText.resize(script.size() + kScriptPadding, '\0');
        engine.scriptLength = int32_t(script.size());
        engine.globalBorder = kVariableCount;
        ResetVariables();
        ScanLabels();
        GameStartReset();

        for (int32_t i = 0; i < kVariableCount; ++i) {
            vars.num[i] = i * 31;
            vars.str[i] = std::string(100, char('a' + i % 26));
        }
        ArrayRecord a;
        a.dimensions = 1;
        a.maximum[0] = 100000 - 1;
        a.elements.assign(100000, 7);
        vars.arrayIndex.emplace(0, 0);
        vars.arrays.push_back(std::move(a));
        for (int32_t i = 0; i < kSpriteCount; ++i) {
            Sprite& s = spriteState.sprites[i];
            s.name = "chara.bmp";
            LoadImage(s.image, s.name);
            s.x = i % 600;
            s.y = i % 400;
            s.visible = i % 2;
        }
        for (Sprite2& s : spriteState.sprites2) {
            s.name = "rotated.bmp";
            LoadImage(s.image, s.name);
            s.image.alpha = 255;
        }
        backlog.maxPages = 100;
        for (int i = 0; i < 100; ++i) {
            backlog.pages.push_back(std::string(400, char(0x41 + i % 26)));
            backlog.tags.push_back("tag" + std::to_string(i));
        }
    }
    // A save point at a line of the script, as the main loop records one.
    int32_t line = 0;
    void NewSavePoint() {
        line = (line + 1) % 200;
        int32_t pos = 0;
        for (int32_t i = 0, seen = 0; seen < line + 3; ++i)
            if (engine.scriptText[size_t(i)] == '\n') ++seen, pos = i + 1;
        RecordSavePoint(pos);
    }
};

FullGame& Game() {
    static FullGame game;
    return game;
}

void BM_SaveGameFullState(benchmark::State& state) {
    FullGame& game = Game();
    for (auto _ : state) {
        game.NewSavePoint();
        if (!SaveGame(1)) state.SkipWithError("the save was not written");
    }
    state.counters["bytes"] = double(savePoint.image.size());
}
BENCHMARK(BM_SaveGameFullState)->Unit(benchmark::kMicrosecond);

// The write alone: a second save at the same save point writes the image it has.
void BM_SaveGameAgainAtTheSameSavePoint(benchmark::State& state) {
    FullGame& game = Game();
    game.NewSavePoint();
    SaveGame(1);
    for (auto _ : state)
        if (!SaveGame(1)) state.SkipWithError("the save was not written");
}
BENCHMARK(BM_SaveGameAgainAtTheSameSavePoint)->Unit(benchmark::kMicrosecond);

// A picture already in its slot under the same name is not loaded again; a load in a
// new run finds every slot empty, as here.
void EmptyPictureSlots() {
    for (Sprite& s : spriteState.sprites) FreeImage(s.image);
    for (Sprite2& s : spriteState.sprites2) FreeImage(s.image);
}

void BM_LoadGameFullState(benchmark::State& state) {
    FullGame& game = Game();
    game.NewSavePoint();
    SaveGame(2);
    std::vector<uint8_t> bytes;
    ReadWholeFile(SaveFileName(2), &bytes);
    for (auto _ : state) {
        state.PauseTiming();
        EmptyPictureSlots();
        state.ResumeTiming();
        LoadGame(2);
    }
    if (!HasPicture(spriteState.sprites[999].image)) state.SkipWithError("the pictures were not loaded");
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_LoadGameFullState)->Unit(benchmark::kMillisecond);

// The picture decoding inside that load: 1256 pictures loaded into empty slots.
void BM_LoadPicturesOfTheFullState(benchmark::State& state) {
    Game();
    for (auto _ : state) {
        state.PauseTiming();
        EmptyPictureSlots();
        state.ResumeTiming();
        for (Sprite& s : spriteState.sprites) LoadImage(s.image, s.name);
        for (Sprite2& s : spriteState.sprites2) LoadImage(s.image, s.name);
    }
}
BENCHMARK(BM_LoadPicturesOfTheFullState)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
