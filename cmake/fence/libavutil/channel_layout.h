#error "libavutil/channel_layout.h belongs to src/platform"
