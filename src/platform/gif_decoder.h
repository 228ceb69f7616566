// GIF pictures through giflib: the first frame on its logical screen.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/decoded_picture.h"

// False, with the picture empty, when the bytes are not a GIF that can be decoded. The
// transparent index is ignored: transparency comes from the image tags.
bool DecodeGif(const uint8_t* data, size_t size, const PictureLimits& limits, DecodedPicture* out);
