// The one door between the engine and the desktop. Two hosts stand behind it:
// the Qt window host and the headless host; one is chosen at start and never changes.
// Everything here runs on the engine's (main) thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Window messages as the engine's window procedure sees them.
enum class MsgType : uint8_t {
    None, KeyDown, KeyUp, SysKeyDown, SysKeyUp, Char,
    LButtonDown, LButtonUp, RButtonDown, RButtonUp, MouseMove, Wheel,
    Timer, Close, Command, Paint, Size, Destroy,
    DisplayChange,   // the desktop's size changed; x, y: its new width and height
    FieldKey,        // Tab, Enter or Escape pressed in the text field; param: the key
};

struct Message {
    MsgType type = MsgType::None;
    int32_t param = 0;   // key code, character, wheel delta, command id, size kind
    int32_t x = 0, y = 0;  // pointer position in game-screen pixels
};

// Key codes follow the classic virtual-key numbering, which the script commands expose.
namespace Key {
constexpr int Back = 0x08, Tab = 0x09, Enter = 0x0D, Shift = 0x10, Ctrl = 0x11, Alt = 0x12,
              Escape = 0x1B, Space = 0x20, PageUp = 0x21, PageDown = 0x22, End = 0x23,
              Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, Insert = 0x2D,
              Delete = 0x2E, F1 = 0x70, F12 = 0x7B;
}

enum class BoxButtons : uint8_t { Ok, OkCancel, YesNo };
enum class BoxIcon : uint8_t { None, Stop, Question, Information, Warning };
enum class BoxAnswer : uint8_t { Ok, Cancel, Yes, No };

// A picture in the engine's surface layout: bottom-up rows, BGR, 4-byte aligned stride.
struct FrameView {
    int width = 0, height = 0, stride = 0;
    const uint8_t* bits = nullptr;
};

// The menu bar model. Texts are UTF-8.
struct MenuItem {
    std::string text;
    int id = 0;            // command identifier; 0 for a popup or a separator
    bool checked = false;
    bool separator = false;
    std::vector<MenuItem> children;  // non-empty for a popup
};

// One slider of a setting dialog.
struct SliderSpec {
    std::string label;     // UTF-8
    int minimum = 0, maximum = 100, position = 0;
    bool vertical = false;
    bool enabled = true;
    bool shown = true;
};

struct SliderDialogSpec {
    std::string title;     // UTF-8
    std::vector<SliderSpec> sliders;
    std::string lowEndLabel, highEndLabel;   // beside the ends of a single slider
    // Called with the positions after every movement; positions are slider order.
    void (*moved)(const std::vector<int>& positions) = nullptr;
    // Called every timerMs while the dialog is open (0: never), so that the engine's
    // timer keeps running under a modal dialog.
    void (*tick)() = nullptr;
    int timerMs = 0;
};

// The developer debug window reads and writes the engine's own record of it: the text
// it shows (CP932, looked at while the window is open, also under modal boxes), its
// step-execution check box, and whether it is open (cleared when the player closes it).
struct DebugWindowSpec {
    std::string title, checkLabel;   // UTF-8
    int gap = 40;                    // its top: the main window's top + game height + gap
    const std::string* cp932Text = nullptr;
    bool* stepChecked = nullptr;
    bool* open = nullptr;
};

// The string-input dialog: a prompt, a one-line field that takes the desktop's input
// method, and one button.
struct InputDialogSpec {
    std::string title, prompt;   // UTF-8
    std::string text;            // UTF-8: the field's text at start; the text confirmed
    // Sizes in points (1/72 inch) of the dialog and of its field; 0: the dialog's own.
    int dialogWidth = 0, dialogHeight = 0, fieldWidth = 0, fieldHeight = 0;
    // Judges the text when the button or Enter is pressed; false: the player has been told
    // why and the dialog stays open. Null accepts every text.
    bool (*accept)(const std::string& utf8, void* context) = nullptr;
    void* context = nullptr;
    bool escapeCloses = false;   // Escape closes the dialog; otherwise it does nothing
};

// A text field inside the game screen.
struct TextFieldSpec {
    int left = 0, top = 0, width = 0, height = 0;   // game-screen pixels
    int fontWidth = 0, fontHeight = 0;               // game-screen pixels; 0: the face's own
    std::string face;   // UTF-8, a face name as the scripts give them
    std::string text;   // UTF-8, the text it starts with
};

