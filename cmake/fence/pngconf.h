#error "pngconf.h belongs to src/platform"
