/*
 * Writes a frame through libpng one row at a time, reordering each into a single reused buffer.
 * Failures return false with the file closed.
 */
#include "platform/png_file.h"

#include <png.h>
#include <cstdio>
#include <vector>

bool WritePng24(const std::string& path, const FrameView& f) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return false;
    }
    // Made before setjmp, so that a jump back from an error does not skip its destructor.
    std::vector<uint8_t> row(size_t(f.width) * 3);
    // libpng reports an error in the calls below by jumping back here with a nonzero value.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, f.width, f.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < f.height; ++y) {
        // With a height of 480, y = 0 reads stored row 479, the top of the picture.
        const uint8_t* src = f.bits + size_t(f.stride) * (f.height - 1 - y);
        for (int x = 0; x < f.width; ++x) {
            row[x * 3 + 0] = src[x * 3 + 2];
            row[x * 3 + 1] = src[x * 3 + 1];
            row[x * 3 + 2] = src[x * 3 + 0];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may fail to be written only at the close, so its result counts.
    return std::fclose(file) == 0;
}
