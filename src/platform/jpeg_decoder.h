// JPEG pictures through libjpeg-turbo.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/decoded_picture.h"

// False, with the picture empty, when the bytes are not a JPEG that can be decoded.
bool DecodeJpeg(const uint8_t* data, size_t size, const PictureLimits& limits, DecodedPicture* out);
