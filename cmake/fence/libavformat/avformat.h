#error "libavformat/avformat.h belongs to src/platform"
