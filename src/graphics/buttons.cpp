/*
 * Keeps the table of buttons with its settings, and runs the wait in which the player picks one.
 * ButtonWait hands over to Wait::Run, which shows the buttons at rest and then turns a modal loop
 * until a click, key, timeout or other condition gives a result. Pointer moves go through
 * MoveHover, which undoes the old highlight with Leave and draws the new one with Enter. Keys that
 * step between buttons only move the pointer, so the hover changes by that same path. A hover
 * holds an index into the table, so the table must not shrink while a wait is using it.
 */
#include "graphics/buttons.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/input.h"
#include "engine/modal_loop.h"
#include "engine/save_data.h"
#include "engine/variables.h"
#include "graphics/blend.h"
#include "graphics/button_keys.h"
#include "graphics/composition.h"
#include "graphics/effects.h"
#include "graphics/image_load.h"
#include "graphics/screen_roles.h"
#include "graphics/sprites.h"
#include "platform/text_conv.h"
#include "sound/sound.h"

ButtonTable buttonTable;
bool pointerNudgeOff = false;
ButtonSettings buttonSettings;

// The button is stored before the check, so the error is raised as soon as the table reaches
// kButtonTableSize, with the last button already in it.
void AppendButton(const Button& button) {
    buttonTable.buttons.push_back(button);
    if (buttonTable.buttons.size() >= kButtonTableSize)
        ReportError("エラー", Utf8ToCp932("ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？"));
}

bool AnySelectionTextButton() {
    return std::any_of(buttonTable.buttons.begin(), buttonTable.buttons.end(), IsSelectionTextButton);
}

// Puts the per-definition settings back and empties the table. The picture and its spec stay, so a
// caller that wants them gone uses FreeButtonPicture as well; spaceNotReported and lastWaitTime
// stay too.
void ResetButtonState() {
    ButtonSettings& s = buttonSettings;
    // A button is hit only when its value is above the mask, so -1 lets values from 0 up through;
    // the timeout of -1 means no limit.
    s.maskValue = -1;
    s.timeout = -1;
    s.timeoutWaitsForVoice = false;
    s.areaLimit = 0;
    s.pressChoose = 0;
    s.hoverLo = s.hoverHi = -1;
    s.defaultExString.clear();
    textButtonsOn = true;
    ClearButtonKeys();
    buttonTable.buttons.clear();
}

void FreeButtonPicture() {
    FreeImage(buttonSettings.picture);
    buttonSettings.pictureSpec.clear();
}

// Goes further than ResetButtonState by replacing the whole settings block, but ClearButtonKeys
// still carries the wheel and escSpace switches over.
void ResetButtonDefaults() {
    ResetImage(buttonSettings.picture);
    buttonSettings = ButtonSettings{};
    ClearButtonKeys();
    buttonTable.buttons.clear();
}

// Leaves the table, the keys and the other settings alone.
void ResetButtonsForGame() {
    FreeButtonPicture();
    buttonSettings.timeout = -1;
}

// Loads the picture again from the remembered spec; an empty spec means there should be none.
void ReloadButtonPicture() {
    ButtonSettings& s = buttonSettings;
    if (s.pictureSpec.empty()) FreeImage(s.picture);
    else LoadImage(s.picture, s.pictureSpec);
}

