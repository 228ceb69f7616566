#error "ft2build.h belongs to src/platform"
