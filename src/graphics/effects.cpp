/*
 * Runs the numbered screen transitions and the script commands that configure them. The commands
 * fill the shared `effects` settings; RunEffect adjusts kind and duration for speed and skipping,
 * then hands over to a loop for that kind. The loops build frames from the old picture in
 * DisplaySurface and the new one in CompositionSurface, present them through windowFrame, and let
 * a ModalLoop handle messages and waiting. Most kinds may stop early or leave pixels unfinished,
 * because RunEffect ends by copying the composition into the display; kinds 16 and 90 return
 * before that copy. The scratch surfaces are shared, so effects must not overlap.
 */
#include "graphics/effects.h"

#include <algorithm>
#include <cstring>

#include "archive/library_cache.h"
#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/modal_loop.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "graphics/blend.h"
#include "graphics/composition.h"
#include "graphics/image_load.h"
#include "platform/host.h"

EffectSettings effects;

namespace {

// What the window shows while an effect runs; presented after every step.
Surface windowFrame;
// Kind 18 keeps the old picture and a done mark per pixel.
Surface oldPicture;
// One byte per screen pixel, cleared at the start of each soft mask; 1 means the pixel has reached
// the new picture.
std::vector<uint8_t> donePixels;
ImageObject maskPicture;

bool ValidKind(int32_t kind) { return (kind >= 0 && kind <= 18) || kind == 90 || kind == 99; }

bool Skipping() { return input.skipMode || SkipKeyHeld(); }

// The window as the effect starts: the old picture.
void StartWindowFrame() {
    // Starting from the whole old picture keeps the area outside the effect's rect correct in the
    // presented frames, as the rect-bound kinds write inside it alone.
    windowFrame = DisplaySurface();
}

void Copy(Surface& to, const Surface& from, const ClipRect& r) {
    // ClipRect edges are inclusive while CopyRect takes sizes, hence the + 1: left 0 and right 639
    // make a width of 640.
    CopyRect(to, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, from, r.left, r.top);
}

// One step of a stepped kind: after the drawing the window is shown, one message is
// handled, and the rest of the step time is slept. Every kind's loop asks
// ModalLoopMustEnd before it draws a frame, so a turn here is never refused.
void EndStep(ModalLoop& loop, uint32_t start, int32_t stepMs) {
    PresentSurface(windowFrame);
    loop.Turn(0);
    // The time spent drawing and handling the message counts towards the step, so a slow frame
    // shortens the rest or drops it. A step of 0 or less does not wait at all.
    uint32_t spent = host->NowMs() - start;
    if (stepMs > 0 && spent < uint32_t(stepMs)) loop.Rest(int(uint32_t(stepMs) - spent));
}

// A level-driven kind's increment; when it would be 0 it is 1 and the frame is stretched
// to `minimumMs`.
int32_t AtLeastOne(ModalLoop& loop, int32_t inc, uint32_t frameStart, int32_t minimumMs) {
    // An increment of 0 must not reach the caller: its level would stand still and the loop might
    // never finish.
    if (inc > 0) return inc;
    uint32_t spent = host->NowMs() - frameStart;
    if (minimumMs > 0 && spent < uint32_t(minimumMs)) loop.Rest(int(uint32_t(minimumMs) - spent));
    return 1;
}

// The frame's time e scaled to the level's range; all of it at once for no duration.
int32_t Scaled(uint32_t frameStart, int32_t range, int32_t duration) {
    // Each frame advances by its own measured time: 20 ms of a 1000 ms effect over 256 levels
    // gives 20 * 256 / 1000 = 5. The product is taken in 64 bits so that long frames cannot
    // overflow it.
    int64_t e = host->NowMs() - frameStart;
    return duration > 0 ? int32_t(std::min<int64_t>(e * range / duration, range)) : range;
}

void CopyColumn(int32_t x, const ClipRect& r) {
    CopyRect(windowFrame, x, r.top, 1, r.bottom - r.top + 1, CompositionSurface(), x, r.top);
}

void CopyRow(int32_t y, const ClipRect& r) {
    CopyRect(windowFrame, r.left, y, r.right - r.left + 1, 1, CompositionSurface(), r.left, y);
}

void Interleaved(ModalLoop& loop, const ClipRect& r, int32_t duration, bool columns, bool backwards) {
    // Sixteen passes each draw every sixteenth line at a new offset, so together they cover the
    // rect once. A duration of 1600 gives 100 ms per pass.
    int32_t step = duration / 16;
    for (int32_t i = 0; i < 16 && !ModalLoopMustEnd(); ++i) {
        int32_t k = backwards ? 15 - i : i;
        uint32_t start = host->NowMs();
        if (columns) for (int32_t x = r.left + k; x <= r.right; x += 16) CopyColumn(x, r);
        else for (int32_t y = r.top + k; y <= r.bottom; y += 16) CopyRow(y, r);
        EndStep(loop, start, step);
    }
}

// Kinds 6 to 9: a band of 24 lines that sweeps across, one line in 23 at a time.
void Sweep(ModalLoop& loop, const ClipRect& r, int32_t duration, bool columns, bool backwards) {
    int32_t w = engine.screenWidth, h = engine.screenHeight;
    // The sweep runs past the screen edge so that the trailing lines get through too: at width
    // 640, s ends at 1169 at most, and the last forward frame, s = 1152, still draws column 1152 -
    // 23 * 23 = 623.
    int32_t last = columns ? w * 1170 / 640 - 1 : h * 1010 / 480 - 1;
    int32_t step = columns ? int32_t(int64_t(w) * duration / 640 / 48) : int32_t(int64_t(h) * duration / 480 / 42);
    int32_t lo = columns ? r.left : r.top, hi = columns ? r.right : r.bottom;
    int32_t s = backwards ? last : 0;
    while ((backwards ? s >= 0 : s <= last) && !ModalLoopMustEnd()) {
        uint32_t start = host->NowMs();
        for (int32_t j = 0; j < 24; ++j) {
            int32_t v = s - 23 * j;
            if (v < lo || v > hi) continue;
            if (columns) CopyColumn(v, r);
            else CopyRow(v, r);
        }
        EndStep(loop, start, step);
        s += backwards ? -24 : 24;
    }
}

// Kinds 11 to 14: the old picture scrolls away and the new one pushes in.
void Scroll(ModalLoop& loop, int32_t duration, int kind) {
    // These kinds take no rect; they move the whole screen.
    int32_t w = engine.screenWidth, h = engine.screenHeight;
    Surface& c = CompositionSurface();
    const size_t stride = size_t(Stride(windowFrame));
    if (kind == 11 || kind == 12) {
        int32_t step = int32_t(int64_t(w) * duration / 640 / 80);
        for (int32_t i = 0;; ++i) {
            // x is the source column of the next 8-pixel strip. Kind 11 moves the picture right
            // and feeds the new one in at the left, starting from its right edge; kind 12 does the
            // reverse. When the width is not a multiple of 8 the last few columns are left to
            // RunEffect's final copy.
            int32_t x = kind == 11 ? w - 8 - 8 * i : 8 * i;
            if ((kind == 11 && x < 0) || (kind == 12 && x >= w - 7) || ModalLoopMustEnd()) break;
            uint32_t start = host->NowMs();
            for (int32_t y = 0; y < h; ++y) {
                uint8_t* row = RowAt(windowFrame, y);
                // 24 bytes are 8 pixels. Source and target overlap, so this has to be memmove.
                if (kind == 11) std::memmove(row + 24, row, size_t(w - 8) * 3);
                else std::memmove(row, row + 24, size_t(w - 8) * 3);
            }
            CopyRect(windowFrame, kind == 11 ? 0 : w - 8, 0, 8, h, c, x, 0);
            EndStep(loop, start, step);
        }
        return;
    }
    int32_t step = int32_t(int64_t(h) * duration / 480 / 80);
    for (int32_t i = 0;; ++i) {
        // The vertical form of the same scheme with strips of 6 rows: 80 of them at height 480,
        // for which a duration of 800 gives 10 ms each.
        int32_t y = kind == 13 ? h - 6 - 6 * i : 6 * i;
        if ((kind == 13 && y < 0) || (kind == 14 && y > h - 6) || ModalLoopMustEnd()) break;
        uint32_t start = host->NowMs();
        // Rows are stored bottom-up: scrolling the picture down moves bytes towards the start.
        uint8_t* bits = windowFrame.pixels.data();
        size_t moved = stride * size_t(h - 6);
        if (kind == 13) std::memmove(bits, bits + stride * 6, moved);
        else std::memmove(bits + stride * 6, bits, moved);
        CopyRect(windowFrame, 0, kind == 13 ? 0 : h - 6, w, 6, c, 0, y);
        EndStep(loop, start, step);
    }
}

// Blocks of b × b from the bottom-left corner, each the colour of its bottom-left pixel.
void Mosaic(Surface& target, const Surface& from, int32_t b) {
    int32_t w = engine.screenWidth, h = engine.screenHeight;
    for (int32_t bottom = h - 1; bottom >= 0; bottom -= b) {
        // Blocks that do not fit are cut at the top and right edges: at height 600 with b = 160
        // the fourth row of blocks covers rows 0 to 119.
        int32_t top = std::max(bottom - b + 1, 0);
        for (int32_t left = 0; left < w; left += b) {
            int32_t right = std::min(left + b - 1, w - 1);
            uint8_t px[3];
            std::memcpy(px, RowAt(from, bottom) + size_t(left) * 3, 3);
            for (int32_t y = top; y <= bottom; ++y) {
                uint8_t* p = RowAt(target, y) + size_t(left) * 3;
                for (int32_t x = left; x <= right; ++x, p += 3) std::memcpy(p, px, 3);
            }
        }
    }
}

void RunMosaic(ModalLoop& loop, int32_t duration, bool outOfOld) {
    bool small = engine.screenWidth < 640;
    // Block sizes double from 5, giving 5, 10, 20, 40, 80 and, on wider screens, 160. That is five
    // steps of a fifth of the duration on small screens, or six steps of a tenth.
    int32_t largest = small ? 80 : 160;
    int32_t step = small ? duration / 10 * 2 : duration / 10;
    if (outOfOld) {
        // The mosaic is drawn into the display itself, so every size must be sampled from a saved
        // copy; otherwise later steps would sample earlier blocks. The display is left holding the
        // last mosaic.
        oldPicture = DisplaySurface();
        for (int32_t b = 5; b <= largest && !ModalLoopMustEnd(); b *= 2) {
            uint32_t start = host->NowMs();
            Mosaic(DisplaySurface(), oldPicture, b);
            windowFrame = DisplaySurface();
            EndStep(loop, start, step);
        }
        return;
    }
    // Here the blocks shrink down to 5; the sharp picture comes from RunEffect's final copy.
    for (int32_t b = largest; b >= 5 && !ModalLoopMustEnd(); b /= 2) {
        uint32_t start = host->NowMs();
        Mosaic(DisplaySurface(), CompositionSurface(), b);
        windowFrame = DisplaySurface();
        EndStep(loop, start, step);
    }
}

// The mask picture tiled over the work surface from the top-left, cell by cell.
void TileMask(const std::string& mask) {
    LoadImage(maskPicture, mask);
    maskPicture.transMode = TransMode::Copy;
    maskPicture.alpha = -1;
    Surface& work = effects.work.surface;
    int32_t cw = CellWidth(maskPicture), ch = maskPicture.surface.height;
    // A cell size of 0 would keep the loops below from advancing. On this return the work surface
    // keeps whatever it held.
    if (cw < 1 || ch < 1) return;
    for (int32_t y = 0; y < work.height; y += ch)
        for (int32_t x = 0; x < work.width; x += cw) DrawCell(maskPicture, work, nullptr, x, y);
}

void MaskWipe(ModalLoop& loop, const ClipRect& r, int32_t duration, const std::string& mask) {
    TileMask(mask);
    Surface& work = effects.work.surface;
    Surface& display = DisplaySurface();
    const Surface& comp = CompositionSurface();
    // Milliseconds per level, at least 1 because it is a divisor below. A duration of 512 gives 2,
    // so a 10 ms frame advances t by 5.
    int32_t minimum = std::max(duration / 256, 1);
    // t stops short of 255, the value that marks pixels already taken in the work surface. Pixels
    // with that mask value appear with RunEffect's final copy.
    for (int32_t t = 1; t < 255 && !ModalLoopMustEnd();) {
        uint32_t start = host->NowMs();
        MaskWipeFrame(work, display, comp, r, t);
        Copy(windowFrame, display, r);
        PresentSurface(windowFrame);
        loop.Turn(0);
        int32_t e = int32_t(host->NowMs() - start);
        t += AtLeastOne(loop, e / minimum, start, duration / 256);
    }
}

void SoftMask(ModalLoop& loop, const ClipRect& r, int32_t duration, const std::string& mask) {
    TileMask(mask);
    // The display is overwritten with blends as the effect goes on, so the blend needs its own
    // copy of the old picture.
    oldPicture = DisplaySurface();
    // Marks left over from an earlier soft mask would make whole blocks be skipped.
    donePixels.assign(size_t(engine.screenWidth) * size_t(engine.screenHeight), 0);
    Surface& display = DisplaySurface();
    const Surface& comp = CompositionSurface();
    const Surface& work = effects.work.surface;
    // p needs twice the byte range: black mask pixels finish at 255, white ones at 255 + 255 =
    // 510. It rises by at least 1 per frame, which SoftMaskFrame relies on.
    for (int32_t p = 1; p < 512 && !ModalLoopMustEnd();) {
        uint32_t start = host->NowMs();
        SoftMaskFrame(display, comp, oldPicture, work, donePixels.data(), r, p);
        Copy(windowFrame, display, r);
        PresentSurface(windowFrame);
        loop.Turn(0);
        p += AtLeastOne(loop, Scaled(start, 512, duration), start, duration / 512);
    }
}

void Hold(ModalLoop& loop, int32_t duration) {
    int32_t step = duration / 10;
    for (int32_t i = 0; i < 10 && !ModalLoopMustEnd(); ++i) {
        uint32_t start = host->NowMs();
        // Up to one message turn per screen row, ended early when Turn returns false. The picture
        // is not changed; the display is just shown again.
        for (int32_t y = 0; y < engine.screenHeight && loop.Turn(0); ++y) {}
        windowFrame = DisplaySurface();
        PresentSurface(windowFrame);
        uint32_t spent = host->NowMs() - start;
        if (step > 0 && spent < uint32_t(step)) loop.Rest(int(uint32_t(step) - spent));
    }
}

// Plug-in effects draw the whole transition themselves. The drawing contexts of this
// engine are its surfaces: the window's is the surface the window shows.
using EffectFunction = int32_t (*)(void* windowContext, void* displayContext, void* compositionContext,
                                   uint8_t* displayPixels, uint8_t* compositionPixels, int32_t* rect,
                                   const char* parameters, int32_t duration);

void RunPluginEffect(ModalLoop& loop, int32_t duration, const std::string& mask, const ClipRect& given) {
    // The mask string carries both parts, split at the first slash: "a.dll/x/y" gives library
    // "a.dll" and parameters "x/y". Without a slash the parameters are empty.
    size_t slash = mask.find('/');
    std::string library = mask.substr(0, slash);
    std::string parameters = slash == std::string::npos ? std::string() : mask.substr(slash + 1);
    auto effect = reinterpret_cast<EffectFunction>(BindLibraryFunction(library, "Effect"));
    if (!effect) ReportError("エラー", Utf8ToCp932("エフェクトに指定したDLLが不正です"));
    // The edges are inclusive pixel positions, so they are held to 0 .. size - 1. The plug-in gets
    // a pointer to this array, and the copy afterwards uses whatever values it holds then.
    int32_t rect[4] = {std::clamp(given.left, 0, engine.screenWidth - 1), std::clamp(given.top, 0, engine.screenHeight - 1),
                       std::clamp(given.right, 0, engine.screenWidth - 1),
                       std::clamp(given.bottom, 0, engine.screenHeight - 1)};
    StartWindowFrame();
    effect(&windowFrame, &DisplaySurface(), &CompositionSurface(), DisplaySurface().pixels.data(),
           CompositionSurface().pixels.data(), rect, parameters.c_str(), duration);
    ClipRect r{rect[0], rect[1], rect[2], rect[3]};
    Copy(DisplaySurface(), CompositionSurface(), r);
    PresentDisplay();
    EmptyDirtyRect();
    loop.Rest(effects.effectBlank);
}

}  // namespace

