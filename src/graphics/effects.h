// Transition effects: every visible change of the screen goes from the old picture in
// DisplaySurface to the new one in CompositionSurface through a numbered kind.
#pragma once
#include <cstdint>
#include <string>

#include "engine/module.h"
#include "graphics/surface.h"

struct EffectEntry {
    int32_t kind = -1;   // -1: undefined
    int32_t duration = 0;
    std::string mask;
};

struct EffectSettings {
    EffectSettings();
    EffectEntry table[256];
    int32_t effectSpeed = 0;   // 0 normal, 1 half durations, 2 instant
    bool effectCut = false;
    int32_t effectBlank = 0;
    EffectEntry windowEffect;  // kind 1 unless windoweffect says otherwise
    ImageObject work;          // the screen-sized scratch surface
};
extern EffectSettings effects;

// The table as at start: entry 0 does nothing, entry 1 is instant, the rest undefined.
void ResetEffectTable();
// The game-start reset's step: effectSpeed 0.
void ResetEffectSpeed();
// The effect table entry n; an undefined or impossible entry is reported.
const EffectEntry& EffectTableEntry(int32_t n);

// Brings the window from DisplaySurface to CompositionSurface inside rect (null: the
// whole screen) and leaves the new picture in DisplaySurface.
void RunEffect(int32_t kind, int32_t duration, const std::string& mask, const ClipRect* rect);
// The windoweffect over rect.
void RunWindowEffect(const ClipRect* rect);

// One crossfade frame: the bytes of rect whose offset in the buffer has the given parity
// become T(a, next) + T(255 − a, old) in work.
void CrossfadeFrame(Surface& work, const Surface& next, const Surface& old, const ClipRect& rect, int32_t a,
                    int parity);

// One mask-wipe frame: pixels of rect whose work blue byte is at most t take the new
// picture in display, and their work byte becomes 255.
void MaskWipeFrame(Surface& work, Surface& display, const Surface& next, const ClipRect& rect, int32_t t);
// One soft-mask frame at progress p: d = p − mask blue; d ≥ 255 takes the new pixel and
// marks it done (one byte per pixel, screen-wide rows), 0 < d < 255 blends
// T(d, new) + T(255 − d, old). Where d ≤ 0 display must still hold the old picture, and
// p must not fall from one frame to the next: both kinds of pixel may be written again
// with the bytes they hold.
void SoftMaskFrame(Surface& display, const Surface& next, const Surface& old, const Surface& mask, uint8_t* done,
                   const ClipRect& rect, int32_t p);

extern const CommandTable effectCommands;
