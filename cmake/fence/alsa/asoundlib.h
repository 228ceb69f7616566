#error "alsa/asoundlib.h belongs to src/platform"
