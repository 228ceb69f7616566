#error "libavutil/avutil.h belongs to src/platform"
