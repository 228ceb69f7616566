// Fuzzed picture-compression streams; a picture that decodes is encoded again and must
// decode to the same pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/encoders.h"
#include "archive/picture_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodedPicture picture;
    if (!DecodePicture(data, size, &picture)) return 0;
    if (picture.pixels.size() != DecodedStride(picture.width) * size_t(picture.height)) __builtin_trap();
    std::vector<uint8_t> stream;
    if (!EncodePicture(picture, &stream)) __builtin_trap();
    DecodedPicture again;
    if (!DecodePicture(stream.data(), stream.size(), &again) || again.pixels != picture.pixels) __builtin_trap();
    return 0;
}
