#error "freetype/ftglyph.h belongs to src/platform"
