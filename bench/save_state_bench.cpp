// The save point's costs. Recording one runs at every step at the top of an empty page,
// so it must cost next to nothing; the snapshot writes the whole state block, here for
// a full game: 1000 named sprites, 256 named rotated sprites, 200 locals with strings
// and three arrays. Reading the block back is measured beside it.
//
// Medians: run with --benchmark_repetitions=9 --benchmark_report_aggregates_only=true.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/byte_io.h"
#include "engine/engine_state.h"
#include "engine/save_data.h"
#include "engine/save_state.h"
#include "engine/variables.h"
#include "graphics/sprites.h"
#include "shell/modules.h"

namespace {

void DeclareArray(int32_t number, int32_t elements) {
    ArrayRecord a;
    a.number = number;
    a.dimensions = 1;
    a.maximum[0] = elements - 1;
    for (int32_t i = 0; i < elements; ++i) a.elements.push_back(i * 7);
    vars.arrayIndex.emplace(number, int32_t(vars.arrays.size()));
    vars.arrays.push_back(std::move(a));
}

void BuildFullState() {
    JoinAllModules();
    engine.globalBorder = 200;
    ResetVariables();
    for (int32_t i = 0; i < 200; ++i) {
        vars.num[i] = i * 31;
        vars.str[i] = "local string " + std::to_string(i);
    }
    DeclareArray(0, 100);
    DeclareArray(1, 1000);
    DeclareArray(2, 4096);
    for (int32_t i = 0; i < kSpriteCount; ++i) {
        Sprite& s = spriteState.sprites[i];
        s.name = ":a/2,100,3;sprite\\chara" + std::to_string(i) + ".bmp";
        s.x = i;
        s.y = 2 * i;
        s.visible = i % 2;
    }
    for (int32_t i = 0; i < kSprite2Count; ++i) spriteState.sprites2[i].name = "rotated\\r" + std::to_string(i) + ".png";
}

void BM_RecordSavePoint(benchmark::State& state) {
    int32_t position = 0;
    for (auto _ : state) {
        RecordSavePoint(position++);
        benchmark::DoNotOptimize(savePoint);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordSavePoint);

void BM_WriteSavePointImage(benchmark::State& state) {
    BuildFullState();
    for (auto _ : state) {
        WriteSavePointImage();
        benchmark::DoNotOptimize(savePoint.image.data());
    }
    state.counters["bytes"] = double(savePoint.image.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(savePoint.image.size()));
}
BENCHMARK(BM_WriteSavePointImage)->Unit(benchmark::kMicrosecond);

void BM_ReadSaveState(benchmark::State& state) {
    BuildFullState();
    WriteSavePointImage();
    for (auto _ : state) {
        ByteReader in{savePoint.image};
        in.Skip(4);   // the version
        ReadSaveState(in);
        if (in.failed) state.SkipWithError("the block did not read back whole");
        benchmark::DoNotOptimize(spriteState.sprites[0].name.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(savePoint.image.size()));
}
BENCHMARK(BM_ReadSaveState)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
