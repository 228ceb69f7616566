// make_demo_pictures DIR: draws every picture of the demo game, so that none of them is
// downloaded or copied from anywhere: three backgrounds, two standing pictures with an
// alpha mask, two animated sprites, the two wait cursors and a transition mask.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "graphics/bmp.h"
#include "graphics/surface.h"

namespace {

// Draws ten pictures from shapes and formulas and saves them as BMP files. Each drawing function
// fills a Canvas back to front, since later shapes paint over earlier ones, with FillShape and
// Coverage giving smooth edges where wanted. Colours are worked out as doubles from 0 to 255 and
// rounded to bytes in Canvas::Set. Random feeds from one shared seed, so the order of drawing can
// affect a picture that does not set the seed itself. main chains the saves and stops at the first
// that fails.
struct Rgb {
    double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Clamps first, then adds a half so that the cut to an integer rounds: 127.6 gives 128, and 255
// gives 255.5, which is cut to 255.
uint8_t Byte(double v) { return uint8_t(std::clamp(v, 0.0, 255.0) + 0.5); }

// A 24-bit picture in the engine's layout, drawn with top-down coordinates.
struct Canvas {
    Surface s;
    Canvas(int w, int h) { MakeSurface(&s, w, h, 24); }
    int W() const { return s.width; }
    int H() const { return s.height; }
    // Pixels are stored blue, green, red. There is no bounds check here, so x and y must lie
    // inside the canvas; Blend makes sure of that before it reads.
    Rgb Get(int x, int y) const {
        const uint8_t* p = RowAt(s, y) + x * 3;
        return {double(p[2]), double(p[1]), double(p[0])};
    }
    void Set(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= W() || y >= H()) return;
        uint8_t* p = RowAt(s, y) + x * 3;
        p[0] = Byte(c.b);
        p[1] = Byte(c.g);
        p[2] = Byte(c.r);
    }
    void Blend(int x, int y, Rgb c, double a) {
        if (x < 0 || y < 0 || x >= W() || y >= H() || a <= 0) return;
        Set(x, y, Mix(Get(x, y), c, a));
    }
};

// A deterministic generator, so that every build draws the same pictures.
uint32_t seed = 12345;
// Gives 65536 even steps from 0 to 1, both ends included, so int(Random() * 14) can reach 14 on
// rare occasions. The unsigned product wraps, which the sequence relies on.
double Random() {
    seed = seed * 1103515245u + 12345u;
    return double((seed >> 8) & 0xFFFF) / 65535.0;
}

// Coverage of a shape at a pixel, sampled 4 × 4, for smooth edges.
template <typename Inside>
double Coverage(int x, int y, Inside inside) {
    // Sample points lie at 0.125, 0.375, 0.625 and 0.875 of the pixel both ways. A vertical edge
    // through the middle takes 8 of the 16 and gives 0.5.
    int n = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            if (inside(x + (i + 0.5) / 4.0, y + (j + 0.5) / 4.0)) ++n;
    return n / 16.0;
}

// Tests inside just within the box, whose right and lower bounds are excluded, so the box must
// enclose the shape or it will cut it off. Coverage scales alpha, which makes the edge pixels mix
// with what lies below.
template <typename Inside>
void FillShape(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour, double alpha, Inside inside) {
    for (int y = std::max(0, y0); y < std::min(c.H(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(c.W(), x1); ++x) c.Blend(x, y, colour, alpha * Coverage(x, y, inside));
}

void Ellipse(Canvas& c, double cx, double cy, double rx, double ry, Rgb colour, double alpha = 1.0) {
    FillShape(c, int(cx - rx) - 1, int(cy - ry) - 1, int(cx + rx) + 2, int(cy + ry) + 2, colour, alpha,
              [&](double x, double y) {
                  double dx = (x - cx) / rx, dy = (y - cy) / ry;
                  return dx * dx + dy * dy <= 1.0;
              });
}

void Rect(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour, double alpha = 1.0) {
    for (int y = std::max(0, y0); y < std::min(c.H(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(c.W(), x1); ++x) c.Blend(x, y, colour, alpha);
}

void VerticalGradient(Canvas& c, int y0, int y1, Rgb top, Rgb bottom) {
    for (int y = y0; y < y1; ++y) {
        // Dividing by one less than the row count makes the last row exactly bottom: for rows 0 to
        // 299 it is 299 / 299. The max keeps a single row from dividing by 0.
        Rgb row = Mix(top, bottom, double(y - y0) / std::max(1, y1 - y0 - 1));
        for (int x = 0; x < c.W(); ++x) c.Set(x, y, row);
    }
}

// A range of hills: everything below the curve.
void Hills(Canvas& c, double base, double a1, double f1, double a2, double f2, double phase, Rgb colour) {
    for (int x = 0; x < c.W(); ++x) {
        double top = base - a1 * std::sin(x * f1 + phase) - a2 * std::sin(x * f2 + 2 * phase);
        // The topmost pixel is mixed by the part of it below the curve: a top of 330.25 gives row
        // 330 a weight of 0.75.
        for (int y = std::max(0, int(top)); y < c.H(); ++y) c.Blend(x, y, colour, y == int(top) ? 1 - (top - int(top)) : 1);
    }
}

void Cloud(Canvas& c, double x, double y, double size, Rgb colour, double alpha) {
    Ellipse(c, x, y, size, size * 0.45, colour, alpha);
    Ellipse(c, x - size * 0.6, y + size * 0.12, size * 0.6, size * 0.3, colour, alpha);
    Ellipse(c, x + size * 0.7, y + size * 0.1, size * 0.7, size * 0.32, colour, alpha);
}

bool Save(const Canvas& c, const std::string& path) {
    if (SaveBmp(c.s, path)) return true;
    std::fprintf(stderr, "make_demo_pictures: cannot write %s\n", path.c_str());
    return false;
}

// Morning over the hills.
Canvas Dawn() {
    Canvas c(640, 480);
    VerticalGradient(c, 0, 300, {48, 72, 140}, {250, 176, 120});
    VerticalGradient(c, 300, 480, {250, 176, 120}, {240, 200, 160});
    Ellipse(c, 470, 290, 46, 46, {255, 236, 190});
    Ellipse(c, 470, 290, 70, 70, {255, 230, 170}, 0.25);
    Cloud(c, 150, 110, 60, {255, 225, 215}, 0.8);
    Cloud(c, 390, 70, 45, {255, 215, 205}, 0.7);
    Cloud(c, 560, 160, 35, {255, 220, 200}, 0.6);
    // The ranges go from far to near: each fills down to the bottom edge, so a nearer one drawn
    // first would be covered.
    Hills(c, 330, 22, 0.011, 10, 0.031, 0.3, {118, 104, 150});
    Hills(c, 380, 30, 0.008, 12, 0.023, 1.7, {74, 92, 110});
    Hills(c, 430, 16, 0.014, 6, 0.05, 2.9, {46, 70, 66});
    return c;
}

// A quiet room with a window.
Canvas Room() {
    Canvas c(640, 480);
    VerticalGradient(c, 0, 360, {214, 196, 170}, {190, 168, 140});
    // Floor boards.
    for (int y = 360; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // Each row of boards is shifted by 57 against the one above. At y = 365 the shift is
            // 12 * 57 = 684, so x = 0 falls on board 7 and board 8 starts at x = 36.
            int board = (x + (y / 30) * 57) / 90;
            double shade = 0.85 + 0.1 * ((board * 37) % 5) / 4.0 - (y % 30 == 0 ? 0.25 : 0);
            c.Set(x, y, {150 * shade, 104 * shade, 70 * shade});
        }
    Rect(c, 0, 352, 640, 362, {120, 90, 64});
    // The window and the sky behind it.
    Rect(c, 360, 60, 600, 280, {110, 84, 60});
    for (int y = 72; y < 268; ++y)
        for (int x = 372; x < 588; ++x) c.Set(x, y, Mix({130, 180, 235}, {220, 236, 250}, (y - 72) / 196.0));
    Cloud(c, 450, 140, 30, {255, 255, 255}, 0.9);
    Rect(c, 476, 72, 484, 268, {110, 84, 60});
    Rect(c, 372, 166, 588, 174, {110, 84, 60});
    // A shelf of books.
    Rect(c, 50, 120, 280, 350, {96, 70, 48});
    for (int shelf = 0; shelf < 3; ++shelf) {
        int top = 132 + shelf * 72;
        Rect(c, 58, top + 60, 272, top + 68, {70, 50, 34});
        for (int x = 62; x < 266;) {
            // Heights of 40 to 58 fit the 64 rows between two shelf boards. The width is at least
            // 10, so x grows each time and the loop ends.
            int w = 10 + int(Random() * 14), h = 40 + int(Random() * 18);
            Rgb book = Mix({160, 60, 50}, {60, 100, 150}, Random());
            Rect(c, x, top + 60 - h, std::min(x + w, 266), top + 60, book);
            x += w + 2;
        }
    }
    return c;
}

// Night, a moon, stars and a house with one lit window.
Canvas Night() {
    Canvas c(640, 480);
    VerticalGradient(c, 0, 480, {10, 14, 40}, {40, 50, 96});
    // Sets its own start for the stars, so they do not depend on how many numbers Room has drawn
    // before.
    seed = 777;
    for (int i = 0; i < 180; ++i) {
        int x = int(Random() * 640), y = int(Random() * 330);
        double b = 0.4 + 0.6 * Random();
        c.Blend(x, y, {255, 255, 235}, b);
        if (b > 0.9) {
            c.Blend(x + 1, y, {255, 255, 235}, 0.4);
            c.Blend(x, y + 1, {255, 255, 235}, 0.4);
        }
    }
    Ellipse(c, 120, 100, 60, 60, {250, 240, 200}, 0.15);
    Ellipse(c, 120, 100, 38, 38, {250, 246, 220});
    Ellipse(c, 108, 92, 7, 6, {220, 214, 190});
    Ellipse(c, 132, 112, 9, 7, {225, 218, 192});
    Hills(c, 390, 26, 0.009, 9, 0.027, 0.8, {20, 30, 44});
    Rect(c, 430, 300, 540, 380, {30, 30, 40});
    FillShape(c, 420, 250, 552, 302, {36, 30, 42}, 1.0,
              [](double x, double y) { return y >= 250 + std::fabs(x - 485) * 0.75 && y < 302; });
    Rect(c, 462, 322, 490, 350, {255, 210, 120});
    Rect(c, 475, 322, 477, 350, {30, 30, 40});
    return c;
}

// A standing picture for the ":a" tag: the colour on the left half and, on the right
// half, its transparency as a grey picture (white: transparent, black: opaque).
struct Figure {
    Rgb hair, skin, dress, accent;
    bool longHair;
};

Canvas Standing(const Figure& f) {
    const int w = 220, h = 400;
    Canvas colour(w, h), mask(w, h);
    Rect(mask, 0, 0, w, h, {255, 255, 255});
    // Draws the same shape in its colour and, in black, on the mask, so that both halves agree
    // pixel by pixel. Smooth edges come out grey on the mask and thus partly transparent.
    auto both = [&](auto draw, Rgb col) {
        draw(colour, col);
        draw(mask, Rgb{0, 0, 0});
    };
    auto ellipse = [&](double cx, double cy, double rx, double ry, Rgb col) {
        both([&](Canvas& c, Rgb k) { Ellipse(c, cx, cy, rx, ry, k); }, col);
    };
    // Hair behind the head, then body, neck, head and the face.
    if (f.longHair) both([&](Canvas& c, Rgb k) { Rect(c, 62, 80, 158, 230, k); Ellipse(c, 110, 230, 48, 22, k); }, f.hair);
    both(
        [&](Canvas& c, Rgb k) {
            FillShape(c, 20, 170, 200, 400, k, 1.0, [](double x, double y) {
                double half = 34 + (y - 170) * 0.34;
                return std::fabs(x - 110) <= half && y >= 170;
            });
        },
        f.dress);
    ellipse(110, 178, 38, 16, f.dress);
    both([&](Canvas& c, Rgb k) { Rect(c, 98, 140, 122, 175, k); }, f.skin);
    both([&](Canvas& c, Rgb k) { Ellipse(c, 110, 186, 20, 10, k); }, f.accent);
    ellipse(110, 100, 50, 58, f.skin);
    // Fringe.
    both(
        [&](Canvas& c, Rgb k) {
            FillShape(c, 56, 36, 166, 96, k, 1.0, [](double x, double y) {
                double dx = (x - 110) / 56, dy = (y - 98) / 62;
                return dx * dx + dy * dy <= 1.0 && y < 78 + 6 * std::sin(x * 0.35);
            });
        },
        f.hair);
    // The face is drawn on the colour half alone: it lies within the head, where the mask is
    // already black.
    Ellipse(colour, 90, 104, 6, 8, {50, 40, 60});
    Ellipse(colour, 130, 104, 6, 8, {50, 40, 60});
    Ellipse(colour, 92, 101, 2, 2, {255, 255, 255});
    Ellipse(colour, 132, 101, 2, 2, {255, 255, 255});
    Ellipse(colour, 82, 120, 8, 4, {250, 170, 170}, 0.5);
    Ellipse(colour, 138, 120, 8, 4, {250, 170, 170}, 0.5);
    Rect(colour, 104, 132, 116, 134, {170, 90, 90});
    Canvas out(w * 2, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            out.Set(x, y, colour.Get(x, y));
            out.Set(w + x, y, mask.Get(x, y));
        }
    return out;
}

// Cells side by side, each its colour half and then its mask half, as ":a/n" reads them.
Canvas Firefly(int cells) {
    const int size = 32;
    Canvas out(size * cells * 2, size);
    for (int k = 0; k < cells; ++k) {
        // Half a sine wave: with 4 cells the glow is 6, 11.2, 11.2, 6. cells must be at least 2,
        // because of the division by cells - 1. The halo radius glow + 4 stays within the half
        // cell of 16.
        double glow = 6 + 6 * std::sin(M_PI * k / (cells - 1));
        Canvas colour(size, size), mask(size, size);
        Rect(mask, 0, 0, size, size, {255, 255, 255});
        Ellipse(colour, 16, 16, glow + 4, glow + 4, {255, 250, 150});
        Ellipse(colour, 16, 16, 4, 4, {255, 255, 230});
        Ellipse(mask, 16, 16, glow + 4, glow + 4, {150, 150, 150});
        Ellipse(mask, 16, 16, glow / 2 + 3, glow / 2 + 3, {0, 0, 0});
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                out.Set(2 * k * size + x, y, colour.Get(x, y));
                out.Set((2 * k + 1) * size + x, y, mask.Get(x, y));
            }
    }
    return out;
}

// A falling leaf, turning, drawn on a key colour (":c" key from the top-left pixel).
Canvas Leaf(int cells) {
    const int size = 40;
    Canvas out(size * cells, size);
    Rect(out, 0, 0, out.W(), out.H(), {255, 0, 255});
    for (int k = 0; k < cells; ++k) {
        double angle = 2 * M_PI * k / cells;
        // Narrows the leaf to 0.35 of its width and back. With 8 cells the cosine shrinks to 0 at
        // cells 2 and 6, and cells 4 to 7 repeat 0 to 3.
        double squash = 0.35 + 0.65 * std::fabs(std::cos(angle));
        int ox = k * size;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                double dx = (x + 0.5 - 20) / (16 * squash), dy = (y + 0.5 - 20) / 9.0;
                double rx = dx * std::cos(0.6) - dy * std::sin(0.6), ry = dx * std::sin(0.6) + dy * std::cos(0.6);
                // Pixels are set whole, without Coverage, since an edge mixed with the key colour
                // would no longer match the key and would show as a fringe.
                if (rx * rx + ry * ry * 2.2 <= 1.0)
                    out.Set(ox + x, y, Mix({230, 120, 40}, {200, 60, 30}, (ry + 1) / 2));
            }
    }
    return out;
}

// The wait cursors, three cells on the top-left key colour: a triangle that grows and
// shrinks (click waits), a page mark that brightens (page waits).
Canvas Cursor(bool page) {
    const int size = 20, cells = 3;
    Canvas out(size * cells, size);
    Rect(out, 0, 0, out.W(), out.H(), {0, 255, 0});
    for (int k = 0; k < cells; ++k) {
        int ox = k * size;
        if (page) {
            Rgb c = Mix({200, 200, 255}, {255, 255, 255}, k / 2.0);
            Rect(out, ox + 4, 3, ox + 16, 17, c);
            Rect(out, ox + 6, 6, ox + 14, 7, {90, 90, 150});
            Rect(out, ox + 6, 9, ox + 14, 10, {90, 90, 150});
            Rect(out, ox + 6, 12, ox + 12, 13, {90, 90, 150});
        } else {
            // Each cell is larger: half is 5, 6.5 and 8, depth 8, 10.4 and 12.8, and the top moves
            // up from row 8 to 6. The triangle is widest at the top and shrinks to a point at top
            // + depth.
            double half = 5 + 1.5 * k;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    double top = 6 + (2 - k), depth = 2 * half * 0.8;
                    if (y >= top && y < top + depth && std::fabs(x + 0.5 - 10) <= half * (1 - (y - top) / depth))
                        out.Set(ox + x, y, {255, 240, 160});
                }
        }
    }
    return out;
}

// The order of a mask transition: dark pixels change first, so the new picture opens
// from the middle of the screen outwards.
Canvas CircleMask() {
    Canvas c(640, 480);
    // Distance from the centre to a corner, 400, so that the grey runs from 0 in the middle to 255
    // in the corners; the middle of the top edge gets 153.
    const double far = std::hypot(320.0, 240.0);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            double d = std::hypot(x + 0.5 - 320, y + 0.5 - 240) / far;
            double v = 255 * d;
            c.Set(x, y, {v, v, v});
        }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_pictures DIR\n");
        return 2;
    }
    std::string dir = std::string(argv[1]) + "/";
    Figure aoi{{40, 44, 80}, {252, 226, 206}, {70, 110, 180}, {240, 240, 250}, true};
    Figure ren{{120, 70, 40}, {246, 218, 196}, {90, 120, 80}, {200, 60, 60}, false};
    // && stops at the first picture that fails, which Save has reported; later ones are not drawn.
    // Room is drawn with the seed still at its start value, as Dawn takes no random numbers.
    bool ok = Save(Dawn(), dir + "bg_dawn.bmp") && Save(Room(), dir + "bg_room.bmp") &&
              Save(Night(), dir + "bg_night.bmp") && Save(Standing(aoi), dir + "ch_aoi.bmp") &&
              Save(Standing(ren), dir + "ch_ren.bmp") && Save(Firefly(4), dir + "sp_firefly.bmp") &&
              Save(Leaf(8), dir + "sp_leaf.bmp") && Save(Cursor(false), dir + "cursor0.bmp") &&
              Save(Cursor(true), dir + "cursor1.bmp") && Save(CircleMask(), dir + "mask_circle.bmp");
    return ok ? 0 : 1;
}
