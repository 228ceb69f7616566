// Transition effects, screen filters and shakes on a 320 × 240 game. Mid-effect shots are
// taken on the virtual clock, where every frame lasts exactly its step time, and compared
// with pixels worked out here from each kind's stepping rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "graphics/effects.h"
#include "graphics/filters.h"
#include "graphics/frame_kernels.h"
#include "support/screen_game.h"

namespace {

const Rgb kOld{200, 40, 90};

// The new picture: every pixel different enough to tell columns and rows apart.
Rgb NewPixel(int x, int y) { return Rgb{uint8_t(x % 256), uint8_t(y), uint8_t(255 - x % 200)}; }

// What the shot shows at (x, y) given the picture underneath.
using Expect = std::function<Rgb(int x, int y)>;

Rgb OldOrNew(bool isNew, int x, int y) { return isNew ? NewPixel(x, y) : kOld; }

// The byte of a crossfade frame at level a: T(a, new) + T(255 - a, old).
uint8_t Fade(int a, uint8_t n, uint8_t o) { return uint8_t(Mul(a, n) + Mul(255 - a, o)); }

Rgb CrossfadeAt(int x, int y, int evenLevel, int oddLevel) {
    // Rows of a 320-pixel screen are 960 bytes, so a byte's parity is that of 3x + channel.
    Rgb n = NewPixel(x, y);
    auto level = [&](int channel) { return ((3 * x + channel) & 1) ? oddLevel : evenLevel; };
    return Rgb{Fade(level(2), n.r, kOld.r), Fade(level(1), n.g, kOld.g), Fade(level(0), n.b, kOld.b)};
}

// The mosaic of the new picture with blocks of b laid from the bottom-left corner.
Rgb MosaicAt(int x, int y, int b) {
    int bottom = 239 - b * ((239 - y) / b);
    return NewPixel(b * (x / b), bottom);
}

struct MidCase {
    const char* name;
    std::string effect;   // the effect operand of bg
    int afterMs;          // the shot, this long after the effect began
    Expect want;
};

TEST(Effects, MidEffectShotsFollowTheSteppingRules) {
    MidCase cases[] = {
        // Kind 2: 16 steps of 100 ms; the shot comes with step 5, columns k = 0..5 are new.
        {"kind 2", "2,1600", 450, [](int x, int y) { return OldOrNew(x % 16 <= 5, x, y); }},
        {"kind 3", "3,1600", 450, [](int x, int y) { return OldOrNew(x % 16 >= 10, x, y); }},
        {"kind 4", "4,1600", 450, [](int x, int y) { return OldOrNew(y % 16 <= 5, x, y); }},
        {"kind 5", "5,1600", 450, [](int x, int y) { return OldOrNew(y % 16 >= 10, x, y); }},
        // Kind 6: steps of (320 * 1000 / 640) / 48 = 10 ms; the shot comes with step s = 72:
        // columns s - 23j of the steps 0, 24, 48, 72 are new.
        {"kind 6", "6,1000", 25, [](int x, int y) {
             bool isNew = false;
             for (int s = 0; s <= 72; s += 24)
                 for (int j = 0; j < 24; ++j) isNew = isNew || x == s - 23 * j;
             return OldOrNew(isNew, x, y);
         }},
        // Kind 10: 4 ms frames at one level step each; the shot comes with frame 101, whose
        // level 101 went into the even bytes; the odd ones hold frame 100's.
        {"kind 10", "10,1024", 404, [](int x, int y) { return CrossfadeAt(x, y, 101, 100); }},
        // Kind 11: 8 ms steps; after 14 steps the first 112 columns hold the new picture's
        // last 112, the old picture pushed to the right.
        {"kind 11", "11,1280", 100, [](int x, int y) { return x < 112 ? NewPixel(208 + x, y) : kOld; }},
        {"kind 14", "14,1280", 100, [](int x, int y) {
             // Steps of (240 * 1280 / 480) / 80 = 8 ms: after 14, the bottom 84 rows are new rows 0..83.
             return y >= 156 ? NewPixel(x, y - 156) : kOld;
         }},
        // Kind 15: 10 ms frames, threshold 52 at the shot; the mask's blue is 4 (x mod 64).
        {"kind 15", "15,2560,\"mask.bmp\"", 505, [](int x, int y) { return OldOrNew(4 * (x % 64) <= 52, x, y); }},
        // Kind 17: 200 ms steps of blocks 80, 40, 20; the shot comes with the 20 blocks.
        {"kind 17", "17,1000", 250, [](int x, int y) { return MosaicAt(x, y, 20); }},
        // Kind 18: 4 ms frames; progress 102 at the shot; mask blue m blends by 102 - m.
        {"kind 18", "18,2048,\"mask.bmp\"", 404, [](int x, int y) {
             int d = 102 - 4 * (x % 64);
             if (d <= 0) return kOld;
             Rgb n = NewPixel(x, y);
             return Rgb{Fade(d, n.r, kOld.r), Fade(d, n.g, kOld.g), Fade(d, n.b, kOld.b)};
         }},
    };
    for (const MidCase& c : cases) {
        GameDir game;
        game.WriteBytes("new.bmp", Bmp24(320, 240, NewPixel));
        game.WriteBytes("mask.bmp", Bmp24(64, 1, [](int x, int) { return Rgb{0, 0, uint8_t(4 * x)}; }));
        // The click that ends the first delay is the time origin of the shot. Its button-up
        // comes one wait pass (2 ms) after the button-down, so the shot times are chosen to
        // fall in the same frame whether the effect starts 0 or 2 ms after the click.
        std::string body = "bg \"#c8285a\",1\ndelay 100000\nbg \"new.bmp\"," + c.effect + "\ndelay 100000\n";
        std::string autoplay = "click\nafter " + std::to_string(c.afterMs) + " shot mid\nshot end\nclick\n";
        ShotRun run = RunScreenGame(game, body, autoplay, {"mid", "end"});
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        const Picture& mid = run["mid"];
        ASSERT_EQ(mid.width, 320) << c.name;
        int wrong = 0;
        for (int y = 0; y < 240; y += 3)
            for (int x = 0; x < 320; x += 1)
                if (!(mid.At(x, y) == c.want(x, y)) && wrong++ < 3)
                    ADD_FAILURE() << c.name << " at " << x << "," << y << ": " << ToString(mid.At(x, y)) << " not "
                                  << ToString(c.want(x, y));
        const Picture& end = run["end"];
        ASSERT_EQ(end.width, 320) << c.name;
        EXPECT_EQ(ToString(end.At(100, 100)), ToString(NewPixel(100, 100))) << c.name << ": the end";
        EXPECT_EQ(ToString(end.At(319, 239)), ToString(NewPixel(319, 239))) << c.name << ": the end";
    }
}

TEST(Effects, MosaicOutLeavesTheOldPictureAndHoldWaitsForTheNextRefresh) {
    GameDir game;
    game.WriteBytes("new.bmp", Bmp24(320, 240, NewPixel));
    game.WriteBytes("old.bmp", Bmp24(320, 240, [](int x, int y) { return Rgb{uint8_t(y), uint8_t(x % 256), 7}; }));
    std::string body = "bg \"old.bmp\",1\nbg \"new.bmp\",16,500\ndelay 100000\nprint 17,500\ndelay 100000\n"
                       "bg \"old.bmp\",90,200\ndelay 100000\nprint 1\ndelay 100000\n";
    ShotRun run = RunScreenGame(game, body, "shot out\nclick\nshot in\nclick\nshot held\nclick\nshot shown\n",
                                {"out", "in", "held", "shown"});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    // Kind 16 ends on the old picture in 80-pixel blocks (the largest on a small screen).
    int bottom = 239 - 80 * ((239 - 100) / 80);
    EXPECT_EQ(ToString(run["out"].At(100, 100)), ToString(Rgb{uint8_t(bottom), 80, 7}));
    EXPECT_EQ(ToString(run["in"].At(100, 100)), ToString(NewPixel(100, 100)));
    EXPECT_EQ(ToString(run["held"].At(100, 100)), ToString(NewPixel(100, 100)));
    EXPECT_EQ(ToString(run["shown"].At(100, 100)), ToString(Rgb{100, 100, 7}));
}

// The time an effect takes: its settings, skip mode and effectcut.
TEST(Effects, SpeedSettingsAndSkipping) {
    struct Case {
        const char* name;
        std::string define, before, effect, autoplay;
        int low, high;
    } cases[] = {
        {"crossfade", "", "", "10,2048", "", 2040, 2060},
        {"half speed", "", "seteffectspeed 1\n", "10,2048", "", 1020, 1035},
        {"instant", "", "seteffectspeed 2\n", "10,2048", "", 0, 2},
        {"stepped kind", "", "", "2,1600", "", 1600, 1605},
        // Five mosaic steps of 2 × (99 / 10) ms on a screen narrower than 640.
        {"mosaic out", "", "", "16,99", "", 90, 92},
        {"mosaic in", "", "", "17,99", "", 90, 92},
        // Skip mode (menu 40006 in the delay) divides the duration by 8.
        {"skipping", "", "delay 100000\n", "10,2048", "menu 40006\n", 255, 262},
        {"effectcut while skipping", "effectcut\n", "delay 100000\n", "10,2048", "menu 40006\n", 0, 2},
        {"effect blank", "effectblank 300\n", "", "2,1600", "", 1900, 1905},
        {"table entry", "effect 5,10,512\n", "", "5", "", 510, 520},
    };
    for (const Case& c : cases) {
        GameDir game;
        std::string body = c.before + "resettimer\nbg white," + c.effect +
                           "\ngettimer %0\nitoa $0,%0\nmesbox $0,\"t\"\ngeteffectspeed %1\n";
        ShotRun run = RunScreenGame(game, body, c.autoplay, {}, c.define);
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        std::vector<Box> boxes = ParseBoxes(run.result.err);
        ASSERT_FALSE(boxes.empty()) << c.name;
        int ms = std::stoi(boxes[0].text);
        EXPECT_GE(ms, c.low) << c.name;
        EXPECT_LE(ms, c.high) << c.name;
    }
}

TEST(Effects, ScriptErrors) {
    struct Case {
        const char* name;
        std::string define, body;
        const char* title;
        const char* text;
    } cases[] = {
        {"effect number 1", "effect 1,10,100\n", "", "パラメータエラー", "effect命令の第一パラメータは2～255です。"},
        {"effect number 256", "effect 256,10,100\n", "", "パラメータエラー", "effect命令の第一パラメータは2～255です。"},
        {"undefined entry", "", "print 7\n", "エラー", "未定義のエフェクトを使いました"},
        {"mask missing", "", "bg white,15,100\n", "エラー", "エフェクトの三番目の画像指定がありません。"},
        {"kind 19", "", "bg white,19,100\n", "エラー", "不正なエフェクト番号です。EFFECT命令をチェックしてください。"},
        {"plug-in missing", "", "bg white,99,100,\"nolibrary/x\"\n", "エラー", "エフェクトに指定したDLLが不正です"},
        {"geteffectspeed operand", "", "geteffectspeed 1\n", "構文エラー", "geteffectspeedの第一引数は数字変数です。"},
        {"monocro operand", "", "monocro on\n", "構文エラー",
         "monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。"},
    };
    for (const Case& c : cases) ExpectScreenGameError(c.define, c.body, c.title, c.text, c.name);
}

Rgb Tint(Rgb p, Rgb mono) {
    int a = (p.r + p.g + p.b) / 3;
    return Rgb{uint8_t(Mul(a, mono.r)), uint8_t(Mul(a, mono.g)), uint8_t(Mul(a, mono.b))};
}
Rgb Negative(Rgb p) { return Rgb{uint8_t(255 - p.r), uint8_t(255 - p.g), uint8_t(255 - p.b)}; }

TEST(Filters, MonochromeAndNegative) {
    const Rgb pixel{30, 120, 250};
    struct Case {
        const char* name;
        std::string commands;
        Rgb want;
    } cases[] = {
        {"grey", "monocro #ffffff\n", Tint(pixel, kWhite)},
        {"red", "monocro #ff0000\n", Tint(pixel, kRed)},
        {"string colour", "monocro \"#80ff40\"\n", Tint(pixel, Rgb{0x80, 0xff, 0x40})},
        {"off", "monocro #ff0000\nmonocro off\n", pixel},
        {"negative", "nega 1\n", Negative(pixel)},
        {"negative before the tint", "nega 1\nmonocro #ffff00\n", Tint(Negative(pixel), kYellow)},
        {"negative after the tint", "nega 2\nmonocro #ffff00\n", Negative(Tint(pixel, kYellow))},
        {"negative off", "nega 2\nnega 0\n", pixel},
    };
    for (const Case& c : cases) {
        GameDir game;
        ShotRun run = RunScreenGame(game, "bg \"#1e78fa\",1\n" + c.commands + "print 1\ndelay 100000\n", "shot a\n", {"a"});
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        ASSERT_EQ(run["a"].width, 320) << c.name;
        EXPECT_EQ(ToString(run["a"].At(50, 50)), ToString(c.want)) << c.name;
    }
}

TEST(Filters, ShakesTakeTheirTimeAndPutTheScreenBack) {
    struct Case {
        const char* name;
        std::string command;
        int low, high;
        Rgb after;
    } cases[] = {
        {"quake", "quake 2,1000\n", 1000, 1010, kGreen},
        // One swing of sixteen 50 ms frames.
        {"quakex", "quakex 1,800\n", 800, 805, kGreen},
        {"quakey", "quakey 2,960\n", 960, 965, kGreen},
        {"quakex of nothing", "quakex 0,800\n", 0, 1, kGreen},
        // 28 steps of 1000 / 27 ms, then white.
        {"flushout", "flushout 1000\n", 1036, 1040, kWhite},
        {"yugami", "yugami 270\n", 280, 282, kWhite},
    };
    for (const Case& c : cases) {
        GameDir game;
        std::string body = "bg \"#00ff00\",1\nresettimer\n" + c.command +
                           "gettimer %0\nitoa $0,%0\nmesbox $0,\"t\"\ndelay 100000\n";
        ShotRun run = RunScreenGame(game, body, "shot a\n", {"a"});
        ASSERT_EQ(run.result.status, 0) << c.name << "\n" << run.result.err;
        std::vector<Box> boxes = ParseBoxes(run.result.err);
        ASSERT_FALSE(boxes.empty()) << c.name;
        int ms = std::stoi(boxes[0].text);
        EXPECT_GE(ms, c.low) << c.name;
        EXPECT_LE(ms, c.high) << c.name;
        ASSERT_EQ(run["a"].width, 320) << c.name;
        EXPECT_EQ(ToString(run["a"].At(0, 0)), ToString(c.after)) << c.name;
        EXPECT_EQ(ToString(run["a"].At(319, 239)), ToString(c.after)) << c.name;
    }
}

TEST(Filters, FlushoutThenBgReplacesTheWhite) {
    GameDir game;
    ShotRun run = RunScreenGame(game, "bg \"#00ff00\",1\nflushout 100\nbg \"#0000ff\",1\ndelay 100000\n", "shot a\n", {"a"});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(ToString(run["a"].At(160, 120)), ToString(kBlue));
}

TEST(Filters, GradientPaintsTheKeyRows) {
    // The key colour fills rows 10 to 19 of column 2..5; a gradient from (0, 90, 255) to
    // (90, 0, 30) runs over those ten rows.
    const Rgb key{1, 2, 3};
    GameDir game;
    game.WriteBytes("k.bmp", Bmp24(8, 30, [&](int x, int y) { return (y >= 10 && y <= 19 && x >= 2 && x < 6) ? key : kBlack; }));
    ShotRun run = RunScreenGame(game,
                                "bg white,1\nlsp 3,\":c;k.bmp\",0,0\nsp_rgb_gradation 3,0,90,255,90,0,30,1,2,3,0\n"
                                "print 1\ndelay 100000\n",
                                "shot a\n", {"a"});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    for (int i = 0; i < 10; ++i) {
        Rgb want{uint8_t((0 * (9 - i) + 90 * i) / 9), uint8_t((90 * (9 - i) + 0 * i) / 9), uint8_t((255 * (9 - i) + 30 * i) / 9)};
        EXPECT_EQ(ToString(run["a"].At(3, 10 + i)), ToString(want)) << "row " << 10 + i;
    }
    EXPECT_EQ(ToString(run["a"].At(0, 10)), ToString(kBlack));
}

}  // namespace

