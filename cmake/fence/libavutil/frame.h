#error "libavutil/frame.h belongs to src/platform"
