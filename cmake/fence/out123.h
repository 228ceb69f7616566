#error "out123.h belongs to src/platform"
