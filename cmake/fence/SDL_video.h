#error "SDL_video.h belongs to src/platform"
