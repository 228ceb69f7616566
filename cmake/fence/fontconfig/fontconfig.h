#error "fontconfig/fontconfig.h belongs to src/platform"