// The vector frame kernels against plain forms written from the formulas with the
// multiply table, on seeded noise, whole screen and odd sub-rectangles.
namespace {

Surface NoiseSurface(int w, int h, uint32_t seed) {
    Surface s;
    MakeSurface(&s, w, h, 24);
    std::mt19937 random(seed);
    for (uint8_t& b : s.pixels) b = uint8_t(random());
    return s;
}

const ClipRect kRects[] = {{0, 0, 99, 60}, {3, 5, 70, 40}, {17, 0, 17, 60}, {1, 59, 98, 60}};

// The forms of the kernels this processor runs: the 16-pixel one always, and the 256-bit
// one where there is AVX2. Each test runs them all and puts the choice back.
struct KernelForm {
    const char* name;
    bool avx2;
};

std::vector<KernelForm> KernelForms() {
    std::vector<KernelForm> forms{{"16-pixel", false}};
    if (ProcessorHasAvx2()) forms.push_back({"avx2", true});
    return forms;
}

struct KernelFormGuard {
    ~KernelFormGuard() { frameKernels.avx2 = ProcessorHasAvx2(); }
};

// 101 pixels make rows of 303 bytes padded to 304. The rectangles' widths fall on, below
// and above the 16- and 32-pixel steps, and start at odd columns.
const ClipRect kRaggedRects[] = {
    {0, 0, 100, 60}, {3, 5, 70, 40}, {17, 0, 17, 60}, {1, 59, 98, 60}, {0, 10, 95, 12},
    {5, 20, 52, 22}, {2, 30, 33, 31}, {0, 40, 30, 41}, {69, 50, 100, 52},
};

// The bytes of the pictures' pixels, without the rows' padding.
std::vector<uint8_t> PixelBytes(const Surface& s) {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < s.height; ++y) bytes.insert(bytes.end(), RowAt(s, y), RowAt(s, y) + s.width * 3);
    return bytes;
}

