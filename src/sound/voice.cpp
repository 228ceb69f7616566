#include "sound/voice.h"

#include <string>

#include "sound/mci_players.h"
#include "sound/sound.h"

void PlayVoiceShortcut(VoiceShortcut kind, std::string_view rest, std::string_view) {
    std::string stem(rest);
    switch (kind) {
    case VoiceShortcut::Wave:
        sound.stopWaveOnClick = true;
        WavePlay("voice\\" + stem + ".wav", false);
        break;
    case VoiceShortcut::DirectSound: DwavePlay(0, "voice\\" + stem + ".wav", false); break;
    case VoiceShortcut::Mp3:
        sound.voiceOnMusic = true;
        SetMusicVolume(sound.voiceAttenuation);
        MusicPlay("voice\\" + stem + ".mp3", false);
        break;
    }
}
