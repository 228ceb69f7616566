// The backlog viewer: the committed pages one at a time in the text window, newest
// first, turned by the wheel, the keys and the scroll marks.
#include "text/backlog_viewer.h"

#include <algorithm>

#include "engine/input.h"
#include "engine/modal_loop.h"
#include "graphics/blend.h"
#include "graphics/buttons.h"
#include "graphics/composition.h"
#include "graphics/sprites.h"
#include "sound/sound.h"
#include "text/backlog.h"
#include "text/display.h"
#include "text/text_window.h"

namespace {

// A held key turns at most one page in this time, about eight a second.
constexpr uint32_t kKeyRepeatMs = 125;

// The values index over and scrollSprite directly, and scrollPicture in steps of two.
enum Mark { Up, Down };

struct Viewer {
    int32_t page = 1;         // 1: the newest committed page
    bool over[2] = {};        // the pointer is over the up / down mark
    uint32_t repeatAt = 0;    // 0: no key is held
};

int32_t PageCount() { return int32_t(backlog.pages.size()); }
// With 3 pages, page 1 shows the up mark, page 2 both, and page 3 the down mark.
bool MarkShown(const Viewer& v, Mark m) { return m == Up ? v.page < PageCount() : v.page > 1; }
// Both sprites must be set; with one of them negative, both marks use the pictures.
bool UseSprites() { return backlog.scrollSprite[0] >= 0 && backlog.scrollSprite[1] >= 0; }

// The picture of a mark as shown now: on while the pointer is over it.
ImageObject& MarkPicture(const Viewer& v, Mark m) { return backlog.scrollPicture[m * 2 + (v.over[m] ? 0 : 1)]; }

// The edges are inclusive. A sprite keeps its own place; a picture sits in the window's top or
// bottom right corner, so with windowRight 600 and width 20 it covers 580 to 599.
ClipRect MarkRect(const Viewer& v, Mark m) {
    const TextWindow& tw = textWindow;
    if (UseSprites()) {
        const Sprite& s = SpriteAt(backlog.scrollSprite[m]);
        return ClipRect{s.x, s.y, s.x + CellWidth(s.image) - 1, s.y + s.image.surface.height - 1};
    }
    const ImageObject& p = MarkPicture(v, m);
    int32_t w = CellWidth(p), h = p.surface.height;
    int32_t y = m == Up ? tw.windowTop : tw.windowBottom - h;
    return ClipRect{tw.windowRight - w, y, tw.windowRight - 1, y + h - 1};
}

bool PointerOver(const Viewer& v, Mark m, int32_t x, int32_t y) {
    // A mark that is not shown is never under the pointer, so a click there leaves the viewer.
    if (!MarkShown(v, m)) return false;
    ClipRect r = MarkRect(v, m);
    if (UseSprites()) return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
    // Here the left column and the top row of the picture do not count, unlike the sprite test
    // above.
    return r.left < x && x < r.right + 1 && r.top < y && y < r.bottom + 1;
}

void ShowMarks(const Viewer& v) {
    if (UseSprites()) {
        for (Mark m : {Up, Down}) {
            Sprite& s = SpriteAt(backlog.scrollSprite[m]);
            s.visible = MarkShown(v, m) ? 1 : 0;
            s.image.cell = v.over[m] ? 1 : 0;
            AddSpriteDirty(s);
            // A hidden sprite's place is composed and copied too, which is what removes the mark
            // from the screen.
            ClipRect r = MarkRect(v, m);
            Compose(&r);
            CopyRect(DisplaySurface(), r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, CompositionSurface(),
                     r.left, r.top);
        }
    } else {
        for (Mark m : {Up, Down}) {
            // Nothing needs erasing here, because ShowPage has just put a fresh window on the
            // screen.
            if (!MarkShown(v, m)) continue;
            ImageObject& p = MarkPicture(v, m);
            if (!HasPicture(p)) continue;
            ClipRect r = MarkRect(v, m);
            DrawCell(p, DisplaySurface(), nullptr, r.left, r.top);
        }
    }
    PresentDisplay();
}

// The page on a freshly composed window: the window effect the first time, then at once.
void ShowPage(Viewer& v, bool first) {
    TextWindow& tw = textWindow;
    // The window must be in the composition before Compose. The page text and then the marks go on
    // top of the result, directly on the display.
    tw.windowInComposition = 1;
    Compose(nullptr);
    ClipRect r = WidenedWindowRect(2);
    if (first) ShowWithEffect(r, true);
    else ShowWithEffect(r, false);
    ShowBacklogPage(GetPage(v.page), backlog.lookbackColour);
    // A turn can make a mark appear or vanish under a resting pointer, so both flags are worked
    // out again for the new page.
    v.over[Up] = PointerOver(v, Up, input.pointerX, input.pointerY);
    v.over[Down] = PointerOver(v, Down, input.pointerX, input.pointerY);
    ShowMarks(v);
}

void TurnPage(Viewer& v, int32_t to) {
    // Past the oldest page the number stays as it is, but the voice still plays and the page is
    // drawn again.
    if (to <= PageCount()) v.page = to;
    if (!backlog.lookbackVoice.empty()) PlayInterfaceSound(backlog.lookbackVoice, false);
    ShowPage(v, false);
}

// Toward the older pages; false when the viewer is to be left (already on the newest).
bool Older(Viewer& v) {
    TurnPage(v, v.page + 1);
    return true;
}
bool Newer(Viewer& v) {
    if (v.page <= 1) return false;
    TurnPage(v, v.page - 1);
    return true;
}

bool HeldUp() { return KeyDown(Key::Up) || KeyDown(Key::PageUp); }
bool HeldDown() { return KeyDown(Key::Down) || KeyDown(Key::PageDown); }

// One turn's input; false when the player leaves.
bool HandleInput(Viewer& v, const ModalLoop& loop) {
    const Message& m = loop.seen;
    if (loop.handled && m.type == MsgType::MouseMove) {
        bool up = PointerOver(v, Up, m.x, m.y), down = PointerOver(v, Down, m.x, m.y);
        if (up != v.over[Up] || down != v.over[Down]) {
            v.over[Up] = up;
            v.over[Down] = down;
            ShowPage(v, false);
        }
    }
    if (loop.handled && m.type == MsgType::Wheel) {
        // On the newest page a turn of the wheel toward newer pages closes the viewer.
        if (m.param > 0) Older(v);
        else if (!Newer(v)) return false;
    }
    if (HeldUp() || HeldDown()) {
        uint32_t now = host->NowMs();
        // The signed difference stays right when the millisecond counter wraps. As 0 means that no
        // key is held, a computed time of 0 becomes 1 two lines below.
        if (v.repeatAt == 0 || int32_t(now - v.repeatAt) >= 0) {
            v.repeatAt = now + kKeyRepeatMs;
            if (v.repeatAt == 0) v.repeatAt = 1;
            if (HeldUp()) Older(v);
            else if (!Newer(v)) return false;
        }
    } else {
        v.repeatAt = 0;
    }
    if (input.leftClicked) {
        // The click is used up here, whether it turns a page or leaves.
        input.leftClicked = false;
        if (v.over[Up]) Older(v);
        else if (v.over[Down]) {
            if (!Newer(v)) return false;
        } else {
            return false;
        }
    }
    if (input.rightClicked || KeyDown(Key::Escape)) {
        ModalLoop release;
        // Waits for Escape to be released, so that the same press is not still down when the
        // viewer has closed.
        while (KeyDown(Key::Escape) && release.Turn(0)) {}
        input.rightClicked = false;
        return false;
    }
    return true;
}

void Leave() {
    TextWindow& tw = textWindow;
    // The text is let back and the mark sprites are hidden before the final Compose, so that the
    // effect ends on the ordinary screen.
    tw.backlogHidesText = 0;
    if (tw.windowShown == 1 && tw.eraseMode) HideTextWindow();
    tw.windowInComposition = 1;
    if (UseSprites())
        for (int32_t n : backlog.scrollSprite) {
            Sprite& s = SpriteAt(n);
            s.visible = 0;
            AddSpriteDirty(s);
        }
    Compose(nullptr);
    ClipRect whole{0, 0, engine.screenWidth - 1, engine.screenHeight - 1};
    ShowWithEffect(whole, true);
}

}  // namespace

void RunBacklogViewer() {
    TextWindow& tw = textWindow;
    tw.backlogHidesText = 1;
    // This return comes before anything is drawn, so Leave has nothing to undo.
    if (backlog.pages.empty()) {
        playMenuVoice(5);   // nothing to show: the sound of an item that cannot be chosen
        tw.backlogHidesText = 0;
        return;
    }
    Viewer v;
    ShowPage(v, true);
    // A move to the pointer's present place lets the loop handle the pointer without the player
    // moving it.
    if (!pointerNudgeOff) PostToWindow({MsgType::MouseMove, 0, input.pointerX, input.pointerY});
    ModalLoop loop(true);
    // The loop also ends when Turn returns false, and Leave restores the screen either way.
    while (loop.Turn(5) && HandleInput(v, loop)) {}
    Leave();
}
