#error "libavutil/samplefmt.h belongs to src/platform"
