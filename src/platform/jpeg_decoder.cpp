#include "platform/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    int warnings;
};

[[noreturn]] void OnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Quiet. A cut file is refused rather than shown half grey; other damage that the
// library mends as it goes (stray bytes before a marker) is let through, as viewers do,
// unless the stream keeps warning (a crafted file with endless scans).
void OnMessage(j_common_ptr info, int level) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    if (level >= 0) return;
    if (info->err->msg_code == JWRN_JPEG_EOF || ++err->warnings > 1000) std::longjmp(err->jump, 1);
}

// The parts that may jump back; nothing with a destructor lives in this frame.
bool Decode(jpeg_decompress_struct* info, ErrorManager* err, const uint8_t* data, size_t size,
            const PictureLimits& limits, DecodedPicture* out) {
    if (setjmp(err->jump)) return false;
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return false;
    if (!WithinLimits(limits, info->image_width, info->image_height)) return false;
    info->out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(info);
    if (info->output_components != 3) return false;
    const int32_t w = int32_t(info->output_width), h = int32_t(info->output_height);
    const size_t stride = DecodedStride(w);
    out->pixels.assign(stride * size_t(h), 0);
    out->width = w;
    out->height = h;
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = out->pixels.data() + stride * size_t(h - 1 - int32_t(info->output_scanline));
        if (jpeg_read_scanlines(info, &row, 1) != 1) return false;
    }
    jpeg_finish_decompress(info);
    return true;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, const PictureLimits& limits, DecodedPicture* out) {
    *out = DecodedPicture();
    if (!data || size < 4 || size > 0x7FFFFFFF) return false;
    jpeg_decompress_struct info;
    ErrorManager err;
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
    err.warnings = 0;
    jpeg_create_decompress(&info);
    bool ok = Decode(&info, &err, data, size, limits, out);
    jpeg_destroy_decompress(&info);
    if (!ok) *out = DecodedPicture();
    return ok;
}
