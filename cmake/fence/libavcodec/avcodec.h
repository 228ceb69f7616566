#error "libavcodec/avcodec.h belongs to src/platform"
