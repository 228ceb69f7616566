#error "libavutil/opt.h belongs to src/platform"
