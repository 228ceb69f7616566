// The filter commands, the shakes and zooms that animate the window directly, and the
// sprite gradient. Shakes do not pump events and do not refresh the composition: their
// modal loops only rest between frames.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/modal_loop.h"
#include "engine/readers.h"
#include "graphics/blend.h"
#include "graphics/composition.h"
#include "graphics/effects.h"
#include "graphics/filters.h"
#include "graphics/screen_roles.h"
#include "graphics/sprites.h"
#include "platform/host.h"

namespace {

inline char Byte() { return engine.scriptText[engine.scriptPos]; }

// The shared frame of the shakes. ShowShifted rebuilds it at the display's size for each frame and
// leaves DisplaySurface untouched, so PresentDisplay can bring the unshifted picture back.
Surface shakeFrame;

// DisplaySurface shown at an offset, the uncovered strip black.
void ShowShifted(int32_t dx, int32_t dy) {
    const Surface& d = DisplaySurface();
    MakeSurface(&shakeFrame, d.width, d.height, 24);
    CopyRect(shakeFrame, dx, dy, d.width, d.height, d, 0, 0);
    PresentSurface(shakeFrame);
}

void SleepRest(ModalLoop& loop, uint32_t start, int64_t ms) {
    // The unsigned subtraction stays right when the millisecond clock wraps. Only the rest of the
    // frame is waited: with 40 ms wanted and 15 spent it rests 25, and a late frame does not rest.
    uint32_t spent = host->NowMs() - start;
    if (ms > 0 && int64_t(spent) < ms) loop.Rest(int(ms - spent));
}

// The damped swing of quakex (horizontal) and quakey: sixteen frames per amplitude k.
void Swing(int32_t amount, int32_t ms, bool horizontal) {
    // This also keeps the division below from dividing by zero.
    if (amount <= 0) return;
    // The time is spread over 16 frames for each of the amount rounds: amount 5 and 800 ms give
    // 800 / 80 = 10 ms a frame. A ms below 16 * amount gives 0, and the frames then follow one
    // another without a rest.
    int64_t frame = int64_t(ms) / (16 * int64_t(amount));
    int32_t unit = horizontal ? 4 : 3;
    static const int32_t kPhase[16] = {0, 1, 2, 3, 4, 3, 2, 1, 0, -1, -2, -3, -4, -3, -2, -1};
    ModalLoop loop;
    for (int32_t k = amount; k >= 1; --k) {
        for (int32_t phase : kPhase) {
            uint32_t start = host->NowMs();
            // With amount 5 the horizontal swing reaches 4 * 4 * 5 = 80 pixels in the first round
            // and 16 in the last, where k is 1.
            int32_t offset = phase * unit * k;
            ShowShifted(horizontal ? offset : 0, horizontal ? 0 : offset);
            SleepRest(loop, start, frame);
        }
    }
    // The last phase is -1, so the window still shows a shifted frame until this call.
    PresentDisplay();
}

// Nearest-pixel stretch of rect (x, y, w, h) of `from` over the whole of `to`.
void Stretch(Surface& to, const Surface& from, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Both surfaces must be 24-bit, as pixels are copied three bytes at a time. An empty rectangle
    // leaves the target as it was.
    if (w < 1 || h < 1) return;
    for (int32_t ty = 0; ty < to.height; ++ty) {
        // The product is taken in 64 bits so that it cannot overflow. Rows outside the source
        // repeat its edge row. With y 60, h 360 and a target 480 high, target row 240 reads source
        // row 60 + 180 = 240.
        int32_t sy = std::clamp(y + int32_t(int64_t(ty) * h / to.height), 0, from.height - 1);
        const uint8_t* s = RowAt(from, sy);
        uint8_t* d = RowAt(to, ty);
        for (int32_t tx = 0; tx < to.width; ++tx) {
            int32_t sx = std::clamp(x + int32_t(int64_t(tx) * w / to.width), 0, from.width - 1);
            std::memcpy(d + size_t(tx) * 3, s + size_t(sx) * 3, 3);
        }
    }
}

void FillWhite(Surface& s) { std::fill(s.pixels.begin(), s.pixels.end(), 255); }

// flushout ms: a zoom into the centre that fades to white.
void ZoomToWhite(int32_t ms) {
    EnsureScreenSurfaces();
    int32_t W = engine.screenWidth, H = engine.screenHeight;
    ImageObject& work = effects.work;
    CreateSurface(work, W, H, 24);
    work.surface = DisplaySurface();
    work.transMode = TransMode::Copy;
    work.cellCount = 1;
    work.cell = 0;
    // With this alpha each frame is blended over what CompositionSurface already holds, so earlier
    // zoom steps linger under the new one.
    work.alpha = 64;
    int64_t step = ms / 27;
    ModalLoop loop;
    for (int32_t k = 4; k <= 31; ++k) {
        uint32_t start = host->NowMs();
        // The source rectangle shrinks around the centre as k grows. On a 640-wide screen k 4
        // takes 480 columns from x 80, and k 31 takes 61 columns from x 290. It is cut from
        // DisplaySurface each time, so the scaling errors do not add up.
        int32_t left = W / 2 - (3 * W / 2) / k, top = H / 2 - (3 * H / 2) / k;
        Stretch(work.surface, DisplaySurface(), left, top, 3 * W / k, 3 * H / k);
        // Brightening grows from 32 at k 4 to 248 at k 31; the sum is an int and is capped at 255
        // before it goes back into a byte.
        for (uint8_t& b : work.surface.pixels) b = uint8_t(std::min(255, b + 8 * k));
        DrawCell(work, CompositionSurface(), nullptr, 0, 0);
        PresentSurface(CompositionSurface());
        SleepRest(loop, start, step);
    }
    // effects.work is shared, so the alpha must not stay at 64. The display, the composition and
    // the background all turn white, so that a later composition starts from white as well.
    work.alpha = -1;
    FillWhite(DisplaySurface());
    FillWhite(CompositionSurface());
    FillWhite(screen.background.surface);
    PresentDisplay();
}

// monocro "#rrggbb" | off
void CmdMonocro() {
    SkipBlanks();
    std::string value;
    // The operand has three forms: a bare colour handled here, a quoted or "$" string, and a bare
    // word such as off. Nothing is redrawn by the command itself; it only marks the whole screen
    // dirty.
    if (Byte() == '#') {
        int32_t colour = ReadColor();
        engine.scriptPos += 7;
        SkipBlanks();
        filters.monoOn = true;
        // The shift binds tighter than the mask: #336699 gives 51, 102 and 153.
        filters.monoRed = colour >> 16 & 255;
        filters.monoGreen = colour >> 8 & 255;
        filters.monoBlue = colour & 255;
        AddDirtyWholeScreen();
        return;
    }
    std::string word;
    if (Byte() == '"' || Byte() == '$') {
        ReadStringExpr(&value);
    } else {
        ReadToken(&word);
        value = word;
    }
    if (value.size() == 7 && value[0] == '#') {
        int32_t colour = int32_t(std::strtol(value.c_str() + 1, nullptr, 16));
        filters.monoOn = true;
        filters.monoRed = colour >> 16 & 255;
        filters.monoGreen = colour >> 8 & 255;
        filters.monoBlue = colour & 255;
    } else if (value == "off") {
        // Only the switch is cleared; the colour parts keep their last values.
        filters.monoOn = false;
    } else {
        ReportError("構文エラー", Utf8ToCp932("monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。"));
    }
    AddDirtyWholeScreen();
}

// nega n
void CmdNega() {
    filters.negaMode = ReadExpression();
    AddDirtyWholeScreen();
}

// quake amount, ms
void CmdQuake() {
    int32_t amount = ReadExpression();
    int32_t ms = NextExpression();
    EnsureScreenSurfaces();
    ModalLoop loop;
    // One frame per full 100 ms: 450 gives four frames, and less than 100 gives none.
    for (int32_t i = 0; i < ms / 100; ++i) {
        uint32_t start = host->NowMs();
        // The remainder less 3 picks one of seven steps: a random value of 13 with amount 5 shifts
        // by (6 - 3) * 5 = 15 pixels.
        int32_t dx = (NextRandom() % 7 - 3) * amount;
        int32_t dy = (NextRandom() % 7 - 3) * amount;
        ShowShifted(dx, dy);
        while (host->NowMs() - start < 100) loop.Rest(1);
    }
    PresentDisplay();
}

// quakex amount, ms
void CmdQuakex() {
    int32_t amount = ReadExpression();
    int32_t ms = NextExpression();
    EnsureScreenSurfaces();
    Swing(amount, ms, true);
}

// quakey amount, ms
void CmdQuakey() {
    int32_t amount = ReadExpression();
    int32_t ms = NextExpression();
    EnsureScreenSurfaces();
    Swing(amount, ms, false);
}

// flushout ms  (yugami ms: the same)
void CmdFlushout() { ZoomToWhite(ReadExpression()); }

// sp_rgb_gradation sprite, r1, g1, b1, r2, g2, b2, keyR, keyG, keyB, maskValue
void CmdSpRgbGradation() {
    int32_t n = ReadExpression();
    int32_t v[10];
    // All ten values are read before the picture is checked, so the script position is past the
    // operands even when the command returns early.
    for (int32_t& x : v) x = NextExpression();
    ImageObject* image = n == -1 ? textWindowPicture() : &SpriteAt(n).image;
    // PaintGradient steps three bytes a pixel, so other depths are left alone. A textWindowPicture
    // role that is not filled gives null and ends here too.
    if (!image || !HasPicture(*image) || image->surface.bitsPerPixel != 24) return;
    PaintGradient(*image, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
    if (n == -1) {
        ClipRect r = textWindowRect();
        AddDirty(r.left, r.top, r.right, r.bottom);
    } else {
        const Sprite& s = SpriteAt(n);
        AddSpriteDirty(s);
    }
}

}  // namespace

// Recolours the pixels of the key colour in the first cell with a vertical blend from the first
// colour to the second. The blend spans the rows from the first to the last that contain the key,
// and rows between them without a key pixel still count towards it.
void PaintGradient(ImageObject& image, int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2,
                   int32_t keyR, int32_t keyG, int32_t keyB, int32_t maskValue) {
    Surface& s = image.surface;
    int32_t cw = std::min(CellWidth(image), s.width);
    // Pixels are stored blue, green, red. A key part outside 0 to 255 matches nothing.
    auto isKey = [&](const uint8_t* p) { return p[0] == keyB && p[1] == keyG && p[2] == keyR; };
    auto rowHasKey = [&](int32_t y) {
        const uint8_t* row = RowAt(s, y);
        for (int32_t x = 0; x < cw; ++x)
            if (isKey(row + x * 3)) return true;
        return false;
    };
    int32_t first = 0, last = s.height - 1;
    while (first < s.height && !rowHasKey(first)) ++first;
    while (last >= first && !rowHasKey(last)) --last;
    // When no row has the key, first ends at the height and last stays one below it, so the count
    // is 0 and nothing is painted.
    int32_t count = last - first + 1;
    if (count < 1) return;
    // One row only: it takes the first colour.
    int32_t span = std::max(count - 1, 1);
    uint8_t mask = uint8_t(std::clamp(maskValue, 0, 255));
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* row = RowAt(s, first + i);
        // The weights run in opposite directions: over five rows from 0 to 200, the second row
        // gets (0 * 3 + 200 * 1) / 4 = 50.
        int32_t a = count - 1 - i;
        auto mix = [&](int32_t c1, int32_t c2) {
            return uint8_t(std::clamp<int64_t>((int64_t(c1) * a + int64_t(c2) * i) / span, 0, 255));
        };
        uint8_t colour[3] = {mix(b1, b2), mix(g1, g2), mix(r1, r2)};
        for (int32_t x = 0; x < cw; ++x) {
            uint8_t* p = row + x * 3;
            if (!isKey(p)) continue;
            std::memcpy(p, colour, 3);
            // The pixel one cell width to the right gets the mask value in its three bytes: with a
            // width of 32, column 5 sets column 37. Where the surface has no such column, nothing
            // is written.
            if (x + cw < s.width) std::memset(row + (x + cw) * 3, mask, 3);
        }
    }
}

// flushout and yugami share one handler, so a change to CmdFlushout affects both.
const CommandEntry kFilterCommandList[] = {
    {"monocro", CmdMonocro},
    {"nega", CmdNega},
    {"quake", CmdQuake},
    {"quakex", CmdQuakex},
    {"quakey", CmdQuakey},
    {"flushout", CmdFlushout},
    {"yugami", CmdFlushout},
    {"sp_rgb_gradation", CmdSpRgbGradation},
};
const CommandTable filterCommands{kFilterCommandList};
