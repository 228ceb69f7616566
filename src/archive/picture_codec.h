// The picture compression of archive entries of kind 1 and of loose files: a 24-bit
// picture as three channels of deltas in zig-zag order; and the BMP file it stands for.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "graphics/surface.h"

// Into a 24-bit bottom-up surface; false when the stream is corrupt.
bool DecodePicture(const uint8_t* in, size_t inSize, Surface* out);
// A loose file holding one stream (no archive header).
bool DecodePictureFile(std::string_view cp932Path, Surface* out);
// A 24-bit surface as a BMP file.
void EncodeBmp24(const Surface& picture, std::vector<uint8_t>* out);
