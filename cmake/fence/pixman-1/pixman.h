#error "pixman-1/pixman.h belongs to src/platform"
