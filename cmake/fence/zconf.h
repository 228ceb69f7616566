#error "zconf.h belongs to src/platform"
