#error "ogg/ogg.h belongs to src/platform"
