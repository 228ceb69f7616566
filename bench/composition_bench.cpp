// The composition of a busy 800 × 600 screen: a background, three Alpha standing
// pictures, 200 sprites of mixed modes and alphas and 20 rotated sprites. Measures one
// full composition, and one animation tick in which a single 64 × 64 sprite changes cell.
#include <benchmark/benchmark.h>

#include <cstring>

#include "engine/engine_state.h"
#include "graphics/composition.h"
#include "graphics/sprites.h"
#include "platform/host.h"
#include "pattern_picture.h"

namespace {

uint32_t benchClock = 0;
uint32_t BenchNow() { return benchClock; }
void BenchPresent(const FrameView&) {}
bool BenchKeyHeld(int) { return false; }

const Host benchHost = [] {
    Host h{};
    h.name = "bench";
    h.Present = BenchPresent;
    h.NowMs = BenchNow;
    h.KeyHeld = BenchKeyHeld;
    return h;
}();

// ax, ay: where the animated sprite 0 lies.
void BuildScene(int32_t ax, int32_t ay) {
    host = &benchHost;
    engine.screenWidth = 800;
    engine.screenHeight = 600;
    EnsureScreenSurfaces();
    MakePicture(screen.background, 800, 600, 1, TransMode::Copy, 1);
    for (int i = 0; i < 3; ++i) {
        MakePicture(screen.standing[i], 300, 500, 1, TransMode::Alpha, uint32_t(10 + i));
        screen.standingName[i] = "bench";
        screen.standingX[i] = StandingCentre(i) - 150;
        screen.standingY[i] = 100;
    }
    const TransMode modes[] = {TransMode::Copy, TransMode::LeftUp, TransMode::Alpha, TransMode::KeyColour};
    for (int n = 0; n < 200; ++n) {
        Sprite& s = spriteState.sprites[n * 4];
        MakePicture(s.image, 64, 64, 2, modes[n % 4], uint32_t(n));
        s.image.cellInterval = 1 << 30;   // only sprite 0 animates
        s.image.alpha = n % 3 == 0 ? -1 : 60 + n % 190;
        s.name = "bench";
        s.visible = 1;
        s.x = (n * 37) % 740;
        s.y = (n * 53) % 540;
    }
    Sprite& animated = spriteState.sprites[0];
    animated.image.cellInterval = 10;
    animated.x = ax;
    animated.y = ay;
    for (int n = 0; n < 20; ++n) {
        Sprite2& s = spriteState.sprites2[n];
        MakePicture(s.image, 64, 64, 1, n % 2 ? TransMode::Alpha : TransMode::Copy, uint32_t(n + 50));
        s.name = "bench";
        s.visible = 1;
        s.cx = 40 + n * 38;
        s.cy = 80 + (n * 71) % 440;
        s.xScale = 80 + n * 5;
        s.yScale = 120 - n * 2;
        s.angle = n * 17;
        s.image.alpha = 255 - n * 5;
        s.blend = n % 5 == 0;
    }
}

void BM_FullComposition(benchmark::State& state) {
    BuildScene(0, 0);
    for (auto _ : state) {
        Compose(nullptr);
        benchmark::DoNotOptimize(CompositionSurface().pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FullComposition)->Unit(benchmark::kMillisecond);

// Rotated sprites are drawn whole whenever they meet the dirty rectangle, so the tick
// is timed twice: with the animated sprite clear of them (at 560, 520) and under one.
void BM_OneSpriteTick(benchmark::State& state) {
    BuildScene(int32_t(state.range(0)), int32_t(state.range(1)));
    Compose(nullptr);
    EmptyDirtyRect();
    for (auto _ : state) {
        benchClock += 11;
        AnimateSprites();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneSpriteTick)->Args({560, 520})->Args({10, 50})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
