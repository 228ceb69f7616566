// The sound channels as the rest of the engine sees them: the volumes, the music,
// the numbered channels, the interface sounds and stopping everything.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/module.h"

struct SoundState {
    // Attenuations, 100 - volume. The music thread reads them, so they are atomic words.
    std::atomic<int32_t> voiceAttenuation{0};
    std::atomic<int32_t> seAttenuation{0};
    std::atomic<int32_t> bgmAttenuation{0};            // the stored music attenuation (envdata)
    std::atomic<int32_t> currentMusicAttenuation{0};   // the one applied now
    std::atomic<int32_t> bgmDownMode{0};
    std::atomic<bool> voiceOnMusic{false};   // the music channel plays an "mv" voice
    std::atomic<bool> moviePlaying{false};
    // The music channel.
    std::string musicName;   // CP932, as the script gave it; empty: no music
    bool musicLoop = false;
    bool musicViaOggPlayer = false;
    std::atomic<bool> musicPlayerActive{false};
    bool musicSaved = false;
    // The two-part music of loopbgm.
    std::string introName, loopName;
    int32_t bgmFadeOutTime = 0, bgmFadeInTime = 0;
    bool waveDemoMode = false;
    bool dwaveErrorsOff = false;
    bool stopWaveOnClick = false;
    bool musicSliderHidden = false;   // delbgmvol
    std::vector<std::string> soundPressPlugins;   // "library|extension", lower case
};
extern SoundState sound;

// Stops everything at once, without fades, the one-shot channels too (window destruction).
void StopAllSound();
// With fades as set; one-shot channels play on; looping ones stop when withChannels.
void StopAllSound(bool withChannels);
// The game-start reset's steps: stop all sound without fades, start the music thread,
// close the CD; then forget the recorded music, MIDI, wave and CD track.
void StopSoundForGameStart();
void ForgetRecordedSound();
// Loading a saved game: everything but the one-shot numbered channels stops, nothing
// fades, the CD closes, the wave channel closes, looping channels stop.
void StopSoundForLoad();
// The 30 ms tick's steps, in this order.
void SoundTimerReleaseChannels();
void SoundTimerCdLoop();
void SoundTimerMidiLoop();
void SoundTimerMusicLoop();
void SoundTimerWaveLoop();
// A left click stops a voice of the "v" shortcut.
void StopWaveOnClickIfMarked();

void PlayInterfaceSound(const std::string& cp932Name, bool loop);
// Sets numbered channel ch to an attenuation through whichever player holds it.
void ApplyVolumeNow(int ch, int32_t attenuation);
void SetMusicVolume(int32_t attenuation);
// Something plays on voice channel 0 or the wave channel (the click waits' voice rule).
bool VoiceStillPlaying();

void MusicPlay(const std::string& cp932Name, bool loop);
void MusicStop();
void LoopMusicPlay(const std::string& intro, const std::string& loop);
void LoopMusicStop();
void DwavePlay(int ch, const std::string& cp932Name, bool loop);
void DwaveLoad(int ch, const std::string& cp932Name);
void DwaveStart(int ch, bool loop);
void DwaveStop(int ch);

// Shared by the players: the bytes of a sound file, loose or from the archives. When it
// is nowhere: "ファイル%sを開けません。" unless `silent`, and false.
bool ReadSoundFile(const std::string& cp932Name, bool silent, std::vector<uint8_t>* bytes);
[[noreturn]] void ReportSoundLoadError(const std::string& cp932Name);
// The lower-case text after the last '.'.
std::string LowerExtension(const std::string& name);
// Converts a file whose extension the player cannot play through the matching
// sound-press plug-in into `outName` ("Crvtmp.wav" or "Crvtmp.mid" in tempDir);
// false when no plug-in takes the extension or the conversion fails.
bool ConvertWithPlugin(const std::string& cp932Name, const std::string& outName, std::vector<uint8_t>* bytes);

// The volumes kept in envdata (or set by the volume dialog): every attenuation is
// applied now, and the current music attenuation becomes the stored one.
void ApplyStoredVolumes(int32_t voice, int32_t se, int32_t bgm);

// Runs when the process ends: the CD volume to restore.
void SoundAtExit();

// The sound commands (sound_commands.cpp), the CD ones with them.
extern const CommandTable soundCommands;
