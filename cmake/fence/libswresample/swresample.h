#error "libswresample/swresample.h belongs to src/platform"
