#error "sndfile.hh belongs to src/platform"
