#error "vorbis/codec.h belongs to src/platform"
