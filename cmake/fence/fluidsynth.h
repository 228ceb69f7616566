#error "fluidsynth.h belongs to src/platform"
