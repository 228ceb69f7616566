// BMP pictures read and written. Every depth is read; all but 8 bits with a palette are
// turned into 24 bits as they are read, so that drawing meets only those two.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "graphics/surface.h"

// A whole BMP file image; false when it is not a BMP that can be read (the surface is then
// empty). Never reads outside the data.
bool DecodeBmp(const uint8_t* data, size_t size, Surface* out);
// An info header with its colour table, and the pixel bytes apart (picture plug-ins).
bool DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize,
               Surface* out);

// False only when the file does not exist (the object is then untouched); a file that
// cannot be read leaves the object without a picture.
bool LoadBmpFile(ImageObject& object, std::string_view path);
void LoadBmpMemory(ImageObject& object, const uint8_t* data, size_t size);

std::vector<uint8_t> EncodeBmp(const Surface& surface);
bool SaveBmp(const Surface& surface, std::string_view path);
