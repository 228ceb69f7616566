#error "jerror.h belongs to src/platform"
