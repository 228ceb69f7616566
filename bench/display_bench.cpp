// A full page of the default window (23 × 16 cells of Japanese text, ruby over some of
// it) through ShowDisplayStatement at text speed 0: the cost of a page when skipping.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/main_loop.h"
#include "graphics/composition.h"
#include "platform/text_conv.h"
#include "support/text_screen.h"
#include "text/display.h"
#include "text/glyphs.h"
#include "text/ruby.h"
#include "text/text_window.h"

namespace {

// Sixteen statements of 23 characters; every line holds two ruby groups. The last line
// has 22, since a break after the last cell of the last line is an overflow.
std::vector<std::string> PageLines() {
    const char* rows[] = {"(今日/きょう)は朝から雨が降っていて、(窓/まど)の外は灰色だった",
                          "(彼女/かのじょ)は古い本を開いて、頁の端を(指/ゆび)でなぞり続けた"};
    std::vector<std::string> lines;
    for (int i = 0; i < 15; ++i) lines.push_back(Utf8ToCp932(rows[i % 2]));
    lines.push_back(Utf8ToCp932("(彼女/かのじょ)は古い本を開いて、頁の端を(指/ゆび)でなぞり続け/"));
    return lines;
}

// Characters in a line, ruby text and marks not counted.
int Cells(const std::string& cp932) {
    int cells = 0;
    bool inRuby = false;
    for (size_t i = 0; i < cp932.size();) {
        unsigned char c = uint8_t(cp932[i]);
        if (c == '(' || c == ')' || c == '/') {
            inRuby = c == '/';
            ++i;
            continue;
        }
        bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        if (!inRuby) ++cells;
        i += lead ? 2 : 1;
    }
    return cells;
}

void BM_FullPageAtSpeedZero(benchmark::State& state) {
    ResetTextScreen(80);
    rubySettings.rubyOn = 1;
    textWindow.textSpeed = 0;
    textWindow.windowShown = 1;
    const std::vector<std::string> lines = PageLines();
    for (const std::string& line : lines)
        if (Cells(line) != 23 - (&line == &lines.back() ? 1 : 0)) state.SkipWithError("the page is not 23 wide");
    for (auto _ : state) {
        textCursor.column = textCursor.line = 0;
        ClearTextLayer();
        for (const std::string& line : lines) ShowDisplayStatement(line.c_str(), 0);
        benchmark::DoNotOptimize(DisplaySurface().pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FullPageAtSpeedZero)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
