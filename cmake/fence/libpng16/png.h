#error "libpng16/png.h belongs to src/platform"
