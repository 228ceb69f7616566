#error "sndfile.h belongs to src/platform"
