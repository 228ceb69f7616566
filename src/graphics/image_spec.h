// The image specification: an optional colour-filter prefix "<b… rgb…>", an optional image
// tag ":mode/cells;" and a file name; or a string image ":s…", or a plug-in layer "*…".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ImageSpec {
    bool layer = false;   // starts with "*": nothing is read

    bool hasBrightness = false;
    int32_t brightness = 0;
    bool hasColourFactors = false;
    int32_t red = 0, green = 0, blue = 0;

    bool hasTag = false;
    int32_t mode = -1;   // a TransMode value; -1: the default transparency
    bool keyFromColour = false;
    int32_t keyColour = 0;   // 0xRRGGBB
    bool keyFromIndex = false;
    int32_t keyIndex = 0;
    std::string maskFile;   // ":m"

    bool hasCells = false;
    int32_t cellCount = 1;
    int32_t cellInterval = 0;   // -1: cellIntervals
    std::vector<int32_t> cellIntervals;
    int32_t loopMode = 0;

    bool stringImage = false;   // ":s"
    bool stringSized = false;
    int32_t fontWidth = 0, fontHeight = 0, pitch = 0, textType = -1;
    std::vector<int32_t> colours;   // 0xRRGGBB
    int32_t textVariable = -1;      // "$n": the text is that string variable
    std::string text;               // CP932

    std::string fileName;
};

enum class SpecError : uint8_t {
    None,
    Tag,           // malformed prefix or cell part, or no ";"
    NoColour,      // ":s" without a colour
    BadColour,     // "#" not followed by six hexadecimal digits
};

// Never reads past the end of spec; a NUL ends it as the end does.
SpecError ParseImageSpec(std::string_view spec, ImageSpec* out);
