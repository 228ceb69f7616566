// The Japanese line-breaking sets of display statements: full-width characters, two
// CP932 bytes each, that may not begin or end a line.
#pragma once
#include <string>

// "、。，．・？！゛゜ヽヾゝゞ々ー）］｝」』"
inline const char kDefaultNoLineStart[] =
    "\x81\x41\x81\x42\x81\x43\x81\x44\x81\x45\x81\x48\x81\x49\x81\x4A\x81\x4B\x81\x52"
    "\x81\x53\x81\x54\x81\x55\x81\x58\x81\x5B\x81\x6A\x81\x6E\x81\x70\x81\x76\x81\x78";
// "（［｛「『"
inline const char kDefaultNoLineEnd[] = "\x81\x69\x81\x6D\x81\x6F\x81\x75\x81\x77";

// The set is read as two-byte pairs from its start; ch points at two bytes.
inline bool InKinsokuSet(const std::string& set, const unsigned char* ch) {
    for (size_t i = 0; i + 1 < set.size(); i += 2)
        if (static_cast<unsigned char>(set[i]) == ch[0] && static_cast<unsigned char>(set[i + 1]) == ch[1])
            return true;
    return false;
}