TEST(EffectKernels, CrossfadeMatchesTheFormulaAtEveryLevel) {
    KernelFormGuard guard;
    struct SizeCase {
        int width;
        std::vector<ClipRect> rects;
    } sizes[] = {{100, std::vector<ClipRect>(std::begin(kRects), std::end(kRects))},
                 {101, std::vector<ClipRect>(std::begin(kRaggedRects), std::end(kRaggedRects))}};
    for (const KernelForm& form : KernelForms())
        for (const SizeCase& size : sizes) {
            frameKernels.avx2 = form.avx2;
            Surface next = NoiseSurface(size.width, 61, 1), old = NoiseSurface(size.width, 61, 2);
            const Surface work = NoiseSurface(size.width, 61, 3);
            for (const ClipRect& r : size.rects)
                for (int a = 0; a < 256; ++a)
                    for (int parity : {0, 1}) {
                        Surface fast = work, plain = work;
                        CrossfadeFrame(fast, next, old, r, a, parity);
                        for (int y = r.top; y <= r.bottom; ++y) {
                            size_t row = size_t(RowAt(plain, y) - plain.pixels.data());
                            for (int x = r.left * 3; x < (r.right + 1) * 3; ++x) {
                                size_t i = row + size_t(x);
                                if ((i & 1) == size_t(parity))
                                    plain.pixels[i] = uint8_t(T(a, next.pixels[i]) + T(255 - a, old.pixels[i]));
                            }
                        }
                        ASSERT_EQ(PixelBytes(fast), PixelBytes(plain)) << form.name << ", width " << size.width << ", a "
                                                                       << a << " parity " << parity << " rect "
                                                                       << r.left << "," << r.top;
                    }
        }
}

