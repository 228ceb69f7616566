// Fuzzed LZSS streams with fuzzed output limits, and the encoder's streams read back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/encoders.h"
#include "archive/lzss.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    size_t limit = (size_t(data[0]) << 16 | size_t(data[1]) << 8 | data[2]) & 0x3FFFF;
    std::vector<uint8_t> out;
    DecodeLzss(data + 3, size - 3, limit, &out);
    if (out.size() > limit || out.size() > MaxLzssOutput(size - 3)) __builtin_trap();
    // The encoder's stream of the same bytes decodes to exactly them.
    std::vector<uint8_t> packed = EncodeLzss(data + 3, size - 3);
    std::vector<uint8_t> back;
    DecodeLzss(packed.data(), packed.size(), size - 3, &back);
    if (back != std::vector<uint8_t>(data + 3, data + size)) __builtin_trap();
    return 0;
}
