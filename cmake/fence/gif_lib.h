#error "gif_lib.h belongs to src/platform"
