#error "pnglibconf.h belongs to src/platform"
