/*
 * Describes the graphics state of a save as a table that binds a group and a position to a live
 * variable. Plain values are bound by address, while the two sprite tables and the bar block go
 * through writer and reader pairs that must agree field for field. No pixels are stored here, so
 * after a read the pictures still have to be loaded again by their names.
 */
#include "graphics/graphics_save.h"

#include "engine/byte_io.h"
#include "graphics/buttons.h"
#include "graphics/composition.h"
#include "graphics/effects.h"
#include "graphics/filters.h"
#include "graphics/sprites.h"

namespace {

// The cells and alphas are read from the picture records' plain fields; nothing here
// touches pixels.
constexpr size_t kStandingStride = sizeof(ImageObject);

// A text sprite drawn from the backlog is made again by the script, not by a load.
constexpr std::string_view kBacklogPicture = "bklg";

void WriteSprites(ByteWriter& out) {
    for (const Sprite& s : spriteState.sprites) {
        // The backlog sprite is written with an empty name, which ReloadSprites later takes as a
        // sprite without a picture. The rest of its record is still written, so that every sprite
        // has the same fields.
        out.String(s.name == kBacklogPicture ? std::string_view() : std::string_view(s.name));
        out.I32(s.x);
        out.I32(s.y);
        out.I32(s.visible);
        out.I32(s.image.cell);
        out.I32(s.image.alpha);
    }
}
void ReadSprites(ByteReader& in) {
    for (Sprite& s : spriteState.sprites) {
        ReadSavedString(in, &s.name);
        in.I32(&s.x);
        in.I32(&s.y);
        in.I32(&s.visible);
        // The cell and alpha land in the image record before its picture is loaded; Reload takes
        // them from there and clamps them.
        in.I32(&s.image.cell);
        in.I32(&s.image.alpha);
    }
}

void WriteRotatedSprites(ByteWriter& out) {
    for (const Sprite2& s : spriteState.sprites2) {
        out.String(s.name);
        // The cell is left out, and ReloadSprites sets it to 0. This order must match the pointer
        // list in ReadRotatedSprites.
        for (int32_t v : {s.cx, s.cy, s.xScale, s.yScale, s.angle, s.visible, s.image.alpha, s.blend}) out.I32(v);
    }
}
void ReadRotatedSprites(ByteReader& in) {
    for (Sprite2& s : spriteState.sprites2) {
        ReadSavedString(in, &s.name);
        for (int32_t* v : {&s.cx, &s.cy, &s.xScale, &s.yScale, &s.angle, &s.visible, &s.image.alpha, &s.blend})
            in.I32(v);
    }
}

// Bars (bar: 7 values each) and numbers (prnum: 6 each) are not built yet; their place
// in the block is kept as zeros until their records fill it.
constexpr size_t kBarsAndNumbersBytes = (100 * 7 + 100 * 6) * sizeof(int32_t);
// 1300 values of 4 bytes make 5200 zero bytes; the reader skips the same count to keep its place.
void WriteBarsAndNumbers(ByteWriter& out) { out.bytes.resize(out.bytes.size() + kBarsAndNumbersBytes, 0); }
void ReadBarsAndNumbers(ByteReader& in) { in.Skip(kBarsAndNumbersBytes); }

using G = SaveGroup;
// The cells and alphas of the three standing pictures lie inside ImageObject records, so those two
// fields step by kStandingStride. The tint colours go blue, green, red, not in the order
// FilterState declares them. allSpritesHidden is bound in two groups to the same variable.
const SaveField kFields[] = {
    SaveInt(G::WindowEffect, 0, "windowEffect.kind", &effects.windowEffect.kind),
    SaveInt(G::WindowEffect, 1, "windowEffect.duration", &effects.windowEffect.duration),
    SaveString(G::WindowEffect, 2, "windowEffect.mask", &effects.windowEffect.mask),

    SaveString(G::LayerNames, 0, "backgroundName", &screen.backgroundName),
    SaveString(G::LayerNames, 1, "standingName", screen.standingName, 3),

    SaveInt(G::LayerPlaces, 0, "standingX", screen.standingX, 3),
    SaveInt(G::LayerPlaces, 1, "standingY", screen.standingY, 3),
    SaveInt(G::LayerPlaces, 2, "standing.cell", &screen.standing[0].cell, 3, kStandingStride),
    SaveInt(G::LayerPlaces, 3, "standing.alpha", &screen.standing[0].alpha, 3, kStandingStride),

    SaveCustom(G::Sprites, 0, "sprites", WriteSprites, ReadSprites),

    SaveBool(G::Filters, 0, "monoOn", &filters.monoOn),
    SaveInt(G::Filters, 1, "monoBlue", &filters.monoBlue),
    SaveInt(G::Filters, 2, "monoGreen", &filters.monoGreen),
    SaveInt(G::Filters, 3, "monoRed", &filters.monoRed),
    SaveInt(G::Filters, 4, "negaMode", &filters.negaMode),

    SaveCustom(G::BarsAndNumbers, 0, "barsAndNumbers", WriteBarsAndNumbers, ReadBarsAndNumbers),

    SaveBool(G::HiddenAndLookback, 0, "allSpritesHidden", &spriteState.allSpritesHidden),

    SaveString(G::ButtonPicture, 0, "buttonPicture", &buttonSettings.pictureSpec),

    SaveInt(G::EffectSpeed, 0, "effectSpeed", &effects.effectSpeed),

    SaveCustom(G::RotatedSprites, 0, "rotatedSprites", WriteRotatedSprites, ReadRotatedSprites),

    SaveBool(G::Tags, 4, "allSpritesHidden", &spriteState.allSpritesHidden),
    SaveBool(G::Tags, 5, "allSprite2Hidden", &spriteState.allSprite2Hidden),
};

}  // namespace

std::span<const SaveField> GraphicsSaveFields() { return kFields; }
