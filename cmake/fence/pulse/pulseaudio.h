#error "pulse/pulseaudio.h belongs to src/platform"
