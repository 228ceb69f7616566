#error "pulse/simple.h belongs to src/platform"
