#error "SDL2/SDL_mixer.h belongs to src/platform"
