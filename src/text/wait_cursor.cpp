// The animated wait cursor of the click waits, drawn straight into DisplaySurface over
// a copy of what it covers.
#include "text/wait_cursor.h"

#include "engine/engine_state.h"
#include "graphics/blend.h"
#include "graphics/composition.h"
#include "graphics/sprites.h"
#include "platform/host.h"
#include "text/text_window.h"

namespace {

// The screen under the cursor, (w + 1) × (h + 1) so that the shadow column is kept too.
Surface cursorBackground;

// waitCursor counts from 1, with 0 for no cursor, so request value 2 selects waitCursors[1]. Null
// covers both an unknown number and a cursor without a picture.
ImageObject* CursorPicture(const WaitRequest& request) {
    if (request.waitCursor < 1 || request.waitCursor > 2) return nullptr;
    ImageObject& image = waitCursors[request.waitCursor - 1].image;
    return HasPicture(image) ? &image : nullptr;
}

void ShowArea(const WaitRequest& request) {
    // The size comes from cursorBackground, so this must run before that surface is released.
    ClipRect r{request.waitCursorX, request.waitCursorY, request.waitCursorX + cursorBackground.width - 1,
               request.waitCursorY + cursorBackground.height - 1};
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (r.right > engine.screenWidth - 1) r.right = engine.screenWidth - 1;
    if (r.bottom > engine.screenHeight - 1) r.bottom = engine.screenHeight - 1;
    if (r.left <= r.right && r.top <= r.bottom) PresentDisplay();
}

// One step of the cursor's cells; false when this step draws nothing (a stop at the end).
bool StepCursorCell(ImageObject& c, uint32_t now) {
    c.cell += c.cellStep;
    if (c.cell >= 0 && c.cell < c.cellCount) return true;
    switch (c.loopMode) {
    case 1:
        // Stays on the last cell and restarts the clock, so the next attempt comes only after
        // another full interval.
        c.cell = c.cellCount - 1;
        c.animStartTime = now;
        return false;
    case 2:
        c.cellStep = -c.cellStep;
        // Undoes the overshoot and takes one step back: with 3 cells, stepping from 2 gives 3, and
        // the reversed step then leads to 1.
        c.cell += 2 * c.cellStep;
        if (c.cell < 0 || c.cell >= c.cellCount) c.cell = 0;
        return true;
    default: c.cell = 0; return true;
    }
}

}  // namespace

void SaveCursorBackground(const WaitRequest& request) {
    ImageObject* c = CursorPicture(request);
    // The old copy is dropped even when there is no picture, which makes the later animate and
    // restore calls do nothing.
    cursorBackground = Surface{};
    if (!c) return;
    MakeSurface(&cursorBackground, CellWidth(*c) + 1, c->surface.height + 1, 24);
    CopyRect(cursorBackground, 0, 0, cursorBackground.width, cursorBackground.height, DisplaySurface(),
             request.waitCursorX, request.waitCursorY);
}

void AnimateWaitCursor(const WaitRequest& request) {
    ImageObject* c = CursorPicture(request);
    if (!c || c->cellCount <= 1 || !HasPicture(cursorBackground)) return;
    uint32_t now = host->NowMs();
    // A cellInterval of 0 or more applies to every cell; a negative one selects the current cell's
    // own entry, or 0 when the list has none.
    int32_t interval = c->cellInterval >= 0 ? c->cellInterval
                       : (c->cell >= 0 && size_t(c->cell) < c->cellIntervals.size()) ? c->cellIntervals[size_t(c->cell)]
                                                                                     : 0;
    // The signed difference stays right when the 32-bit millisecond clock wraps. The test is
    // strict: an interval of 160 passes at 161.
    if (int32_t(now - c->animStartTime) <= interval) return;
    if (!StepCursorCell(*c, now)) return;
    Surface& display = DisplaySurface();
    const int32_t x = request.waitCursorX, y = request.waitCursorY;
    // The saved screen goes back first, so nothing of the previous cell remains around or through
    // the new one.
    CopyRect(display, x, y, cursorBackground.width, cursorBackground.height, cursorBackground, 0, 0);
    ClipRect clip{x, y, x + CellWidth(*c) - 1, y + c->surface.height - 1};
    DrawCell(*c, display, &clip, x, y);
    ShowArea(request);
    c->animStartTime = now;
}

void RestoreCursorBackground(const WaitRequest& request) {
    if (request.waitCursor == 0 || !HasPicture(cursorBackground)) return;
    CopyRect(DisplaySurface(), request.waitCursorX, request.waitCursorY, cursorBackground.width,
             cursorBackground.height, cursorBackground, 0, 0);
    ShowArea(request);
    // Released only after ShowArea has used its size; a second restore then finds no picture and
    // returns.
    cursorBackground = Surface{};
}
