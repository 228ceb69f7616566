#error "pixman.h belongs to src/platform"
