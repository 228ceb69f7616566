#error "freetype/ftoutln.h belongs to src/platform"
