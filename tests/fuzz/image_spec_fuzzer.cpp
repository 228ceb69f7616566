// The image-specification grammar over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "graphics/image_spec.h"

// Hands the raw input straight to the parser as a view with an explicit length and ignores the
// result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImageSpec spec;
    ParseImageSpec(std::string_view(reinterpret_cast<const char*>(data), size), &spec);
    return 0;
}
