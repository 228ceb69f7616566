#error "png.h belongs to src/platform"
