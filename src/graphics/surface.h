// Surfaces and picture slots: the pixel layout every picture lives in, and the drawing
// attributes that go with a picture. Plug-ins receive pixel memory in exactly this layout.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/decoded_picture.h"

// Bottom-up rows; 24-bit pixels are blue, green, red; rows padded to 4 bytes.
struct Surface {
    int32_t width = 0;    // 0: no picture
    int32_t height = 0;   // always positive
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t colourCount = 0;
    uint32_t importantColours = 0;
    uint32_t paletteCount = 0;
    std::vector<uint8_t> palette;   // paletteCount entries of blue, green, red, reserved
    std::vector<uint8_t> pixels;    // stride × height
};

// Pictures larger than this are refused as corrupt, before anything is allocated.
constexpr int32_t kMaxPictureSide = kPictureLimits.maxSide;
constexpr int64_t kMaxPicturePixels = kPictureLimits.maxPixels;

inline int32_t StrideFor(int bitsPerPixel, int32_t width) {
    return int32_t(((int64_t(bitsPerPixel) * width + 31) / 32) * 4);
}
inline int32_t Stride(const Surface& s) { return StrideFor(s.bitsPerPixel, s.width); }
// Row y counted from the top.
inline uint8_t* RowAt(Surface& s, int32_t y) {
    return s.pixels.data() + size_t(Stride(s)) * size_t(s.height - 1 - y);
}
inline const uint8_t* RowAt(const Surface& s, int32_t y) {
    return s.pixels.data() + size_t(Stride(s)) * size_t(s.height - 1 - y);
}
inline bool HasPicture(const Surface& s) { return s.width > 0 && s.height > 0; }
inline bool PictureSizeAllowed(int64_t width, int64_t height) { return WithinLimits(kPictureLimits, width, height); }

// 2 for 1 bit, 16 for 4 bits, 256 for 8 bits, none above.
uint32_t DefaultPaletteCount(int bitsPerPixel);
// A zeroed surface with the default palette size for the depth; sizes below 1 give none.
void MakeSurface(Surface* s, int32_t width, int32_t height, int bitsPerPixel);

enum class TransMode : int32_t { LeftUp = 0, Alpha = 1, KeyColour = 2, Copy = 3, RightUp = 4 };

struct ImageObject {
    std::string name;   // the image specification loaded; empty = nothing loaded
    uint32_t animStartTime = 0;
    int32_t cellStep = 1;
    int32_t keyRed = 0, keyGreen = 0, keyBlue = 0;
    int32_t keyIndex = 0;
    Surface surface;
    int32_t isTextImage = 0;
    TransMode transMode = TransMode::Copy;
    int32_t alpha = -1;   // -1: no global alpha
    int32_t cell = 0;
    int32_t cellCount = 1;
    int32_t cellInterval = 0;   // -1: cellIntervals; kNoAnimation: never advances
    std::vector<int32_t> cellIntervals;
    int32_t loopMode = 0;       // 0 wrap, 1 stop on last, 2 bounce, 3 none
};

constexpr int32_t kNoAnimation = 16777215;
constexpr size_t kMaxImageSpec = 511;

// The multiply table: T(a, b) = floor(a × b / 255). Every blend is defined by it.
struct MultiplyTable {
    uint8_t v[256 * 256];   // index a << 8 | b
};
extern const MultiplyTable multiplyTable;
inline uint8_t T(int a, int b) { return multiplyTable.v[(a << 8) | b]; }

// Inclusive rectangle.
struct ClipRect {
    int32_t left, top, right, bottom;
};

void CreateSurface(ImageObject& object, int32_t width, int32_t height, int bitsPerPixel);
// Drops the pixels and the name; transparency, alpha and cells stay.
void FreeImage(ImageObject& object);
// Back to the empty slot.
void ResetImage(ImageObject& object);
bool HasPicture(const ImageObject& object);
// Width of the drawn part of one cell (the colour half for Alpha pictures).
int32_t CellWidth(const ImageObject& object);
// Plain rectangle copy, clipped to both surfaces; 8-bit sources go through their palette.
void CopyRect(Surface& target, int32_t x, int32_t y, int32_t w, int32_t h, const Surface& source,
              int32_t sx, int32_t sy);
// Half-open rectangle of one colour (0xRRGGBB); empties the name so the next load is not skipped.
void FillRect(ImageObject& object, int32_t left, int32_t top, int32_t right, int32_t bottom,
              int32_t colour);
