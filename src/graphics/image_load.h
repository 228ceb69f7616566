// LoadImage: the one way a picture named by a script gets into an ImageObject, with the
// image tags, the file kinds, the archive-direct route, the picture plug-ins and the
// post-load filters. Every failure is reported through ReportError unless a setting
// silences it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/module.h"
#include "graphics/surface.h"

constexpr size_t kMaxPicturePlugins = 50;

struct ImageLoadSettings {
    TransMode defaultMode = TransMode::LeftUp;   // transmode
    bool jpegFallback = false;                   // jpegmode
    bool optionalLoad = false;                   // a missing picture becomes 2×2 black, silently
    std::vector<std::string> plugins;            // spi: "library|extension", lower case
};
extern ImageLoadSettings imageLoad;

// Loads spec into object; with jpegmode, a failed load is retried once with ".bmp" turned
// into ".jpg", and a failed retry is reported.
void LoadImage(ImageObject& object, std::string_view spec);
// The same with the optional load on: for the engine's own default pictures.
void LoadImageOptional(ImageObject& object, std::string_view spec);
// The settings back to their start-up values (a restart reads the define block again).
void ResetImageLoadSettings();

// Picture plug-ins are native shared objects exporting
//   int32_t GetPicture(const char* buf, int32_t len, uint32_t flag, void** info, void** bits,
//                      void* progress, int32_t data);
// flag 0: buf is a file path (len the offset, 0); flag 1: buf holds len bytes of the file.
// On success (0), *info is an info header with its colour table and *bits the pixel rows,
// both allocated with malloc; the engine copies them and frees both.
using PictureDecoderFunction = int32_t (*)(const char* buf, int32_t len, uint32_t flag, void** info,
                                           void** bits, void* progress, int32_t data);
// Decodes the file at path (a path as the system sees it), or the bytes when given, with
// the plug-in library named; false when the library, its function or the decoding fails.
bool LoadViaPicturePlugin(ImageObject& object, const std::string& path, const std::vector<uint8_t>* bytes,
                          std::string_view pluginName);

extern const CommandTable imageCommands;
