#include "sound/sound_load.h"

#include "sound/mci_players.h"
#include "sound/mixer.h"
#include "sound/ogg_player.h"
#include "sound/sound.h"

namespace {

// One-shot numbered channels play on; the library's channels all close.
void StopForLoad() {
    StopSoundForLoad();
    if (oggPlayer.oggPlayerPresent)
        for (int ch = 0; ch < kChannelCount; ++ch) OggPlayerClose(ch);
}

// In this order: the CD track, MIDI, a looping wave, the music, the two-part music. The
// players forget their names when they stop, so each gets a copy of what was read.
void RestartRecordedSound() {
    const PlayerState saved = players;
    const std::string music = sound.musicName, intro = sound.introName, loop = sound.loopName;
    const bool musicLoop = sound.musicLoop;
    if (saved.cdTrack != -1) CdPlay(saved.cdTrack, saved.cdLoop);
    if (!saved.midiName.empty()) MidiPlay(saved.midiName, saved.midiLoop);
    if (!saved.waveName.empty() && saved.waveLoop) WavePlay(saved.waveName, true);
    if (!music.empty()) MusicPlay(music, musicLoop);
    if (!intro.empty()) LoopMusicPlay(intro, loop);
}

const ResetStep kLoadSteps[] = {
    {20, StopForLoad},
    {110, RestartRecordedSound},
};

}  // namespace

std::span<const ResetStep> SoundLoadSteps() { return kLoadSteps; }