// A date and time on the local clock.
struct LocalTime {
    int year = 1970, month = 1, day = 1;   // month 1 to 12
    int hour = 0, minute = 0, second = 0;
};

struct Host {
    const char* name;
    // Make the main window hidden with a client area of width x height.
    void (*CreateWindow)(int width, int height);
    void (*ShowWindow)(bool shown);
    void (*SetTitle)(const std::string& utf8);
    // Resize the client area and centre the window on the desktop.
    void (*SetClientSize)(int width, int height);
    // Show this picture in the client area; the host copies it.
    void (*Present)(const FrameView& frame);
    // Replace the menu bar; null removes it. The host copies the model.
    void (*SetMenuBar)(const std::vector<MenuItem>* menu);
    void (*SetMenuChecked)(int id, bool checked);
    // Show or hide the menu bar without forgetting it (full screen near the top edge).
    void (*ShowMenuBar)(bool shown);
    // Cover the desktop (scaled, aspect kept) or go back to the window.
    bool (*SetFullScreen)(bool on);
    // Take at most one pending message; false when there was none.
    bool (*Poll)(Message* out);
    // Milliseconds on a monotonic clock (virtual in the headless host).
    uint32_t (*NowMs)();
    // The local date and time (virtual in the headless host, advancing with NowMs).
    LocalTime (*LocalNow)();
    void (*Sleep)(uint32_t ms);
    void (*StartTimer)(int periodMs);
    void (*StopTimer)();
    // A modal message box; title and text are UTF-8.
    BoxAnswer (*MessageBox)(const std::string& title, const std::string& text,
                            BoxButtons buttons, BoxIcon icon);
    // Held state of a key, only while our window is in front.
    bool (*KeyHeld)(int key);
    void (*PointerPos)(int* x, int* y);
    void (*WarpPointer)(int x, int y);
    int (*ColorDepth)();
    // The string-input dialog, modal; false when Escape closed it (spec->text is then the
    // text it started with).
    bool (*InputDialog)(InputDialogSpec* spec);
    // A one-line text field over the game screen, without a border, following its scaling,
    // with the keyboard focus and the desktop's input method; Tab, Enter and Escape pressed
    // in it come as FieldKey messages and do not reach it. At most one is open.
    void (*OpenTextField)(const TextFieldSpec& spec);
    void (*CloseTextField)();
    std::string (*TextFieldText)();   // UTF-8
    void (*SetTextFieldText)(const std::string& utf8);
    // Minimise the window (full screen is left until the window is restored).
    void (*Minimize)();
    // A modal dialog of sliders without buttons, closed by its close box or Esc; the
    // final positions are left in spec->sliders.
    void (*SliderDialog)(SliderDialogSpec* spec);
    // A modal drop-down list with OK and Cancel; *selected is the item shown first and,
    // on OK (true), the item chosen. `tick` as for SliderDialog. okText (UTF-8) names the
    // OK button; empty: "OK".
    bool (*ListDialog)(const std::string& title, const std::vector<std::string>& items,
                       int* selected, void (*tick)(), int timerMs, const std::string& okText);
    // The developer debug window, modeless, below the main window; false when the host
    // has none.
    bool (*OpenDebugWindow)(const DebugWindowSpec& spec);
    void (*DesktopSize)(int* width, int* height);
};

extern const Host* host;

// Set while the engine waits for the player (click wait, selection, dialog...):
// the autoplay input is delivered only then.
extern int playerWaitDepth;
struct PlayerWait {
    PlayerWait() { ++playerWaitDepth; }
    ~PlayerWait() { --playerWaitDepth; }
    PlayerWait(const PlayerWait&) = delete;
    PlayerWait& operator=(const PlayerWait&) = delete;
};

// The engine's work, counted in steps: a step of the script or a turn of a modal loop.
// When `steps` reaches `due` the engine calls StepsDue, which calls `onDue`: there the
// headless host charges the virtual time they cost and sets the next `due`. A request
// to end the run (platform/end_request.h) sets `due` to 0: the engine sees it at its
// next step.
struct StepCount {
    uint64_t steps = 0;
    std::atomic<uint64_t> due{UINT64_MAX};
    void (*onDue)() = nullptr;
};
extern StepCount stepCount;
