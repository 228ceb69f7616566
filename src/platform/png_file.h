// PNG files through libpng.
#pragma once
#include <string>
#include "platform/host.h"

// Writes a bottom-up BGR picture as a top-down 24-bit RGB PNG.
bool WritePng24(const std::string& path, const FrameView& frame);
