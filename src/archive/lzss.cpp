#include "archive/lzss.h"

#include <algorithm>
#include <cstring>

#include "archive/big_endian.h"

namespace {

// The byte at a ring position that no output has written yet.
inline uint8_t InitialRing(int64_t sourceIndex) {
    int64_t position = 239 + sourceIndex;   // sourceIndex is -256 .. -1
    return position >= 0 ? 0x20 : 0;        // 239 to 255 were never cleared: zero here
}

}  // namespace

void DecodeLzss(const uint8_t* in, size_t inSize, size_t maxOutput, std::vector<uint8_t>* out) {
    constexpr size_t kSlack = 24;   // room for the last 8-byte copies
    uint64_t bound = std::min<uint64_t>(maxOutput, MaxLzssOutput(inSize));
    out->resize(size_t(bound) + kSlack);
    uint8_t* o = out->data();
    size_t n = 0;
    const uint8_t* ip = in;
    const uint8_t* end = in + inSize;
    uint64_t acc = 0;
    int bits = 0;
    for (;;) {
        if (bits < 13) {
            if (end - ip >= 8) {
                acc |= LoadBigEndian64(ip) >> bits;
                ip += (63 - bits) >> 3;
                bits |= 56;
            } else {
                while (bits <= 56 && ip < end) {
                    acc |= uint64_t(*ip++) << (56 - bits);
                    bits += 8;
                }
                if (bits < 9 || (bits < 13 && !(acc >> 63))) break;   // the input ran out
            }
        }
        uint32_t top = uint32_t(acc >> 51);   // flag, then 8 bits, then 4 bits
        if (top & 0x1000) {
            if (n >= bound) break;
            o[n++] = uint8_t(top >> 4);
            acc <<= 9;
            bits -= 9;
            continue;
        }
        uint32_t position = (top >> 4) & 0xFF;
        size_t length = (top & 15) + 2;
        acc <<= 13;
        bits -= 13;
        // The ring holds the last 256 bytes made; write position r = (239 + n) mod 256.
        size_t distance = ((239 + n - position - 1) & 255) + 1;
        size_t copy = std::min<uint64_t>(length, bound - n);
        if (distance > n) {
            for (size_t k = 0; k < copy; ++k) {
                int64_t source = int64_t(n + k) - int64_t(distance);
                o[n + k] = source < 0 ? InitialRing(source) : o[source];
            }
        } else if (distance >= 8) {
            const uint8_t* s = o + n - distance;
            for (size_t k = 0; k < copy; k += 8) std::memcpy(o + n + k, s + k, 8);
        } else {
            const uint8_t* s = o + n - distance;
            for (size_t k = 0; k < copy; ++k) o[n + k] = s[k];
        }
        n += copy;
        if (copy < length) break;
    }
    out->resize(n);
}