TEST(EffectKernels, MaskWipeMatchesTheFormula) {
    Surface next = NoiseSurface(100, 61, 4);
    for (const ClipRect& r : kRects) {
        Surface work = NoiseSurface(100, 61, 5), display = NoiseSurface(100, 61, 6);
        Surface plainWork = work, plainDisplay = display;
        for (int t = 1; t < 255; t += 7) {
            MaskWipeFrame(work, display, next, r, t);
            for (int y = r.top; y <= r.bottom; ++y)
                for (int x = r.left; x <= r.right; ++x) {
                    uint8_t* w = RowAt(plainWork, y) + x * 3;
                    if (w[0] > t) continue;
                    w[0] = 255;
                    std::memcpy(RowAt(plainDisplay, y) + x * 3, RowAt(next, y) + x * 3, 3);
                }
            ASSERT_EQ(work.pixels, plainWork.pixels) << "t " << t;
            ASSERT_EQ(display.pixels, plainDisplay.pixels) << "t " << t;
        }
    }
}

// The soft-mask formula for one frame, pixel by pixel.
void PlainSoftMaskFrame(Surface& display, const Surface& next, const Surface& old, const Surface& mask,
                        std::vector<uint8_t>& done, const ClipRect& r, int p) {
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) {
            uint8_t& mark = done[size_t(y) * size_t(display.width) + size_t(x)];
            if (mark) continue;
            int d = p - RowAt(mask, y)[x * 3];
            uint8_t* q = RowAt(display, y) + x * 3;
            const uint8_t* n = RowAt(next, y) + x * 3;
            const uint8_t* o = RowAt(old, y) + x * 3;
            if (d >= 255) {
                std::memcpy(q, n, 3);
                mark = 1;
            } else if (d > 0) {
                for (int c = 0; c < 3; ++c) q[c] = uint8_t(T(d, n[c]) + T(255 - d, o[c]));
            }
        }
}

