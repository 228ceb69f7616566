#error "zlib.h belongs to src/platform"
