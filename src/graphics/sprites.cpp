/*
 * Resolves sprite numbers to table entries, turns sprites into dirty rectangles and runs the cell
 * animation. The dirty functions use the position and size a sprite has at that moment, so moving
 * a shown sprite takes one call before the change and one after. AnimateSprites steps the visible
 * plain sprites and the standing pictures through AdvanceCell, then composes and shows the
 * combined area once.
 */
#include "graphics/sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/engine_state.h"
#include "engine/error.h"
#include "graphics/composition.h"
#include "graphics/effects.h"
#include "graphics/screen_roles.h"
#include "platform/host.h"

SpriteState spriteState;

namespace {

[[noreturn]] void OutOfRange(int32_t n) {
    ReportError("エラー", Utf8ToCp932("スプライト番号") + std::to_string(n) + Utf8ToCp932("は範囲外です。"));
}

// The time a due cell waits: the picture's interval, or the current cell's own.
int64_t CellTime(const ImageObject& o) {
    if (o.cellInterval != -1) return o.cellInterval;
    if (o.cell >= 0 && size_t(o.cell) < o.cellIntervals.size()) return o.cellIntervals[size_t(o.cell)];
    return 0;
}

}  // namespace

Sprite& SpriteAt(int32_t n) {
    if (n < 0 || n >= kSpriteCount) OutOfRange(n);
    return spriteState.sprites[n];
}

Sprite2& Sprite2At(int32_t n) {
    if (n < 0 || n >= kSprite2Count) OutOfRange(n);
    return spriteState.sprites2[n];
}

bool IsLayerSprite(const Sprite& s) { return !s.name.empty() && s.name[0] == '*'; }

// The number indexes the table unchecked, so it must already lie between 0 and kSpriteCount - 1.
bool SpriteDrawn(int32_t n) {
    const Sprite& s = spriteState.sprites[n];
    return !s.name.empty() && s.visible && !spriteState.allSpritesHidden &&
           !(n >= spriteState.hiddenLo && n <= spriteState.hiddenHi);
}

void AddSpriteDirty(const Sprite& s) {
    if (IsLayerSprite(s)) AddDirtyWholeScreen();
    else AddPictureDirty(s.image, s.x, s.y);
}

// The square around the centre has the scaled picture's diagonal as its side, so it covers every
// angle. A 200 by 100 cell at 100 percent gives 223.6 + 1, cut to 224, so 112 pixels each way.
void AddSprite2Dirty(const Sprite2& s) {
    int64_t w = int64_t(s.xScale) * CellWidth(s.image) / 100;
    int64_t h = int64_t(s.yScale) * s.image.surface.height / 100;
    double d = std::trunc(std::sqrt(double(w) * double(w) + double(h) * double(h)) + 1.0);
    int64_t half = int64_t(std::min(d, 4e9)) / 2;
    auto clampI = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    AddDirty(clampI(s.cx - half), clampI(s.cy - half), clampI(s.cx + half), clampI(s.cy + half));
}

void ResetHiddenSpriteRange() {
    spriteState.hiddenLo = 9999;
    spriteState.hiddenHi = -9999;
}

void ResetSpriteFlags() {
    spriteState.allSpritesHidden = false;
    spriteState.allSprite2Hidden = false;
}

void ClearSpriteTables() {
    for (Sprite& s : spriteState.sprites) {
        s.name.clear();
        s.x = s.y = 0;
    }
    for (Sprite2& s : spriteState.sprites2) {
        s.name.clear();
        s.blend = 0;
    }
}

bool AdvanceCell(ImageObject& o, uint32_t now) {
    if (o.cellCount <= 1) return false;
    // Unsigned subtraction keeps the elapsed time right when the millisecond clock wraps: from
    // 0xFFFFFFF0 to 0x10 is 32 ms.
    if (int64_t(uint32_t(now - o.animStartTime)) <= CellTime(o)) return false;
    int32_t c = o.cell + o.cellStep;
    if (c < 0 || c >= o.cellCount) {
        switch (o.loopMode) {
        case 0: c = 0; break;
        case 1: o.cell = o.cellCount - 1; return false;
        // The step turns round and is applied twice, once to undo the overshoot and once to move
        // on: with four cells, 3 goes to 4, then back to 2.
        case 2:
            o.cellStep = -o.cellStep;
            c += 2 * o.cellStep;
            break;
        default: break;
        }
        // A cell outside the picture is never kept.
        c = std::clamp(c, 0, o.cellCount - 1);
    }
    o.cell = c;
    o.animStartTime = now;
    return true;
}

void AnimateSprites() {
    uint32_t now = host->NowMs();
    bool changed = false;
    for (Sprite& s : spriteState.sprites) {
        if (s.name.empty() || !s.visible) continue;
        if (IsLayerSprite(s)) {
            // The number follows the star, so "*3" ticks layer 3.
            if (tickPluginLayer(std::atoi(s.name.c_str() + 1), now)) {
                AddDirtyWholeScreen();
                changed = true;
            }
            continue;
        }
        if (AdvanceCell(s.image, now)) {
            AddSpriteDirty(s);
            changed = true;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (screen.standingName[i].empty() || !AdvanceCell(screen.standing[i], now)) continue;
        AddPictureDirty(screen.standing[i], screen.standingX[i], screen.standingY[i]);
        changed = true;
    }
    if (!changed) return;
    ClipRect r = DirtyClip();
    Compose(&r);
    RunEffect(1, 0, std::string(), &r);
}
