#error "SDL2/SDL.h belongs to src/platform"
