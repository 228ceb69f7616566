#error "freetype/freetype.h belongs to src/platform"
