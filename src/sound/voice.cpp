#include "sound/voice.h"

#include <string>

#include "sound/mci_players.h"
#include "sound/sound.h"

bool PlayVoiceShortcut(std::string_view name) {
    // 32 separates ASCII cases, so Dv01 matches; the second letter is compared in lower case
    // alone.
    auto is = [&](size_t i, char lower) { return name.size() > i && (name[i] == lower || name[i] == lower - 32); };
    if (is(0, 'v')) {
        sound.stopWaveOnClick = true;
        WavePlay("voice\\" + std::string(name.substr(1)) + ".wav", false);
        return true;
    }
    if (is(0, 'd') && name.size() >= 2 && name[1] == 'v') {
        DwavePlay(0, "voice\\" + std::string(name.substr(2)) + ".wav", false);
        return true;
    }
    if (is(0, 'm') && name.size() >= 2 && name[1] == 'v') {
        // While this is set, WriteMusicName stores an empty name instead of the music's.
        sound.voiceOnMusic = true;
        SetMusicVolume(sound.voiceAttenuation);
        MusicPlay("voice\\" + std::string(name.substr(2)) + ".mp3", false);
        return true;
    }
    return false;
}
