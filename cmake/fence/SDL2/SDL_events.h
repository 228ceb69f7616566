#error "SDL2/SDL_events.h belongs to src/platform"