TEST(EffectKernels, SoftMaskMatchesTheFormulaAtEveryStep) {
    KernelFormGuard guard;
    const int w = 101, h = 61;
    Surface next = NoiseSurface(w, h, 7), old = NoiseSurface(w, h, 8);
    // Blue bytes of noise, and a ramp through every byte value whose runs finish together.
    Surface noiseMask = NoiseSurface(w, h, 9), rampMask = NoiseSurface(w, h, 10);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) RowAt(rampMask, y)[x * 3] = uint8_t((y * w + x) / 3);
    struct MaskCase {
        const char* name;
        const Surface* mask;
    } masks[] = {{"noise", &noiseMask}, {"ramp", &rampMask}};
    for (const KernelForm& form : KernelForms())
        for (const MaskCase& m : masks)
            for (const ClipRect& r : kRaggedRects) {
                frameKernels.avx2 = form.avx2;
                Surface display = old, plain = old;
                std::vector<uint8_t> done(size_t(w) * h, 0), plainDone = done;
                for (int p = 0; p <= 512; ++p) {
                    SoftMaskFrame(display, next, old, *m.mask, done.data(), r, p);
                    PlainSoftMaskFrame(plain, next, old, *m.mask, plainDone, r, p);
                    ASSERT_EQ(display.pixels, plain.pixels)
                        << form.name << ", " << m.name << " mask, p " << p << ", rect " << r.left << "," << r.top;
                    ASSERT_EQ(done, plainDone)
                        << form.name << ", " << m.name << " mask, p " << p << ", rect " << r.left << "," << r.top;
                }
            }
}

