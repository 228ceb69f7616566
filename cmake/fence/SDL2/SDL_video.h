#error "SDL2/SDL_video.h belongs to src/platform"
