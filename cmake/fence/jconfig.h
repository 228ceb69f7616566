#error "jconfig.h belongs to src/platform"