TEST(EffectKernels, FiltersMatchTheFormula) {
    KernelFormGuard guard;
    // The first 766 pixels sum to every value 0..765; noise follows.
    const int length = 900;
    Surface source = NoiseSurface(length, 1, 11);
    for (int i = 0; i < 766; ++i)
        for (int c = 0; c < 3; ++c) source.pixels[size_t(i) * 3 + size_t(c)] = uint8_t(std::clamp(i - 255 * c, 0, 255));
    struct Colour {
        int red, green, blue;
    } colours[] = {{255, 130, 7}, {0, 255, 128}};
    struct Span {
        int first, pixels;
    } spans[] = {{0, 1}, {0, 15}, {0, 16}, {0, 17}, {0, 31}, {0, 32}, {0, 33}, {0, 48},
                 {0, 63}, {0, 64}, {0, 65}, {5, 100}, {0, 766}, {1, 899}, {300, 131}};
    for (const KernelForm& form : KernelForms())
        for (int nega : {0, 1, 2})
            for (bool mono : {false, true})
                for (const Colour& colour : colours)
                    for (const Span& span : spans) {
                        frameKernels.avx2 = form.avx2;
                        FilterState f;
                        f.monoOn = mono;
                        f.monoRed = colour.red;
                        f.monoGreen = colour.green;
                        f.monoBlue = colour.blue;
                        f.negaMode = nega;
                        std::vector<uint8_t> fast = source.pixels, plain = fast;
                        FilterRow(fast.data() + span.first * 3, span.pixels, f);
                        for (int x = span.first; x < span.first + span.pixels; ++x) {
                            uint8_t* p = plain.data() + x * 3;
                            if (nega == 1) for (int c = 0; c < 3; ++c) p[c] = uint8_t(255 - p[c]);
                            if (mono) {
                                int a = (p[0] + p[1] + p[2]) / 3;
                                p[0] = T(a, f.monoBlue);
                                p[1] = T(a, f.monoGreen);
                                p[2] = T(a, f.monoRed);
                            }
                            if (nega == 2) for (int c = 0; c < 3; ++c) p[c] = uint8_t(255 - p[c]);
                        }
                        ASSERT_EQ(fast, plain) << form.name << ", nega " << nega << " mono " << mono << " colour "
                                               << colour.red << " pixels " << span.first << "+" << span.pixels;
                    }
}

}  // namespace

namespace {

// Showing the text window runs the window effect: a 512 ms crossfade, or nothing.
TEST(Effects, WindowEffectShowsTheTextWindow) {
    struct Case {
        const char* define;
        int low, high;
    } cases[] = {{"windoweffect 10,512\n", 512, 540}, {"", 0, 20}};
    for (const Case& c : cases) {
        GameDir game;
        ShotRun run = RunScreenGame(game, "textspeed 0\nresettimer\nあ\\\ngettimer %0\nitoa $0,%0\nmesbox $0,\"t\"\n", "", {},
                                    c.define);
        ASSERT_EQ(run.result.status, 0) << c.define << run.result.err;
        std::vector<Box> boxes = ParseBoxes(run.result.err);
        ASSERT_FALSE(boxes.empty()) << c.define;
        int ms = std::stoi(boxes[0].text);
        EXPECT_GE(ms, c.low) << c.define;
        EXPECT_LE(ms, c.high) << c.define;
    }
}

}  // namespace
