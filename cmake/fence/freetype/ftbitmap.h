#error "freetype/ftbitmap.h belongs to src/platform"
