// The two sprite tables: 1000 plain sprites drawn at a top-left position and 256 rotated
// sprites drawn centred, scaled and turned; their cell animation and visibility switches.
#pragma once
#include <cstdint>
#include <string>

#include "engine/module.h"
#include "graphics/composition.h"
#include "graphics/surface.h"

constexpr int kSpriteCount = 1000;
constexpr int kSprite2Count = 256;

struct Sprite {
    std::string name;   // empty: no sprite
    int32_t visible = 0;
    int32_t x = 0, y = 0;
    ImageObject image;
};

struct Sprite2 {
    int32_t cx = 0, cy = 0;
    int32_t xScale = 100, yScale = 100;
    int32_t angle = 0;
    std::string name;
    int32_t visible = 0;
    int32_t blend = 0;   // 0 normal, 1 additive
    ImageObject image;   // alpha holds the sprite's alpha, 255 unless given
};

struct SpriteState {
    Sprite sprites[kSpriteCount];
    Sprite2 sprites2[kSprite2Count];
    bool allSpritesHidden = false;
    bool allSprite2Hidden = false;
    int32_t hiddenLo = 9999, hiddenHi = -9999;   // empty when lo > hi
};
extern SpriteState spriteState;

// The sprite of a number; a number outside the table is reported.
Sprite& SpriteAt(int32_t n);
Sprite2& Sprite2At(int32_t n);

bool IsLayerSprite(const Sprite& s);   // a plug-in layer: "*" and its number
// Named, visible, not in the hidden range and not hidden by allsphide.
bool SpriteDrawn(int32_t n);
void AddSpriteDirty(const Sprite& s);
void AddSprite2Dirty(const Sprite2& s);

// The game-start reset's steps for the sprites.
void ResetHiddenSpriteRange();
void ResetSpriteFlags();     // allsphide and allsp2hide off
void ClearSpriteTables();    // names emptied, positions 0, 0, blend normal

// The animation tick: advances every due cell on the host's clock and shows the
// rectangles that changed at once.
void AnimateSprites();
// One animation step of a picture at `now`; true when its cell changed.
bool AdvanceCell(ImageObject& image, uint32_t now);

// The extended-button language of spstr and the extended sprite buttons.
void RunExtendedButtonString(const std::string& text);

extern const CommandTable spriteCommands;
