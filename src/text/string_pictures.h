// Text drawn into pictures: the ":s" image tag's strings and the text sprites' cells.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/screen_roles.h"
#include "graphics/surface.h"

// The ":s" image tag's picture: one line, as many cells as colours.
void RenderStringPicture(ImageObject& object, const StringPictureSpec& spec);

// The layout of a text sprite.
struct TextSpriteLayout {
    int32_t columns = 0, rows = 0;
    int32_t glyphWidth = 0, glyphHeight = 0;
    int32_t pitchX = 0, pitchY = 0;
    int32_t bold = 0, shadow = 0;
    std::string face;   // CP932
};
// The text's cells into object: colour and mask halves per colour, a text image.
void RenderTextPicture(ImageObject& object, std::string_view text, const TextSpriteLayout& layout,
                       const std::vector<int32_t>& colours);
// One cell's size for the layout, margins included.
void TextCellSize(const TextSpriteLayout& layout, int32_t* width, int32_t* height);
