// PNG pictures through libpng.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/decoded_picture.h"

// False, with the picture empty, when the bytes are not a PNG that can be decoded. An
// alpha channel is laid over black: transparency comes from the image tags.
bool DecodePng(const uint8_t* data, size_t size, const PictureLimits& limits, DecodedPicture* out);
