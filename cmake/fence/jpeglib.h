#error "jpeglib.h belongs to src/platform"