namespace {

constexpr uint32_t kKeyRepeatMs = 125;
constexpr int kLeftButtonKey = 0x01;

// The signed difference stays right when the millisecond counter wraps. With a deadline of 109
// just past the wrap and a clock at 0xFFFFFFFA, it is -115, so not reached. Deadlines must lie
// less than 2^31 ms away.
bool Reached(uint32_t deadline) { return int32_t(host->NowMs() - deadline) >= 0; }

bool IsSpriteKind(const Button& b) { return b.kind == ButtonKind::Sprite || b.kind == ButtonKind::ExtendedSprite; }

bool AnyExtendedButton() {
    return std::any_of(buttonTable.buttons.begin(), buttonTable.buttons.end(),
                       [](const Button& b) { return b.kind == ButtonKind::ExtendedSprite; });
}

void RunDefaultString() {
    if (!buttonSettings.defaultExString.empty()) RunExtendedButtonString(buttonSettings.defaultExString);
}

// A sprite of a button in the cell given, shown.
void ShowSpriteCell(Sprite& s, int32_t cell) {
    if (s.name.empty()) return;
    // A sprite that already shows this cell is not marked dirty, so repeated calls cause no
    // redraw.
    if (s.visible && s.image.cell == cell) return;
    s.image.cell = cell;
    s.visible = 1;
    AddSpriteDirty(s);
}

// Sprite changes made by a hover are shown at once, and only where they changed.
struct ScreenUpdate {
    bool presentDue = false;   // a highlight was copied into DisplaySurface

    void ShowSprites() {
        if (screen.dirty.Empty()) return;
        // The area is taken before composing and used for both steps, so that what is composed is
        // also what is shown.
        ClipRect r = DirtyClip();
        Compose(&r);
        RunEffect(1, 0, std::string(), &r);
        presentDue = false;
    }
    // The button's rectangle, on the screen only: a script may give any numbers.
    void Copy(const Surface& source, const Button& b, int32_t sx, int32_t sy) {
        EnsureScreenSurfaces();
        // Worked out in 64 bits because the script's coordinates can be near the int32_t limits.
        // The edges are inclusive, hence the + 1 in the sizes.
        int64_t left = std::max<int64_t>(b.x, 0), top = std::max<int64_t>(b.y, 0);
        int64_t right = std::min<int64_t>(b.right, engine.screenWidth - 1);
        int64_t bottom = std::min<int64_t>(b.bottom, engine.screenHeight - 1);
        if (left > right || top > bottom) return;
        int64_t w = right - left + 1, h = bottom - top + 1;
        // What is cut off at the left or top is skipped in the source as well: a button at x = -10
        // is drawn from screen column 0 and source column sx + 10.
        int64_t fromX = int64_t(sx) + (left - b.x), fromY = int64_t(sy) + (top - b.y);
        if (fromX + w <= 0 || fromY + h <= 0 || fromX >= source.width || fromY >= source.height) return;
        CopyRect(DisplaySurface(), int32_t(left), int32_t(top), int32_t(w), int32_t(h), source, int32_t(fromX),
                 int32_t(fromY));
        presentDue = true;
    }
    void Finish() {
        if (presentDue) PresentDisplay();
        presentDue = false;
    }
};

// Returns the hovered thing to its resting look. The hover must still be the old one, with its
// button still in the table.
void Leave(const ButtonHover& hover, ScreenUpdate& update) {
    if (hover.button >= 0) {
        const Button& b = buttonTable.buttons[size_t(hover.button)];
        switch (b.kind) {
        // Picture buttons leave no trace in the composition surface, so copying the same rectangle
        // from there removes the highlight.
        case ButtonKind::Picture: update.Copy(CompositionSurface(), b, b.x, b.y); break;
        case ButtonKind::Sprite: ShowSpriteCell(SpriteAt(b.sprite), 0); break;
        case ButtonKind::ExtendedSprite:
            ShowSpriteCell(SpriteAt(b.sprite), 0);
            RunDefaultString();
            break;
        case ButtonKind::SelectionText: drawSelectionTextButton(b, false); break;
        }
    } else if (hover.text.index >= 0) {
        drawTextButton(hover.text.index, false);
        // The default string also runs for a plain text button if the table holds an extended
        // button, even one that was not hovered.
        if (AnyExtendedButton() || !hover.text.extraText.empty()) RunDefaultString();
    }
    update.ShowSprites();
}

// Counterpart of Leave: draws the highlighted look and runs the strings attached to it. Sprite
// changes made on the way are shown together at the end.
void Enter(const ButtonHover& hover, ScreenUpdate& update) {
    if (hover.button >= 0) {
        const Button& b = buttonTable.buttons[size_t(hover.button)];
        switch (b.kind) {
        case ButtonKind::Picture: update.Copy(buttonSettings.picture.surface, b, b.sourceX, b.sourceY); break;
        case ButtonKind::Sprite: ShowSpriteCell(SpriteAt(b.sprite), 1); break;
        case ButtonKind::ExtendedSprite: {
            Sprite& s = SpriteAt(b.sprite);
            // A sprite with a single cell has no highlighted look, so it keeps its cell and is
            // only made visible.
            ShowSpriteCell(s, s.image.cellCount > 1 ? 1 : s.image.cell);
            // The default string goes first, so that the button's own string has the last word on
            // any sprite both of them change.
            RunDefaultString();
            RunExtendedButtonString(b.exString);
            break;
        }
        case ButtonKind::SelectionText: drawSelectionTextButton(b, true); break;
        }
    } else if (hover.text.index >= 0) {
        drawTextButton(hover.text.index, true);
        if (!hover.text.extraText.empty()) {
            RunDefaultString();
            RunExtendedButtonString(hover.text.extraText);
        }
    }
    update.ShowSprites();
}

// Only the indices are compared, which is enough while the table and the text buttons stay as they
// are.
bool SameHover(const ButtonHover& a, const ButtonHover& b) {
    return a.button == b.button && a.text.index == b.text.index;
}

// Value, rectangle and, with transparentHits, the sprite's pixel must all agree. The pixel is
// looked up relative to the button's rectangle, as recorded when the button was defined.
bool HitsButton(const Button& b, int32_t x, int32_t y) {
    if (b.value <= buttonSettings.maskValue) return false;
    if (x < b.x || x > b.right || y < b.y || y > b.bottom) return false;
    if (!IsSpriteKind(b) || !buttonKeys.transparentHits) return true;
    const Sprite& s = SpriteAt(b.sprite);
    return !IsTransparentAt(s.image, x - b.x, y - b.y);
}

}  // namespace