EffectSettings::EffectSettings() {
    table[0].kind = 0;
    table[1].kind = 1;
    windowEffect.kind = 1;
}

void ResetEffectTable() {
    // The work surface is carried across the reset, so its pixels need not be created again. All
    // the other settings, including speed, cut and blank time, return to their defaults.
    ImageObject work = std::move(effects.work);
    effects = EffectSettings();
    effects.work = std::move(work);
}

void ResetEffectSpeed() { effects.effectSpeed = 0; }

const EffectEntry& EffectTableEntry(int32_t n) {
    // The range tests come first so that the table is not indexed with a bad n.
    if (n < 0 || n > 255 || effects.table[n].kind == -1)
        ReportError("エラー", Utf8ToCp932("未定義のエフェクトを使いました"));
    return effects.table[n];
}

namespace {

void Crossfade(ModalLoop& loop, const ClipRect& r, int32_t duration) {
    Surface& work = effects.work.surface;
    // The first frame writes just one parity of bytes, so the others must already hold the old
    // picture. DisplaySurface itself stays untouched as the source of the blend.
    work = DisplaySurface();
    int parity = 0;
    for (int32_t a = 0; !ModalLoopMustEnd();) {
        uint32_t start = host->NowMs();
        // Frames alternate between odd and even bytes, halving the work; the half not written
        // shows the level of the frame before.
        parity ^= 1;
        CrossfadeFrame(work, CompositionSurface(), DisplaySurface(), r, a, parity);
        Copy(windowFrame, work, r);
        PresentSurface(windowFrame);
        loop.Turn(0);
        // The cap at 255 makes sure a frame at full level is drawn before the loop ends. That
        // frame completes one half of the bytes, and RunEffect's final copy the other.
        if (a == 255) break;
        a = std::min(255, a + AtLeastOne(loop, Scaled(start, 256, duration), start, duration / 256));
    }
}

}  // namespace

