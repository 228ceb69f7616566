#include "graphics/effects.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "engine/error.h"
#include "graphics/composition.h"

EffectSettings effects;

namespace {

bool ValidKind(int32_t kind) { return (kind >= 0 && kind <= 18) || kind == 90 || kind == 99; }

}  // namespace

EffectSettings::EffectSettings() {
    table[0].kind = 0;
    table[1].kind = 1;
    windowEffect.kind = 1;
}

void ResetEffectTable() {
    ImageObject work = std::move(effects.work);
    effects = EffectSettings();
    effects.work = std::move(work);
}

void ResetEffectSpeed() { effects.effectSpeed = 0; }

const EffectEntry& EffectTableEntry(int32_t n) {
    if (n < 0 || n > 255 || effects.table[n].kind == -1)
        ReportError("エラー", Sjis("未定義のエフェクトを使いました"));
    return effects.table[n];
}

void RunEffect(int32_t kind, int32_t duration, const std::string& mask, const ClipRect* rect) {
    (void)duration;
    (void)mask;
    if (kind == -1) ReportError("エラー", Sjis("未定義のエフェクトを使いました"));
    if (kind == 0) return;
    EnsureScreenSurfaces();
    ClipRect r = rect ? *rect : WholeScreen();
    EmptyDirtyRect();
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, engine.screenWidth - 1);
    r.bottom = std::min(r.bottom, engine.screenHeight - 1);
    if (r.left > r.right || r.top > r.bottom) return;
    if (!ValidKind(kind))
        ReportError("エラー", Sjis("不正なエフェクト番号です。EFFECT命令をチェックしてください。"));
    // Every kind shows the new picture at once until the stepped kinds are built.
    CopyRect(DisplaySurface(), r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, CompositionSurface(),
             r.left, r.top);
    PresentDisplay();
}

void RunWindowEffect(const ClipRect* rect) {
    const EffectEntry& e = effects.windowEffect;
    RunEffect(e.kind, e.duration, e.mask, rect);
}