int32_t ButtonUnder(int32_t x, int32_t y) {
    const std::vector<Button>& t = buttonTable.buttons;
    // Searched from the end, so where buttons overlap the one added last wins.
    for (size_t i = t.size(); i-- > 0;)
        if (HitsButton(t[i], x, y)) return int32_t(i);
    return -1;
}

void MoveHover(ButtonHover* hover, int32_t x, int32_t y) {
    ButtonHover next;
    next.button = ButtonUnder(x, y);
    TextButtonHit hit;
    // A text button under the pointer takes precedence over any button of the table.
    if (textButtonsOn && findTextButton(x, y, &hit)) {
        next.button = -1;
        next.text = hit;
    }
    if (SameHover(*hover, next)) return;
    ScreenUpdate update;
    // Leave needs the old hover and Enter the new one, so the assignment stands between them;
    // Finish then presents copied highlights once for both.
    Leave(*hover, update);
    *hover = next;
    Enter(*hover, update);
    update.Finish();
}

// Brings the buttons to the look they have with no pointer on them. Picture buttons need nothing
// here, as their resting look is already part of the composed screen.
void ShowButtonsAtRest() {
    for (const Button& b : buttonTable.buttons)
        if (IsSpriteKind(b)) ShowSpriteCell(SpriteAt(b.sprite), 0);
    if (textButtonsOn) drawTextButtonsNormal();
    if (AnyExtendedButton()) RunDefaultString();
    ScreenUpdate update;
    update.ShowSprites();
    for (const Button& b : buttonTable.buttons)
        if (IsSelectionTextButton(b)) drawSelectionTextButton(b, false);
}