void RunEffect(int32_t kind, int32_t duration, const std::string& mask, const ClipRect* rect) {
    ModalLoop loop;   // the effect's frames: no sprite animation between them
    EnsureScreenSurfaces();
    ClipRect r = rect ? *rect : WholeScreen();
    // Plug-ins run before any of the duration adjustments below. At instant speed, or when
    // skipping with effectcut, they are bypassed and replaced by kind 1.
    if (kind == 99 && !(effects.effectSpeed == 2 || (effects.effectCut && Skipping()))) {
        RunPluginEffect(loop, duration, mask, r);
        return;
    }
    if (kind == -1) ReportError("エラー", Utf8ToCp932("未定義のエフェクトを使いました"));
    // Kind 0 leaves before the dirty rect is emptied, so pending changes stay recorded for a later
    // refresh.
    if (kind == 0) return;
    EmptyDirtyRect();
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, engine.screenWidth - 1);
    r.bottom = std::min(r.bottom, engine.screenHeight - 1);
    if (effects.effectSpeed == 1) duration /= 2;
    if (effects.effectSpeed == 2) kind = 1;
    // Checked before skipping can turn the kind into 1, so a missing mask is reported even then.
    // At instant speed the kind is already 1 and no mask is needed.
    if ((kind == 15 || kind == 18) && mask.empty())
        ReportError("エラー", Utf8ToCp932("エフェクトの三番目の画像指定がありません。"));
    if (Skipping()) {
        if (effects.effectCut) kind = 1;
        else duration /= 8;
    }
    if (r.left > r.right || r.top > r.bottom) return;
    if (!ValidKind(kind) || kind == 99)
        ReportError("エラー", Utf8ToCp932("不正なエフェクト番号です。EFFECT命令をチェックしてください。"));
    // Kind 1 goes straight to the final copy and needs neither the scratch surface nor a window
    // frame.
    if (kind != 1) {
        if (effects.work.surface.width != engine.screenWidth || effects.work.surface.height != engine.screenHeight)
            CreateSurface(effects.work, engine.screenWidth, engine.screenHeight, 24);
        StartWindowFrame();
    }
    switch (kind) {
    case 2: case 3: Interleaved(loop, r, duration, true, kind == 3); break;
    case 4: case 5: Interleaved(loop, r, duration, false, kind == 5); break;
    case 6: case 7: Sweep(loop, r, duration, true, kind == 7); break;
    case 8: case 9: Sweep(loop, r, duration, false, kind == 9); break;
    case 10: Crossfade(loop, r, duration); break;
    case 11: case 12: case 13: case 14: Scroll(loop, duration, kind); break;
    case 15: MaskWipe(loop, r, duration, mask); break;
    case 16:
    case 90:
        if (kind == 16) RunMosaic(loop, duration, true);
        else Hold(loop, duration);
        loop.Rest(effects.effectBlank);
        // These two kinds return with the composition not yet shown, so the whole screen is marked
        // for the next refresh.
        AddDirtyWholeScreen();
        return;
    case 17: RunMosaic(loop, duration, false); break;
    case 18: SoftMask(loop, r, duration, mask); break;
    default: break;
    }
    // Brings the display to the exact new picture inside the rect, also when a loop was ended
    // early. For kind 1 this is the entire effect.
    Copy(DisplaySurface(), CompositionSurface(), r);
    PresentDisplay();
    if (kind != 1) loop.Rest(effects.effectBlank);
}

