// The BMP reader in its three forms (a file image in memory, a file on disk, and an info
// header with separate pixels as plug-ins return them), then a draw of what it read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/engine_state.h"
#include "graphics/blend.h"
#include "graphics/bmp.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = MakePrivateTempDir() + "fuzz.bmp";
    static Surface target = [] {
        Surface t;
        MakeSurface(&t, 64, 48, 24);
        return t;
    }();
    engine.screenWidth = 64;
    engine.screenHeight = 48;

    ImageObject memory;
    LoadBmpMemory(memory, data, size);

    ImageObject file;
    RemoveFile(path);
    if (AppendToFile(path, data, size)) LoadBmpFile(file, path);

    // The first two bytes say where the info block ends and the pixels start.
    if (size > 2) {
        size_t split = (size_t(data[0]) | size_t(data[1]) << 8) % (size - 2);
        Surface dib;
        DecodeDib(data + 2, split, data + 2 + split, size - 2 - split, &dib);
    }

    if (HasPicture(memory)) {
        memory.transMode = TransMode(size % 5);
        memory.cellCount = 1 + int32_t(size % 3);
        memory.alpha = size % 2 ? -1 : 128;
        DrawCell(memory, target, nullptr, -3, -2);
        DrawRotated(memory, target, 32, 24, 150, 70, int32_t(size % 360), size % 2);
        IsTransparentAt(memory, 1, 1);
    }
    return 0;
}
