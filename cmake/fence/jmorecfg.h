#error "jmorecfg.h belongs to src/platform"
