#error "SDL_events.h belongs to src/platform"
