#error "vorbis/vorbisenc.h belongs to src/platform"
