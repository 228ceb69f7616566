// A hover change on an 800 × 600 title screen of 100 buttons: the pointer moves from one
// button to another, so one highlight goes and another comes. Picture buttons copy their
// rectangles into the display; sprite buttons recompose the two sprites' rectangles over
// a background and three Alpha standing pictures. Every change ends with the frame handed
// to the host, which copies it as the window hosts do.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/engine_state.h"
#include "graphics/buttons.h"
#include "graphics/composition.h"
#include "graphics/sprites.h"
#include "platform/host.h"
#include "pattern_picture.h"

namespace {

std::vector<uint8_t> window;
uint32_t BenchNow() { return 0; }
void BenchPresent(const FrameView& f) { window.assign(f.bits, f.bits + size_t(f.stride) * size_t(f.height)); }
bool BenchKeyHeld(int) { return false; }

const Host benchHost = [] {
    Host h{};
    h.name = "bench";
    h.Present = BenchPresent;
    h.NowMs = BenchNow;
    h.KeyHeld = BenchKeyHeld;
    return h;
}();

// A still picture of the pattern: the buttons' hover cells are chosen, never animated.
void MakeStillPicture(ImageObject& o, int32_t cellWidth, int32_t h, int32_t cells, TransMode mode, uint32_t seed) {
    MakePicture(o, cellWidth, h, cells, mode, seed);
    o.cellInterval = kNoAnimation;
}

constexpr int32_t kColumns = 10, kRows = 10, kCellX = 80, kCellY = 60, kButtonW = 70, kButtonH = 50;

int32_t ButtonX(int i) { return (i % kColumns) * kCellX + 5; }
int32_t ButtonY(int i) { return (i / kColumns) * kCellY + 5; }

void BuildScreen(bool spriteButtons) {
    host = &benchHost;
    engine.screenWidth = 800;
    engine.screenHeight = 600;
    EnsureScreenSurfaces();
    MakeStillPicture(screen.background, 800, 600, 1, TransMode::Copy, 1);
    buttonTable.buttons.clear();
    for (int i = 0; i < 3; ++i) {
        screen.standingName[i].clear();
        spriteState.sprites[i].name.clear();
    }
    if (spriteButtons) {
        for (int i = 0; i < 3; ++i) {
            MakeStillPicture(screen.standing[i], 300, 500, 1, TransMode::Alpha, uint32_t(10 + i));
            screen.standingName[i] = "bench";
            screen.standingX[i] = StandingCentre(i) - 150;
            screen.standingY[i] = 100;
        }
    }
    MakeStillPicture(buttonSettings.picture, 800, 600, 1, TransMode::Copy, 7);
    for (int i = 0; i < kColumns * kRows; ++i) {
        Button b;
        b.value = i + 1;
        b.x = ButtonX(i);
        b.y = ButtonY(i);
        b.w = kButtonW;
        b.h = kButtonH;
        b.right = b.x + b.w - 1;
        b.bottom = b.y + b.h - 1;
        if (spriteButtons) {
            Sprite& s = spriteState.sprites[100 + i];
            MakeStillPicture(s.image, kButtonW, kButtonH, 2, TransMode::LeftUp, uint32_t(i));
            s.name = "bench";
            s.visible = 1;
            s.x = b.x;
            s.y = b.y;
            b.kind = ButtonKind::Sprite;
            b.sprite = 100 + i;
        } else {
            b.sourceX = b.x;
            b.sourceY = b.y;
        }
        buttonTable.buttons.push_back(b);
    }
    ShowButtonsAtRest();
    EmptyDirtyRect();
}

// The pointer goes back and forth between two buttons far apart in the table.
void HoverChanges(benchmark::State& state, bool spriteButtons) {
    BuildScreen(spriteButtons);
    ButtonHover hover;
    const int a = 11, b = 88;
    MoveHover(&hover, ButtonX(a) + 10, ButtonY(a) + 10);
    bool toB = true;
    for (auto _ : state) {
        int to = toB ? b : a;
        MoveHover(&hover, ButtonX(to) + 10, ButtonY(to) + 10);
        toB = !toB;
        benchmark::DoNotOptimize(window.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PictureButtonHover(benchmark::State& state) { HoverChanges(state, false); }
BENCHMARK(BM_PictureButtonHover)->Unit(benchmark::kMicrosecond);

void BM_SpriteButtonHover(benchmark::State& state) { HoverChanges(state, true); }
BENCHMARK(BM_SpriteButtonHover)->Unit(benchmark::kMicrosecond);

// A move that stays over the same button changes nothing: only the hit test runs.
void BM_MoveWithinAButton(benchmark::State& state) {
    BuildScreen(false);
    ButtonHover hover;
    MoveHover(&hover, ButtonX(55) + 10, ButtonY(55) + 10);
    int32_t dx = 0;
    for (auto _ : state) {
        dx = (dx + 1) % 40;
        MoveHover(&hover, ButtonX(55) + 10 + dx, ButtonY(55) + 10);
        benchmark::DoNotOptimize(hover.button);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoveWithinAButton)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
