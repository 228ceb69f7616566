// The picture compression of archive entries of kind 1 and of loose files: a 24-bit
// picture as three channels of deltas in zig-zag order; and the BMP file it stands for.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/decoded_picture.h"

// False when the stream is corrupt or the picture beyond kPictureLimits.
bool DecodePicture(const uint8_t* in, size_t inSize, DecodedPicture* out);
// A loose file holding one stream (no archive header).
bool DecodePictureFile(std::string_view cp932Path, DecodedPicture* out);
// The picture as a 24-bit BMP file.
void EncodeBmp24(const DecodedPicture& picture, std::vector<uint8_t>* out);
