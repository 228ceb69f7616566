#include "platform/headless_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <sstream>

#include "platform/autoplay.h"
#include "platform/local_time.h"

namespace {

struct Headless {
    uint32_t now = 0;
    LocalTime clockStart;   // the local time when `now` was 0
    uint32_t maxTime = 600000;
    int timerPeriod = 0;
    uint32_t nextTimer = 0;
    std::deque<Message> queue;
};

Headless headless;

void Advance(uint32_t ms) {
    headless.now += ms;
    if (headless.now >= headless.maxTime) throw EngineExit{3};
}

void CreateWindow(int, int) {}
void ShowWindow(bool) {}
void SetTitle(const std::string&) {}
void SetClientSize(int, int) {}
// Only an autoplay file can ask for a shot of the frame.
void Present(const FrameView& frame) {
    if (AutoplayRunning()) RememberFrame(frame);
}
void SetMenuBar(const std::vector<MenuItem>*) {}
void SetMenuChecked(int, bool) {}
void ShowMenuBar(bool) {}
bool SetFullScreen(bool) { return true; }

bool Poll(Message* out) {
    if (headless.queue.empty())
        AutoplayPump(headless.now, playerWaitDepth > 0, true, headless.queue);
    if (!headless.queue.empty()) {
        *out = headless.queue.front();
        headless.queue.pop_front();
        TrackMessage(*out);
        return true;
    }
    if (headless.timerPeriod > 0 && int32_t(headless.now - headless.nextTimer) >= 0) {
        // Like a desktop's timer, ticks that fall behind are merged into one.
        headless.nextTimer = headless.now + uint32_t(headless.timerPeriod);
        *out = Message{MsgType::Timer, 1, 0, 0};
        return true;
    }
    // Nothing to do: time goes on, so that every waiting loop ends.
    Advance(1);
    return false;
}

uint32_t NowMs() { return headless.now; }
LocalTime LocalNow() { return AddSeconds(headless.clockStart, headless.now / 1000); }
void Sleep(uint32_t ms) { Advance(ms); }

void StartTimer(int period) {
    headless.timerPeriod = period;
    headless.nextTimer = headless.now + uint32_t(period);
}
void StopTimer() { headless.timerPeriod = 0; }

BoxAnswer MessageBox(const std::string& title, const std::string& text, BoxButtons buttons, BoxIcon) {
    BoxAnswer answer = buttons == BoxButtons::YesNo ? BoxAnswer::Yes : BoxAnswer::Ok;
    AutoplayTakeAnswer(&answer);
    std::fprintf(stderr, "=== %s\n%s%s=== answer: %s\n", title.c_str(), text.c_str(),
                 text.empty() || text.back() != '\n' ? "\n" : "", AnswerName(answer));
    std::fflush(stderr);
    return answer;
}

bool KeyHeld(int key) { return TrackedKeyHeld(key); }
void PointerPos(int* x, int* y) { TrackedPointer(x, y); }
void WarpPointer(int x, int y) { TrackMessage(Message{MsgType::MouseMove, 0, x, y}); }
int ColorDepth() { return 24; }

bool InputText(const std::string&, const std::string&, std::string* text) {
    AutoplayTakeText(text);
    return true;
}

void Minimize() {}

// A `type` event gives the positions of the enabled sliders in order, as numbers
// between blanks; a slider without a number keeps its position.
void SliderDialog(SliderDialogSpec* spec) {
    std::string text;
    if (!AutoplayTakeText(&text)) return;
    std::istringstream numbers(text);
    bool changed = false;
    for (SliderSpec& s : spec->sliders) {
        if (!s.enabled || !s.shown) continue;
        long v;
        if (!(numbers >> v)) break;
        s.position = int(std::max<long>(s.minimum, std::min<long>(s.maximum, v)));
        changed = true;
    }
    if (changed && spec->moved) {
        std::vector<int> positions;
        for (const SliderSpec& s : spec->sliders) positions.push_back(s.position);
        spec->moved(positions);
    }
}

// A `type` event picks the item with that text; an `answer` event closes the list
// (cancel or ok), OK when there is none.
bool ListDialog(const std::string&, const std::vector<std::string>& items, int* selected,
                void (*)(), int) {
    std::string text;
    if (AutoplayTakeText(&text))
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == text) {
                *selected = int(i);
                break;
            }
    BoxAnswer answer = BoxAnswer::Ok;
    AutoplayTakeAnswer(&answer);
    return answer == BoxAnswer::Ok || answer == BoxAnswer::Yes;
}

// There is no debug window to show; the engine's own record of it stands in.
bool OpenDebugWindow(const DebugWindowSpec&) { return true; }

void DesktopSize(int* width, int* height) {
    *width = 1920;
    *height = 1080;
}

const Host kHeadlessHost = {
    "headless", CreateWindow, ShowWindow, SetTitle, SetClientSize, Present, SetMenuBar,
    SetMenuChecked, ShowMenuBar, SetFullScreen, Poll, NowMs, LocalNow, Sleep, StartTimer,
    StopTimer, MessageBox, KeyHeld, PointerPos, WarpPointer, ColorDepth, InputText, Minimize,
    SliderDialog, ListDialog, OpenDebugWindow, DesktopSize,
};

}  // namespace

const Host* OpenHeadlessHost(const HostOptions& options) {
    headless = Headless{};
    headless.maxTime = options.maxTimeMs;
    headless.clockStart = options.clockStart ? *options.clockStart : RealLocalTime();
    return &kHeadlessHost;
}
