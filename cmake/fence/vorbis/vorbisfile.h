#error "vorbis/vorbisfile.h belongs to src/platform"
