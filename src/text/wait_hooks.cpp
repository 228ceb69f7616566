// The subsystems the waits reach, as far as they are built. A body that is still empty
// says what is missing, so that the subsystem's own code takes its place.
#include "text/wait_hooks.h"

#include "engine/engine_state.h"
#include "engine/query_commands.h"
#include "engine/save_data.h"
#include "engine/variables.h"
#include "graphics/blend.h"
#include "graphics/sprites.h"
#include "platform/host.h"
#include "sound/sound.h"
#include "text/text_window.h"

namespace {

// The screen under the cursor, (w + 1) × (h + 1) so that the shadow column is kept too.
Surface cursorBackground;

ImageObject* CursorPicture(const WaitRequest& request) {
    if (request.waitCursor < 1 || request.waitCursor > 2) return nullptr;
    ImageObject& image = waitCursors[request.waitCursor - 1].image;
    return HasPicture(image) ? &image : nullptr;
}

void ShowArea(const WaitRequest& request) {
    if (!textScreen.repaint) return;
    ClipRect r{request.waitCursorX, request.waitCursorY, request.waitCursorX + cursorBackground.width - 1,
               request.waitCursorY + cursorBackground.height - 1};
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (r.right > engine.screenWidth - 1) r.right = engine.screenWidth - 1;
    if (r.bottom > engine.screenHeight - 1) r.bottom = engine.screenHeight - 1;
    if (r.left <= r.right && r.top <= r.bottom) textScreen.repaint(r);
}

// One step of the cursor's cells; false when this step draws nothing (a stop at the end).
bool StepCursorCell(ImageObject& c, uint32_t now) {
    c.cell += c.cellStep;
    if (c.cell >= 0 && c.cell < c.cellCount) return true;
    switch (c.loopMode) {
    case 1:
        c.cell = c.cellCount - 1;
        c.animStartTime = now;
        return false;
    case 2:
        c.cellStep = -c.cellStep;
        c.cell += 2 * c.cellStep;
        if (c.cell < 0 || c.cell >= c.cellCount) c.cell = 0;
        return true;
    default: c.cell = 0; return true;
    }
}

}  // namespace

void AnimateSpritesTick() { AnimateSprites(); }

void SaveCursorBackground(const WaitRequest& request) {
    ImageObject* c = CursorPicture(request);
    cursorBackground = Surface{};
    if (!c || !textScreen.display) return;
    MakeSurface(&cursorBackground, CellWidth(*c) + 1, c->surface.height + 1, 24);
    CopyRect(cursorBackground, 0, 0, cursorBackground.width, cursorBackground.height, *textScreen.display,
             request.waitCursorX, request.waitCursorY);
}

void AnimateWaitCursor(const WaitRequest& request) {
    ImageObject* c = CursorPicture(request);
    if (!c || c->cellCount <= 1 || !textScreen.display || !HasPicture(cursorBackground)) return;
    uint32_t now = host->NowMs();
    int32_t interval = c->cellInterval >= 0 ? c->cellInterval
                       : (c->cell >= 0 && size_t(c->cell) < c->cellIntervals.size()) ? c->cellIntervals[size_t(c->cell)]
                                                                                     : 0;
    if (int32_t(now - c->animStartTime) <= interval) return;
    if (!StepCursorCell(*c, now)) return;
    Surface& display = *textScreen.display;
    const int32_t x = request.waitCursorX, y = request.waitCursorY;
    CopyRect(display, x, y, cursorBackground.width, cursorBackground.height, cursorBackground, 0, 0);
    ClipRect clip{x, y, x + CellWidth(*c) - 1, y + c->surface.height - 1};
    DrawCell(*c, display, &clip, x, y);
    ShowArea(request);
    c->animStartTime = now;
}

void RestoreCursorBackground(const WaitRequest& request) {
    if (request.waitCursor == 0 || !textScreen.display || !HasPicture(cursorBackground)) return;
    CopyRect(*textScreen.display, request.waitCursorX, request.waitCursorY, cursorBackground.width,
             cursorBackground.height, cursorBackground, 0, 0);
    ShowArea(request);
    cursorBackground = Surface{};
}

// The right-click menu and its subroutine mode are not built yet; a request that a
// menu command left (a reset, a load) still ends the wait.
bool RunRightClickAction(WaitRequest&) { return engine.resetAtNextCommand || waitState.stateReplaced; }

void RunBacklogViewer() {}   // the backlog viewer is not built yet

bool VoicePlaying() { return VoiceStillPlaying(); }

void PlayClickVoice(const std::string& name) { PlayInterfaceSound(name, false); }

void WriteGlobalsDuringWait() {
    if (vars.globalOn) SaveGlobalVariables();
}

void SetLastResult(int value) { lastResult.number = value; }
