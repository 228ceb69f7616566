// Decoded statements: what a reader found at a script position, kept so that a loop
// does not decode the same text again. Each entry keeps the bytes it was decoded from
// (up to and including the first byte after it) and is used only while the script
// holds exactly those bytes there, so a rewrite of the text (zenkakko), a reload or a
// new script can never meet a stale entry. Entries are only ever made for forms whose
// meaning follows from those bytes alone; everything else is decoded as usual.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "DecodedSpan masks assume little-endian words");

struct DecodedSpan {
    int32_t pos = -1;
    uint8_t length = 0;
    uint64_t words[4] = {};   // the bytes, zero-padded
    uint64_t masks[4] = {};   // the bytes of each word that count

    // True when the script holds the remembered bytes at `at`. `size` is the number of
    // readable bytes of the script (its length and the NUL).
    bool Matches(const char* script, int32_t size, int32_t at) const {
        if (pos != at) return false;
        const char* p = script + at;
        if (at + int32_t(sizeof words) > size) return SlowMatches(p);
        // Most statements fit in the first two words.
        uint64_t w[4];
        std::memcpy(w, p, 2 * sizeof(uint64_t));
        uint64_t differ = ((w[0] ^ words[0]) & masks[0]) | ((w[1] ^ words[1]) & masks[1]);
        if (length <= 16) return differ == 0;
        std::memcpy(w + 2, p + 16, 2 * sizeof(uint64_t));
        return (differ | ((w[2] ^ words[2]) & masks[2]) | ((w[3] ^ words[3]) & masks[3])) == 0;
    }
    // Remembers script[at .. through] (through included); false when it is too long.
    bool Remember(const char* script, int32_t at, int32_t through) {
        int32_t n = through - at + 1;
        if (n <= 0 || n > int32_t(sizeof words)) return false;
        pos = at;
        length = uint8_t(n);
        std::memset(words, 0, sizeof words);
        std::memcpy(words, script + at, size_t(n));
        for (int i = 0; i < 4; ++i) {
            int bytes = n - 8 * i;
            masks[i] = bytes >= 8 ? ~uint64_t(0) : bytes <= 0 ? 0 : (uint64_t(1) << (8 * bytes)) - 1;   // little-endian
        }
        return true;
    }

private:
    bool SlowMatches(const char* p) const {
        const char* b = reinterpret_cast<const char*>(words);
        for (int i = 0; i < length; ++i)
            if (p[i] != b[i]) return false;
        return true;
    }
};

// The slot of a position in a direct-mapped table of (mask + 1) entries.
inline uint32_t DecodeSlot(int32_t pos, uint32_t mask) { return (uint32_t(pos) * 2654435761u >> 8) & mask; }

// The two commonest expressions: a literal `[-]digits` or a variable `%digits` with a
// number below 4096, followed by blanks and nothing that continues the expression.
struct SimpleOperand {
    bool variable = false;
    int32_t value = 0;   // the literal, or the variable number
    int32_t end = 0;     // after the operand and its blanks
};
bool DecodeSimpleOperand(const char* script, int32_t pos, SimpleOperand* out);
