#include "platform/headless_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <sstream>

#include "platform/autoplay.h"
#include "platform/end_request.h"
#include "platform/local_time.h"

namespace {

struct Headless {
    uint64_t now = 0;   // never wraps: the engine sees its low 32 bits
    LocalTime clockStart;   // the local time when `now` was 0
    uint64_t maxTime = 600000;
    uint64_t paidSteps = 0;   // the steps whose virtual time is paid or forgiven
    int timerPeriod = 0;
    uint32_t nextTimer = 0;
    std::deque<Message> queue;
};

Headless headless;

// The virtual cost of the engine's work: a step (of the script or of a modal loop) takes
// 10 µs, so that a run that never waits still reaches --max-time. It is paid in whole
// milliseconds, one for every 100 steps; a sleep forgives the steps not paid yet, so that
// the polling inside a loop that sleeps or waits for a deadline costs nothing and such a
// loop lasts as long as in the window.
constexpr uint64_t kStepsPerMs = 100;

// Reaching --max-time asks the engine to end at its next step; a loop that only sleeps
// and never takes one ends here, a little later, without the orderly end.
constexpr uint64_t kLastGraceMs = 10000;

void Advance(uint64_t ms) {
    headless.now += ms;
    if (headless.now < headless.maxTime) return;
    RequestEnd(3);
    if (headless.now >= headless.maxTime + kLastGraceMs) throw EngineExit{3};
}

// The next payment is due when a whole millisecond of steps is unpaid, unless a request
// to end has made the steps due at once.
void NextPaymentDue() {
    uint64_t due = stepCount.due.load();
    if (due != 0) stepCount.due.compare_exchange_strong(due, headless.paidSteps + kStepsPerMs);
}

void StepsDue() {
    uint64_t ms = (stepCount.steps - headless.paidSteps) / kStepsPerMs;
    headless.paidSteps += ms * kStepsPerMs;
    NextPaymentDue();
    Advance(ms);
}

void CreateWindow(int, int) {}
void ShowWindow(bool) {}
void SetTitle(const std::string&) {}
void SetClientSize(int, int) {}
// Only an autoplay file can ask for a shot of the frame. Showing a frame takes the window
// about a millisecond, and so it does here: an effect whose frames never sleep lasts
// about as long as in the window, and a loop of frames reaches --max-time soon.
void Present(const FrameView& frame) {
    if (AutoplayRunning()) RememberFrame(frame);
    Advance(1);
}
void SetMenuBar(const std::vector<MenuItem>*) {}
void SetMenuChecked(int, bool) {}
void ShowMenuBar(bool) {}
bool SetFullScreen(bool) { return true; }

uint32_t NowMs() { return uint32_t(headless.now); }

bool Poll(Message* out) {
    if (headless.queue.empty())
        AutoplayPump(NowMs(), playerWaitDepth > 0, true, headless.queue);
    if (!headless.queue.empty()) {
        *out = headless.queue.front();
        headless.queue.pop_front();
        TrackMessage(*out);
        return true;
    }
    if (headless.timerPeriod > 0 && int32_t(NowMs() - headless.nextTimer) >= 0) {
        // Like a desktop's timer, ticks that fall behind are merged into one.
        headless.nextTimer = NowMs() + uint32_t(headless.timerPeriod);
        *out = Message{MsgType::Timer, 1, 0, 0};
        return true;
    }
    return false;
}

LocalTime LocalNow() { return AddSeconds(headless.clockStart, headless.now / 1000); }
void Sleep(uint32_t ms) {
    if (ms > 0) {
        headless.paidSteps = stepCount.steps;
        NextPaymentDue();
    }
    Advance(ms);
}

void StartTimer(int period) {
    headless.timerPeriod = period;
    headless.nextTimer = NowMs() + uint32_t(period);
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

// The file's `type` and `key` events fill the dialog, one after another while it refuses
// what it is given. When the next event is neither, it closes as Escape closes it, or,
// when Escape would not, with the text it holds.
bool InputDialog(InputDialogSpec* spec) {
    std::string field = spec->text;
    DialogInput in;
    while (AutoplayTakeDialogInput(&in)) {
        if (!in.typed && in.key == Key::Escape) {
            if (spec->escapeCloses) return false;
            continue;
        }
        if (in.typed) field = in.text;
        else if (in.key != Key::Enter) {
            if (in.character) field += char(in.character);
            continue;
        }
        if (!spec->accept || spec->accept(field, spec->context)) {
            spec->text = field;
            return true;
        }
    }
    if (spec->escapeCloses) return false;
    spec->text = field;
    return true;
}

// The field exists only as its text, which the file's events change.
std::string fieldText;
bool fieldOpen = false;
const AutoplayField kField = {
    [](const std::string& utf8) { fieldText = utf8; },
    [](const std::string& utf8) { fieldText += utf8; },
};

void OpenTextField(const TextFieldSpec& spec) {
    fieldText = spec.text;
    fieldOpen = true;
    SetAutoplayField(&kField);
}
void CloseTextField() {
    fieldOpen = false;
    fieldText.clear();
    SetAutoplayField(nullptr);
}
std::string TextFieldText() { return fieldText; }
void SetTextFieldText(const std::string& utf8) {
    if (fieldOpen) fieldText = utf8;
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
                void (*)(), int, const std::string&) {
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
    StopTimer, MessageBox, KeyHeld, PointerPos, WarpPointer, ColorDepth, InputDialog, OpenTextField,
    CloseTextField, TextFieldText, SetTextFieldText, Minimize,
    SliderDialog, ListDialog, OpenDebugWindow, DesktopSize,
};

}  // namespace

const Host* OpenHeadlessHost(const HostOptions& options) {
    headless = Headless{};
    headless.maxTime = options.maxTimeMs;
    headless.clockStart = options.clockStart ? *options.clockStart : RealLocalTime();
    ForgetEndRequest();
    headless.paidSteps = stepCount.steps;
    stepCount.due = headless.paidSteps + kStepsPerMs;
    stepCount.onDue = StepsDue;
    return &kHeadlessHost;
}
