#error "SDL.h belongs to src/platform"
