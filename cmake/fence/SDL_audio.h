#error "SDL_audio.h belongs to src/platform"
