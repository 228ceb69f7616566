// The 256-bit forms of the heaviest frame kernels, beside the 16-pixel forms in
// effect_kinds.cpp that every processor runs. Each takes whole steps of 32 pixels (bytes
// for the crossfade) from the start of the row and returns how many it did; the caller
// does the rest.
#pragma once
#include <cstddef>
#include <cstdint>

struct FrameKernelChoice {
    bool avx2 = false;   // set from the processor at start; tests switch it to run both forms
};
extern FrameKernelChoice frameKernels;

bool ProcessorHasAvx2();

// The crossfade over bytes (see CrossfadeFrame), 32 bytes a step; offset is that of w's
// first byte in its buffer, for the parity.
size_t CrossfadeBytesAvx2(uint8_t* w, const uint8_t* next, const uint8_t* old, size_t count, size_t offset, uint8_t a,
                          int parity);
// The soft-mask frame over one row (see SoftMaskFrame), 32 pixels a step.
int32_t SoftMaskPixelsAvx2(uint8_t* display, const uint8_t* next, const uint8_t* old, const uint8_t* mask,
                           uint8_t* done, int32_t pixels, int32_t p);
// The monochrome tint with the negative before and/or after it, 32 pixels a step.
int32_t TintPixelsAvx2(uint8_t* row, int32_t pixels, uint8_t red, uint8_t green, uint8_t blue, bool before,
                       bool after);
