// Pictures for the screen tests: BMP fixtures written byte by byte, and the PNG shots
// of a headless run read back.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
std::string ToString(const Rgb& c);

// A 24-bit BMP file of w × h pixels; pixel(x, y) with y from the top.
std::string Bmp24(int w, int h, const std::function<Rgb(int x, int y)>& pixel);
inline std::string SolidBmp(int w, int h, Rgb c) {
    return Bmp24(w, h, [c](int, int) { return c; });
}

struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;   // rows from the top
    Rgb At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
// A PNG shot; an empty picture when the file cannot be read.
Picture ReadPng(const std::string& path);

// A rectangle of the screen, edges included.
struct Area {
    int left, top, right, bottom;
};
// The pixels outside every area for which `counts` holds.
inline int CountOutside(const Picture& p, const std::vector<Area>& areas, bool (*counts)(Rgb)) {
    int n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            bool inside = false;
            for (const Area& a : areas) inside |= x >= a.left && x <= a.right && y >= a.top && y <= a.bottom;
            n += !inside && counts(p.At(x, y)) ? 1 : 0;
        }
    return n;
}
