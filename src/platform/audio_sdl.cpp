/*
 * Plays 16-bit stereo sound at 44100 Hz through an SDL device, which calls back for each buffer
 * and has it filled by the function given to OpenAudioDevice.
 */
#include <SDL.h>

#include "platform/audio_device.h"

namespace {

SDL_AudioDeviceID device = 0;
AudioDeviceFill deviceFill = nullptr;

void Callback(void*, Uint8* stream, int bytes) {
    // A stereo frame is two 16-bit samples, 4 bytes, so a 4096-byte buffer asks for 1024 frames.
    deviceFill(reinterpret_cast<int16_t*>(stream), bytes / 4);
}

}  // namespace

bool OpenAudioDevice(AudioDeviceFill fill) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    deviceFill = fill;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = Callback;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the desktop's server wants.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens a device paused; the 0 starts the callbacks.
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void CloseAudioDevice() {
    if (device == 0) return;
    SDL_CloseAudioDevice(device);
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
