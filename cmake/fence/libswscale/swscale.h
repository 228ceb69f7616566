#error "libswscale/swscale.h belongs to src/platform"
