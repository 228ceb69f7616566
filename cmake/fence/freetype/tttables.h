#error "freetype/tttables.h belongs to src/platform"
