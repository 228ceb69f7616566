#error "SDL2/SDL_audio.h belongs to src/platform"
