/*
 * Decodes a PNG in memory to bottom-up BGR rows through libpng's simplified API. The header is
 * read first, so that the size is checked against the limits before the pixel buffer is allocated.
 */
#include "platform/png_decoder.h"

#include <png.h>

bool DecodePng(const uint8_t* data, size_t size, const PictureLimits& limits, DecodedPicture* out) {
    *out = DecodedPicture();
    if (!data || size < 8) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return false;
    if (!WithinLimits(limits, image.width, image.height)) {
        // Reading has begun, so libpng's state must be freed on this early way out.
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_BGR;
    const int32_t w = int32_t(image.width), h = int32_t(image.height);
    const size_t stride = DecodedStride(w);
    out->pixels.assign(stride * size_t(h), 0);
    png_color black{0, 0, 0};
    // A negative stride asks for bottom-up rows.
    if (!png_image_finish_read(&image, &black, out->pixels.data(), -png_int_32(stride), nullptr)) {
        png_image_free(&image);
        *out = DecodedPicture();
        return false;
    }
    out->width = w;
    out->height = h;
    return true;
}