namespace {

// Picks the messages thrown away at the start of a wait, so that a release or typed character from
// before does not answer it.
bool IsReleaseOrChar(const Message& m) {
    return m.type == MsgType::LButtonUp || m.type == MsgType::RButtonUp || m.type == MsgType::Char;
}

// The pointer moved as the player would move it: the move reaches the wait as a message,
// on every host.
void MovePointer(int32_t x, int32_t y) {
    host->WarpPointer(x, y);
    PostToWindow({MsgType::MouseMove, 0, x, y});
}

// Where the keys take the pointer: the button's top-left, or with transbtn the first
// pixel of a sprite button that is drawn, row by row from the top.
void PointAtButton(const Button& b) {
    if (IsSpriteKind(b) && buttonKeys.transparentHits) {
        const Sprite& s = SpriteAt(b.sprite);
        for (int32_t y = 0; y < b.h; ++y)
            for (int32_t x = 0; x < b.w; ++x)
                if (!IsTransparentAt(s.image, x, y)) return MovePointer(b.x + x, b.y + y);
    }
    // Also reached when the sprite has no visible pixel at all.
    MovePointer(b.x, b.y);
}

// The buttons the arrow keys step through: on the screen, from (1, 1) on, not masked.
bool Reachable(const Button& b) {
    return b.x >= 1 && b.y >= 1 && b.x < engine.screenWidth && b.y < engine.screenHeight &&
           b.value > buttonSettings.maskValue;
}

// The next reachable button after `from` in the direction given, wrapping; -1 if none.
int32_t StepButton(int32_t from, int32_t step) {
    const int32_t n = int32_t(buttonTable.buttons.size());
    if (n == 0) return -1;
    int32_t i = from < 0 ? (step > 0 ? -1 : n) : from;
    for (int32_t k = 0; k < n; ++k) {
        i += step;
        if (i < 0) i = n - 1;
        if (i >= n) i = 0;
        if (Reachable(buttonTable.buttons[size_t(i)])) return i;
    }
    return -1;
}

struct ReportedKey {
    int key;
    int32_t result;
};

// The keys the wait reports now, each with its code.
std::vector<ReportedKey> ReportedKeys() {
    const ButtonKeys& k = buttonKeys;
    std::vector<ReportedKey> keys;
    if (k.page || k.pageUp) keys.push_back({Key::PageUp, -12});
    if (k.page) keys.push_back({Key::PageDown, -13});
    if (k.insert) keys.push_back({Key::Insert, -50});
    if (k.zxc) {
        keys.push_back({'Z', -51});
        keys.push_back({'X', -52});
        keys.push_back({'C', -53});
    }
    if (k.enter) keys.push_back({Key::Enter, -19});
    if (k.tab) keys.push_back({Key::Tab, -20});
    if (k.function)
        for (int f = 0; f < 12; ++f) keys.push_back({Key::F1 + f, -21 - f});
    if (k.cursor) {
        keys.push_back({Key::Up, -40});
        keys.push_back({Key::Right, -41});
        keys.push_back({Key::Down, -42});
        keys.push_back({Key::Left, -43});
    }
    if (k.escSpace && !buttonSettings.spaceNotReported) keys.push_back({Key::Space, -11});
    if (k.escSpace) keys.push_back({Key::Escape, -10});
    return keys;
}

enum class Ending { Player, Quiet };   // a click, wheel or right click; or anything else

// The state of one wait. The mode is held by reference, so it must outlive this object.
struct Wait {
    explicit Wait(const ButtonWaitMode& m) : mode(m) {}
    const ButtonWaitMode& mode;
    ButtonHover hover;
    uint32_t t0 = 0;
    uint32_t repeatAt = 0;
    bool leftHeld = false;

    // A tap may be over before its message is handled: the press counts as held.
    static bool Pressed(const ModalLoop& loop, int key) {
        return KeyDown(key) || (loop.handled && loop.seen.type == MsgType::KeyDown && loop.seen.param == key);
    }

    // The key is reported once it is let go, or after the repeat time.
    static void AwaitRelease(ModalLoop& loop, int key) {
        uint32_t until = host->NowMs() + kKeyRepeatMs;
        while (KeyDown(key) && !Reached(until) && loop.Turn(5)) {}
        // The character the key typed is not a click of the next wait.
        input.leftClicked = false;
    }

