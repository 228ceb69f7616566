#error "turbojpeg.h belongs to src/platform"
