// What the platform's picture decoders give back: the engine's 24-bit surface layout
// (bottom-up rows, blue, green, red, each row padded to 4 bytes).
#pragma once
#include <cstdint>
#include <vector>

struct DecodedPicture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;   // stride × height, stride = (3 × width + 3) & ~3
};

// Sizes beyond these are refused before anything is allocated.
struct PictureLimits {
    int32_t maxSide;
    int64_t maxPixels;
};

// The engine's: pictures larger than this are refused as corrupt.
constexpr PictureLimits kPictureLimits{16384, int64_t(1) << 26};

inline bool WithinLimits(const PictureLimits& limits, int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= limits.maxSide && height <= limits.maxSide &&
           width * height <= limits.maxPixels;
}
inline size_t DecodedStride(int32_t width) { return (size_t(width) * 3 + 3) & ~size_t(3); }