    const Button* Hovered() const {
        return hover.button >= 0 ? &buttonTable.buttons[size_t(hover.button)] : nullptr;
    }

    // The result of a click: the button's value, the text button's number, or 0 where nothing is
    // hovered.
    int32_t HoveredValue() const {
        if (const Button* b = Hovered()) return b->value;
        if (hover.text.index >= 0) return hover.text.number;
        return 0;
    }

    // Up and Down step the pointer from button to button while getcursor is off.
    void StepByKeys(const ModalLoop& loop) {
        bool up = Pressed(loop, Key::Up), down = Pressed(loop, Key::Down);
        if (!up && !down) {
            // With no key down the repeat time is kept at the present, so the next press acts at
            // once; a key held down then steps every 125 ms.
            repeatAt = host->NowMs();
            return;
        }
        if (!Reached(repeatAt)) return;
        repeatAt = host->NowMs() + kKeyRepeatMs;
        // The step starts from the hovered button, and the posted pointer move makes the target
        // the hovered one for the next step.
        int32_t to = StepButton(hover.button, up ? -1 : 1);
        if (to >= 0) PointAtButton(buttonTable.buttons[size_t(to)]);
    }

    // A pointer move: leaving the allowed area ends the wait (true), else the hover.
    bool PointerMoved(int32_t x, int32_t y) {
        int32_t area = buttonSettings.areaLimit;
        // The sign picks the side: 100 ends the wait above y = 100, -100 ends it below y = 100,
        // and 0 sets no limit.
        if ((area > 0 && y < area) || (area < 0 && y > -area)) {
            if (!buttonWaitKeepsTextWindow()) {
                EnsureScreenSurfaces();
                RunEffect(1, 0, std::string(), nullptr);
            }
            return true;
        }
        MoveHover(&hover, x, y);
        return false;
    }

    // Every way out of Run passes through here, so that the waiting time is recorded. The
    // selection texts are told of a choice only when the player ended an ordinary wait.
    int32_t End(int32_t result, Ending ending) {
        buttonSettings.lastWaitTime = int32_t(host->NowMs() - t0);
        if (ending == Ending::Player && !mode.selection && AnySelectionTextButton()) selectionTextButtonsChosen();
        return result;
    }

