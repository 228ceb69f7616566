// The pointer moving from one item to the next of the right-click menu and of the save
// menu on an 800 × 600 screen: the time from one move's message to the next one's, in
// which the loop redraws the item it left and the item it reached. The menus run their
// real loops on the headless host; the moves come from the message queue. An iteration
// opens a menu and moves 200 times; its time is the mean of those moves (opening the
// menu is not counted, so the iterations are fixed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/input.h"
#include "engine/modal_loop.h"
#include "engine/roles.h"
#include "graphics/composition.h"
#include "platform/headless_host.h"
#include "platform/host_options.h"
#include "platform/text_conv.h"
#include "shell/save_menu.h"
#include "shell/system_menu.h"
#include "text/selection.h"
#include "text/text_window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMoves = 200;

// What the window procedure does with the moves and the cancelling right click, and the
// time between one move and the next.
struct MoveTimes {
    Clock::time_point last;
    bool started = false;
    double total = 0;   // seconds
    int spans = 0;
};
MoveTimes times;

void BenchWindowProc(const Message& m) {
    input.lastMessage = m.type;
    if (m.type == MsgType::MouseMove) {
        input.pointerX = m.x;
        input.pointerY = m.y;
        Clock::time_point now = Clock::now();
        if (times.started) {
            times.total += std::chrono::duration<double>(now - times.last).count();
            ++times.spans;
        }
        times.last = now;
        times.started = true;
    }
    if (m.type == MsgType::RButtonUp) input.rightClicked = true;
}

// An 800 × 600 game with a busy background and the text window shown.
void SetUp() {
    static HostOptions options;
    options.headless = true;
    options.maxTimeMs = 0xFFFFFFFF;
    host = OpenHeadlessHost(options);
    windowProc.raw = reinterpret_cast<void (*)()>(&BenchWindowProc);
    engine.screenWidth = 800;
    engine.screenHeight = 600;
    ResetGraphicsForRestart();
    EnsureScreenSurfaces();
    Surface& bg = screen.background.surface;
    for (int32_t y = 0; y < bg.height; ++y) {
        uint8_t* row = RowAt(bg, y);
        for (int32_t x = 0; x < bg.width * 3; ++x) row[x] = uint8_t(x * 7 + y * 3);
    }
    screen.background.name = "bench";
    InitTextWindow();
    ResetTextWindowForGame();
    ClearTextPixelsForGame();
    systemMenu = SystemMenu{};
    saveMenu = DefaultSaveMenu();
}

// The moves between two points, then the right click that leaves the menu.
void QueueMoves(int32_t x, int32_t y0, int32_t y1) {
    for (int i = 0; i < kMoves; ++i) PostToWindow({MsgType::MouseMove, 0, x, i % 2 ? y1 : y0});
    PostToWindow({MsgType::RButtonUp, 0, x, y0});
}

template <class F>
void MeasureMoves(benchmark::State& state, F openMenu) {
    SetUp();
    for (auto _ : state) {
        times = MoveTimes{};
        openMenu();
        if (times.spans == 0) {
            state.SkipWithError("no move reached the menu");
            return;
        }
        state.SetIterationTime(times.total / times.spans);
    }
}

void BM_RightClickMenuMove(benchmark::State& state) {
    std::vector<std::string> items;
    for (const char* t : {"セーブ", "ロード", "バックログ", "ウィンドウをけす", "スキップ", "リセット", "おわり"})
        items.push_back(Utf8ToCp932(t));
    MenuSelectionLook look;
    // Seven items centred on the widest (16 bytes) from x 296, 28 pixels apart from y 216.
    MeasureMoves(state, [&] {
        QueueMoves(300, 221, 249);
        MenuSelectionLoop(items, look);
    });
}
BENCHMARK(BM_RightClickMenuMove)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

void BM_SaveMenuMove(benchmark::State& state) {
    // Nine slots of 34 bytes from x 179, 28 pixels apart from y 216.
    MeasureMoves(state, [] {
        QueueMoves(200, 221, 249);
        SaveLoadMenu(false);
    });
}
BENCHMARK(BM_SaveMenuMove)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
