/*
 * Writes BMP fixtures from a pixel function and reads PNG shots into rows of Rgb through libpng's
 * simplified interface. ToString gives a colour as #rrggbb.
 */
#include "support/screen_pictures.h"

#include <png.h>

#include <cstdio>

#include "engine/byte_io.h"

std::string ToString(const Rgb& c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c.r, c.g, c.b);
    return buffer;
}

std::string Bmp24(int w, int h, const std::function<Rgb(int, int)>& pixel) {
    // Rows are padded to a multiple of four bytes: w = 30 needs 90 bytes and gets 92.
    uint32_t stride = uint32_t((24 * w + 31) / 32 * 4);
    ByteWriter header;
    header.Bytes("BM", 2);
    // The pixels start after 54 bytes, the 14 of the file header and the 40 of the info header.
    header.U32(54 + stride * uint32_t(h));
    header.U32(0);
    header.U32(54);
    header.U32(40);
    header.I32(w);
    header.I32(h);
    header.U16(1);
    header.U16(24);
    for (int i = 0; i < 6; ++i) header.U32(0);
    std::string s(header.bytes.begin(), header.bytes.end());
    // A positive height means the bottom row comes first, while pixel() counts y from the top.
    for (int y = h - 1; y >= 0; --y) {
        size_t start = s.size();
        for (int x = 0; x < w; ++x) {
            Rgb c = pixel(x, y);
            s.push_back(char(c.b));
            s.push_back(char(c.g));
            s.push_back(char(c.r));
        }
        while (s.size() - start < stride) s.push_back(0);
    }
    return s;
}

Picture ReadPng(const std::string& path) {
    Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    // Must be set before PNG_IMAGE_SIZE, which depends on it: three bytes a pixel, whatever the
    // file holds.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&image);
        return p;
    }
    // Filled only after a complete read, so a failure leaves 0 × 0.
    p.width = int(image.width);
    p.height = int(image.height);
    p.pixels.resize(size_t(p.width) * size_t(p.height));
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    return p;
}
