// The LZSS of archive entries of kind 2, with its 256-byte ring.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Ends when the input runs out or maxOutput bytes are made.
void DecodeLzss(const uint8_t* in, size_t inSize, size_t maxOutput, std::vector<uint8_t>* out);
// The most output a stream of inSize bytes can make (17 bytes per 13 bits).
inline uint64_t MaxLzssOutput(uint64_t inSize) { return inSize * 8 / 13 * 17 + 17; }