void RunWindowEffect(const ClipRect* rect) {
    const EffectEntry& e = effects.windowEffect;
    RunEffect(e.kind, e.duration, e.mask, rect);
}

namespace {

inline char Byte() { return engine.scriptText[engine.scriptPos]; }

// effect n, kind [, duration [, mask]]
void CmdEffect() {
    int32_t n = ReadExpression();
    // Entries 0 and 1 are fixed by the EffectSettings constructor and cannot be redefined.
    if (n < 2 || n > 255) ReportError("パラメータエラー", Utf8ToCp932("effect命令の第一パラメータは2～255です。"));
    EffectEntry e;
    ExpectComma();
    e.kind = ReadExpression();
    // Kind 1 takes no further parameters; for any other kind the duration is required, and kinds
    // 15 and 18 need a mask as well.
    if (e.kind != 1) {
        ExpectComma();
        e.duration = ReadExpression();
        if (e.kind == 15 || e.kind == 18) {
            ExpectComma();
            ReadStringExpr(&e.mask);
        }
    }
    // Stored after all parameters are read, and as a whole, so nothing of an earlier definition
    // remains.
    effects.table[n] = e;
}

// effectblank ms
void CmdEffectblank() { effects.effectBlank = ReadExpression(); }

// effectcut
void CmdEffectcut() { effects.effectCut = true; }

// seteffectspeed n
void CmdSeteffectspeed() { effects.effectSpeed = ReadExpression(); }

// geteffectspeed %var
void CmdGeteffectspeed() {
    SkipBlanks();
    if (Byte() != '%') ReportError("構文エラー", Utf8ToCp932("geteffectspeedの第一引数は数字変数です。"));
    ++engine.scriptPos;
    NumVar(ReadNumber()) = effects.effectSpeed;
}

// windoweffect kind [, duration [, mask]]
void CmdWindoweffect() {
    EffectEntry e;
    e.kind = ReadExpression();
    if (NextIsComma()) {
        ExpectComma();
        e.duration = ReadExpression();
        // Unlike in effect, the mask may be left out here; RunEffect reports it when the window
        // effect runs.
        if ((e.kind == 15 || e.kind == 18) && NextIsComma()) {
            ExpectComma();
            ReadStringExpr(&e.mask);
        }
    }
    effects.windowEffect = e;
}

}  // namespace

const CommandEntry kEffectCommandList[] = {
    {"effect", CmdEffect},
    {"effectblank", CmdEffectblank},
    {"effectcut", CmdEffectcut},
    {"seteffectspeed", CmdSeteffectspeed},
    {"geteffectspeed", CmdGeteffectspeed},
    {"windoweffect", CmdWindoweffect},
};
const CommandTable effectCommands{kEffectCommandList};
