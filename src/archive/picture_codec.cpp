#include "archive/picture_codec.h"

#include <algorithm>

#include "archive/big_endian.h"
#include "engine/byte_io.h"
#include "platform/files.h"

namespace {

// Bits most significant first, with zeros past the end and a flag when that happened.
struct PictureBits {
    const uint8_t* p;
    const uint8_t* end;
    uint64_t acc = 0;
    int bits = 0;
    bool overrun = false;

    void Refill(int n) {
        if (end - p >= 8) {
            acc |= LoadBigEndian64(p) >> bits;
            p += (63 - bits) >> 3;
            bits |= 56;
            return;
        }
        while (bits <= 56) {
            if (p < end) acc |= uint64_t(*p++) << (56 - bits);
            else if (bits < n) overrun = true;
            else break;
            bits += 8;
        }
    }
    uint32_t Read(int n) {   // 1 <= n <= 16
        if (bits < n) Refill(n);
        uint32_t v = uint32_t(acc >> (64 - n));
        acc <<= n;
        bits -= n;
        return v;
    }
};

}  // namespace

bool DecodePictureFile(std::string_view path, DecodedPicture* out) {
    std::vector<uint8_t> in;
    return ReadWholeFile(path, &in) && DecodePicture(in.data(), in.size(), out);
}

bool DecodePicture(const uint8_t* in, size_t inSize, DecodedPicture* out) {
    PictureBits br{in, in + inSize};
    int32_t width = int32_t(br.Read(16)), height = int32_t(br.Read(16));
    if (br.overrun || !WithinLimits(kPictureLimits, width, height)) return false;
    // Each channel needs 8 bits and at least 3 bits per group of four: refuse a size the
    // stream cannot hold before allocating for it.
    uint64_t pixels = uint64_t(width) * uint64_t(height);
    uint64_t groups = (pixels - 1 + 3) / 4;
    if (32 + 3 * (8 + 3 * groups) > uint64_t(inSize) * 8) return false;

    *out = DecodedPicture{};
    out->width = width;
    out->height = height;
    const size_t stride = DecodedStride(width);
    out->pixels.assign(stride * size_t(height), 0);
    uint8_t* const bottomRow0 = out->pixels.data() + stride * size_t(height - 1);   // row 0 from the top

    for (int channel = 0; channel < 3; ++channel) {
        uint8_t v = uint8_t(br.Read(8));
        uint8_t* p = bottomRow0 + channel;
        *p = v;
        if (pixels == 1 && br.overrun) return false;
        // The zig-zag: `left` pixels remain in this row after the current one; at the
        // end of a row the next pixel is the one below, and the direction turns.
        int32_t left = width - 1;
        std::ptrdiff_t step = 3;
        uint64_t stored = 1;
        for (uint64_t g = 0; g < groups; ++g) {
            uint32_t n = br.Read(3);
            int w = n == 0 ? 0 : n <= 6 ? int(n) + 2 : int(br.Read(1)) + 1;
            int count = int(std::min<uint64_t>(4, pixels - stored));
            bool lastGroup = stored + uint64_t(count) == pixels;
            for (int k = 0; k < 4; ++k) {
                if (w == 8) {
                    v = uint8_t(br.Read(8));
                } else if (w > 0) {
                    uint32_t code = br.Read(w);
                    v = (code & 1) ? uint8_t(v + (code + 1) / 2) : uint8_t(v - code / 2);
                }
                if (k >= count) continue;   // past the last row: read, not stored
                if (left > 0) {
                    p += step;
                    --left;
                } else {
                    p -= stride;
                    step = -step;
                    left = width - 1;
                }
                *p = v;
                if (lastGroup && k == count - 1 && br.overrun) return false;
            }
            stored += uint64_t(count);
        }
    }
    return true;
}

void EncodeBmp24(const DecodedPicture& picture, std::vector<uint8_t>* out) {
    const uint32_t imageSize = uint32_t(DecodedStride(picture.width)) * uint32_t(picture.height);
    ByteWriter w;
    w.bytes.reserve(54 + size_t(imageSize));
    w.Bytes("BM", 2);
    w.U32(54 + imageSize);
    w.U32(0);
    w.U32(54);   // the pixels' offset
    w.U32(40);   // the info header's size
    w.I32(picture.width);
    w.I32(picture.height);
    w.U16(1);
    w.U16(24);
    w.U32(0);    // stored plain
    w.U32(imageSize);
    for (int i = 0; i < 4; ++i) w.U32(0);
    w.Bytes(picture.pixels.data(), std::min<size_t>(imageSize, picture.pixels.size()));
    w.bytes.resize(54 + size_t(imageSize), 0);
    *out = std::move(w.bytes);
}