    int32_t Run();
};

// Prepares the input and the screen, then repeats one turn of the loop followed by its checks. The
// order of the checks decides which result wins when several apply in the same turn.
int32_t Wait::Run() {
    ButtonSettings& s = buttonSettings;
    if (mode.hideWindow && !mode.selection && !buttonWaitKeepsTextWindow()) hideTextWindowFirst();
    if (mode.skipOff) input.skipMode = false;
    DiscardPendingMessages(IsReleaseOrChar);
    {
        ModalLoop settle;
        settle.Turn(0);
    }
    // Cleared after the settling turn, because that turn may still deliver a click made before the
    // wait.
    input.leftClicked = input.rightClicked = false;
    ShowButtonsAtRest();
    if (!pointerNudgeOff) {
        int x = 0, y = 0;
        host->PointerPos(&x, &y);
        // A move to where the pointer already is gives a button underneath it its highlight
        // without waiting for the player to move.
        PostToWindow({MsgType::MouseMove, 0, x, y});
    }

    t0 = repeatAt = host->NowMs();
    // Taken after skipOff has been applied, so the wait's own change to skip mode is not reported
    // as the player's.
    const bool skipAtStart = input.skipMode, autoAtStart = input.autoMode;
    // Fixed for the whole wait: switching a key on or off during it does not change this list.
    const std::vector<ReportedKey> keys = ReportedKeys();
    bool globalsWritten = false;
    if (mode.endsAfterSkipCheck && mode.endsAfterSkipCheck()) return End(0, Ending::Quiet);
    ModalLoop loop(true);
    for (;;) {
        if (buttonKeys.skipOff) {
            if (input.skipMode != skipAtStart) return End(-60, Ending::Quiet);
            if (input.autoMode != autoAtStart) return End(-61, Ending::Quiet);
        }
        if (mode.endsAfterSkipCheck && mode.endsAfterSkipCheck()) return End(0, Ending::Quiet);
        if (engine.resetPending) return End(0, Ending::Quiet);
        uint32_t elapsed = host->NowMs() - t0;
        // Done at most once per wait and only after a second, so quick waits cause no file
        // writing.
        if (!globalsWritten && elapsed > 1000) {
            if (vars.globalOn) SaveGlobalVariables();   // so that a crash keeps them
            globalsWritten = true;
        }
        // A timeout of 0 is still a limit and ends the wait after the first full millisecond;
        // negative values mean none. With timeoutWaitsForVoice the end is held back while a voice
        // plays.
        if (s.timeout >= 0 && int64_t(elapsed) > s.timeout && !(s.timeoutWaitsForVoice && VoiceStillPlaying())) {
            if (vars.globalOn) SaveGlobalVariables();
            End(0, Ending::Quiet);
            // Must follow End, which stores the measured time; a timed-out wait reports the time
            // that was set instead.
            s.lastWaitTime = s.timeout;
            // With the wheel switched on -2 already stands for a wheel turn, so the timeout gets
            // -5.
            return buttonKeys.wheel ? -5 : -2;
        }
        if (mode.endsAfterTimeout && mode.endsAfterTimeout(t0)) return End(0, Ending::Quiet);
        if (!loop.Turn(5)) return End(0, Ending::Quiet);
        const Message& m = loop.seen;
        if (loop.handled) {
            // Handled before the keys and clicks below, so that they act on the button now under
            // the pointer.
            if (m.type == MsgType::MouseMove && PointerMoved(m.x, m.y)) return End(-4, Ending::Quiet);
            if (m.type == MsgType::LButtonDown) leftHeld = true;
            if (m.type == MsgType::LButtonUp) leftHeld = false;
        }
        if (!buttonKeys.cursor) StepByKeys(loop);
        for (const ReportedKey& k : keys) {
            if (!Pressed(loop, k.key)) continue;
            AwaitRelease(loop, k.key);
            // Escape over a button of the table only moves the pointer away and the wait goes on;
            // over a text button or nothing it is reported as usual.
            if (k.key == Key::Escape && buttonKeys.escOutCursor && Hovered()) {
                MovePointer(buttonKeys.escOutX, buttonKeys.escOutY);
                break;
            }
            return End(k.result, Ending::Quiet);
        }
        // Choosing on the press turns a button held down into a click. leftHeld catches a press
        // already over by now, KeyDown one that began before the wait.
        if (s.pressChoose != 0 && (leftHeld || KeyDown(kLeftButtonKey))) {
            leftHeld = false;
            input.leftClicked = true;
        }
        if (input.leftClicked) {
            input.leftClicked = false;
            return End(HoveredValue(), Ending::Player);
        }
        // Positive wheel movement gives -2, negative -3.
        if (buttonKeys.wheel && loop.handled && m.type == MsgType::Wheel && m.param != 0)
            return End(m.param > 0 ? -2 : -3, Ending::Player);
        if (input.rightClicked) {
            input.rightClicked = false;
            return End(-1, Ending::Player);
        }
        // A hover can end the wait without a click: with limits 3 and 5, moving onto a button of
        // value 4 returns 4. Both limits are included, and text buttons do not count.
        if (s.hoverLo > 0 && hover.button >= 0) {
            int32_t v = Hovered()->value;
            if (v >= s.hoverLo && v <= s.hoverHi) return End(v, Ending::Quiet);
        }
        loop.Animate();
    }
}

}  // namespace

int32_t ButtonWait(const ButtonWaitMode& mode) {
    Wait wait(mode);
    return wait.Run();
}
