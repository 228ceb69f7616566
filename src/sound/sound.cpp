/*
 * Plays, fades and stops the music and the numbered channels, choosing for each sound between the
 * Ogg player library and the engine's mixer. A play request first stops what the channel holds,
 * then offers the name to the library; if that declines, the bytes are read and loaded into the
 * mixer, for a numbered channel after a plug-in conversion where one is needed. Volumes, names and
 * loop flags are shared through the global `sound`. Fades run a modal loop inside the call, so a
 * function that fades returns only when the fade has ended, and messages are handled meanwhile.
 */
#include "sound/sound.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>

#include "archive/archive.h"
#include "archive/library_cache.h"
#include "archive/resource.h"
#include "engine/engine_state.h"
#include "engine/environment_settings.h"
#include "engine/error.h"
#include "engine/modal_loop.h"
#include "platform/files.h"
#include "platform/host.h"
#include "sound/direct_sound.h"
#include "sound/mci_players.h"
#include "sound/mixer.h"
#include "sound/ogg_player.h"

SoundState sound;

namespace {

bool SkipHurries() { return input.skipMode || SkipKeyHeld(); }

// How a fade paces its steps: a step with less than `overrunBelow` ms left has overrun
// and then sleeps `overrunSleep`. The Ogg player library's music fades more coarsely.
struct FadePacing {
    // minStep is the shortest step time a fade-out begins with; FadeIn does not use it.
    int32_t minStep, overrunBelow, overrunSleep;
    bool zeroSkips;   // a duration of 0 (after the skip shortening) is no fade at all
};
constexpr FadePacing kFinePacing{0, 1, 1, false};
constexpr FadePacing kLibraryPacing{10, 5, 5, true};

// Sleeps out the rest of one fade step; a step that overran doubles the step and its
// stride, so a slow machine still ends the fade on time.
void PaceFadeStep(ModalLoop& loop, uint32_t t0, int32_t* step, int32_t* stride,
                  const FadePacing& pacing = kFinePacing) {
    int32_t left = *step - int32_t(host->NowMs() - t0);
    // With the fine pacing, a 10 ms step whose work took 12 ms has -2 left: the step becomes 20 ms
    // and the stride 2, which keeps the rate of one unit per 10 ms.
    if (left < pacing.overrunBelow) {
        *stride *= 2;
        *step *= 2;
        loop.Rest(pacing.overrunSleep);
    } else {
        loop.Rest(left);
    }
}

// The music fade-out: from attenuation `from` to 100 in steps of d (doubling with the
// step time whenever a step overruns), one message handled with a 2 ms pause per step.
// Fades do not animate the sprites.
void RunFadeOut(int32_t from, int32_t duration, const std::function<void(int32_t)>& apply,
                const FadePacing& pacing = kFinePacing) {
    // Skipping cuts the fade to an eighth, 800 ms to 100. It is looked at once, so a key pressed
    // during the fade changes nothing.
    if (SkipHurries()) duration /= 8;
    if (pacing.zeroSkips && duration == 0) return;
    // From 20 over 800 ms gives 800 / 80 = 10 ms per unit; the test for 100 also keeps the divisor
    // from being zero. A short fade can round down to 0: the library pacing raises that to 10,
    // while the fine pacing overruns at every step, so the stride goes 1, 2, 4, 8 and the fade is
    // over in a few steps.
    int32_t step = (from >= 100 || duration == 0) ? 10 : duration / (100 - from);
    step = std::max(step, pacing.minStep);
    musicThread.musicFading = true;
    // The destructor lowers the flag on every way out of the fade, an exception included.
    struct Done {
        ~Done() { musicThread.musicFading = false; }
    } done;
    int32_t d = 1;
    ModalLoop loop;
    // The value 100 itself is not applied: at stride 1 the last one is 99, and at stride 4 a step
    // at 97 is followed by 101, which ends the loop. The callers silence the sound afterwards.
    for (int32_t a = from; a < 100 && !ModalLoopMustEnd(); a += d) {
        uint32_t t0 = host->NowMs();
        apply(a);
        loop.Turn(2);   // never refused: nothing since the check above ends a loop
        PaceFadeStep(loop, t0, &step, &d, pacing);
    }
}

// Steps the music from 100 down to `target`. Callers read the target beforehand, because the steps
// may overwrite currentMusicAttenuation.
void FadeIn(int32_t target, int32_t duration) {
    if (SkipHurries()) duration /= 8;
    int32_t step = (target >= 100 || duration == 0) ? 10 : duration / (100 - target);
    int32_t d = 1;
    ModalLoop loop;
    for (int32_t a = 100; a > target && !ModalLoopMustEnd(); a -= d) {
        uint32_t t0 = host->NowMs();
        SetMusicVolume(a);
        loop.Turn(2);
        PaceFadeStep(loop, t0, &step, &d);
    }
    // Needed however the loop ended: it stops short of the target, a doubled stride can jump past
    // it, and the loop may be cut off early.
    SetMusicVolume(target);
}

// The bytes to load for a numbered channel: WAV and Ogg as they are (WAV only for
// dwaveload), anything else through a sound-press plug-in. `loadName` is what
// LoadChannel sees.
bool ChannelBytes(const std::string& name, bool oggToo, bool silent, std::vector<uint8_t>* bytes,
                  std::string* loadName) {
    // False comes back to the caller only when silent, since the error report does not return.
    if (!ReadSoundFile(name, silent, bytes)) return false;
    std::string ext = LowerExtension(name);
    *loadName = name;
    if (ext == "wav" || (oggToo && ext == "ogg")) return true;
    if (ConvertWithPlugin(name, "Crvtmp.wav", bytes)) {
        *loadName = "Crvtmp.wav";
        // The sound now goes by the converted file's name, so the extension agrees with the bytes.
        return true;
    }
    if (!silent) ReportSoundLoadError(name);
    return false;
}

// Whichever player holds the numbered channel stops it.
void StopNumberedChannel(int ch) {
    // Closing also clears the library's mark, so the channel belongs to the mixer again.
    if (OggPlayerOwns(ch)) OggPlayerClose(ch);
    else StopChannel(ch);
}

// Channel 0 carries the voice; the other numbered channels follow the sound effect volume.
int32_t ChannelAttenuation(int ch) { return ch == 0 ? sound.voiceAttenuation : sound.seAttenuation; }

// The volume goes first so that the sound starts at its level. The loop flag is noted for library
// channels too, because the stop functions pick channels by ChannelLooping.
void StartLibraryChannel(int ch, bool loop) {
    OggPlayerVolume(ch, ChannelAttenuation(ch));
    OggPlayerPlay(ch, loop);
    SetChannelLooping(ch, loop);
}

// Skip mode mutes the numbered channels unless waveDemoMode is set.
bool WithoutSound(const std::string& name) {
    return name.empty() || !env.waveOn || (input.skipMode && !sound.waveDemoMode);
}

}  // namespace

void ApplyVolumeNow(int ch, int32_t attenuation) {
    if (OggPlayerOwns(ch)) OggPlayerVolume(ch, attenuation);
    else SetChannelVolume(ch, attenuation);
}

// "Voice.WAV" gives "wav", and a name without a dot gives an empty string. Letters are mapped by
// hand, so the C locale has no say.
std::string LowerExtension(const std::string& name) {
    size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext;
}

void ReportSoundLoadError(const std::string& name) {
    // The name is CP932 already, so just the text around it is converted.
    ReportError("ロードエラー", Utf8ToCp932("ファイル") + name + Utf8ToCp932("を開けません。"));
}

bool ReadSoundFile(const std::string& name, bool silent, std::vector<uint8_t>* bytes) {
    if (ReadResourceToMemory(name, bytes)) return true;
    if (!silent) ReportSoundLoadError(name);
    return false;
}

bool ConvertWithPlugin(const std::string& name, const std::string& outName, std::vector<uint8_t>* bytes) {
    std::string ext = LowerExtension(name);
    for (const std::string& entry : sound.soundPressPlugins) {
        size_t bar = entry.find('|');
        // The entry "conv.dll|abc" takes "X.ABC", since both sides are lower case by now. The
        // first entry that matches decides: if it fails, later ones are not tried. An entry
        // without a bar is passed over.
        if (bar == std::string::npos || entry.substr(bar + 1) != ext) continue;
        using ExpandFn = int (*)(const char* inputPath, const char* outputPath);
        auto expand = reinterpret_cast<ExpandFn>(BindLibraryFunction(entry.substr(0, bar), "expand"));
        if (!expand) return false;
        bool fetched = false;
        // The plug-in works on files rather than memory, so the resource is given to it as a path;
        // `fetched` tells whether that file has to be removed afterwards.
        std::string input = FetchResource(name, &fetched);
        if (input.empty()) return false;
        std::string output = engine.tempDir + outName;
        // With an older output gone, a successful read below can only mean that this call wrote
        // the file; the return value of expand is not consulted.
        RemoveFile(output);
        expand(input.c_str(), output.c_str());
        bool ok = ReadWholeFile(output, bytes);
        RemoveFile(output);
        if (fetched) RemoveFile(input);
        return ok;
    }
    return false;
}

// ---- the music channel ----------------------------------------------------------------

void SetMusicVolume(int32_t a) {
    SyncSound();
    if (sound.musicViaOggPlayer) {
        sound.currentMusicAttenuation = a;
        OggPlayerVolume(kOggMusicChannel, a);
        return;
    }
    // While a voice occupies the music channel, the music's own attenuation is kept for the next
    // piece.
    if (!sound.voiceOnMusic) sound.currentMusicAttenuation = a;
    SetChannelVolume(50, a);
    SetChannelVolume(51, a);
    // One unit is a quarter of a decibel: 40 gives -1000, which is -10 dB. Full attenuation would
    // give just -2500, so 100 is mapped to -9999 instead.
    if (sound.musicPlayerActive || sound.moviePlaying) MixerSetCentibels(kMusicVoice, a == 100 ? -9999 : a * -25);
}

void MusicPlay(const std::string& name, bool loop) {
    // Any fade-out of the old piece runs to its end here, before the new file is opened, and the
    // attenuation read further down is the restored one.
    MusicStop();
    sound.musicLoop = false;
    if (name.empty()) return;
    sound.musicName = name;
    if (OggPlayerOpen(kOggMusicChannel, name)) {
        sound.musicViaOggPlayer = true;
        int32_t a = sound.currentMusicAttenuation;
        if (sound.bgmFadeInTime > 0) {
            OggPlayerPlay(kOggMusicChannel, loop);
            FadeIn(a, sound.bgmFadeInTime);
        } else {
            SetMusicVolume(a);
            OggPlayerPlay(kOggMusicChannel, loop);
        }
        sound.musicLoop = loop;
        return;
    }
    sound.musicViaOggPlayer = false;
    std::vector<uint8_t> bytes;
    if (!ReadSoundFile(name, archiveSettings.noLoadError, &bytes)) return;
    // The bytes move into the stream, and MixerLoadStream then hands the stream to the mixer, so
    // nothing is freed here.
    SoundStream* stream = OpenSoundStream(std::move(bytes));
    if (!stream) {
        std::fprintf(stderr, "corvane: the music file %s cannot be decoded\n", name.c_str());
        return;
    }
    MixerLoadStream(kMusicVoice, stream);
    sound.musicPlayerActive = true;
    // A voice on the music channel follows the voice volume, and music the current music
    // attenuation.
    int32_t target = sound.voiceOnMusic ? sound.voiceAttenuation.load() : sound.currentMusicAttenuation.load();
    bool fadeIn = sound.bgmFadeInTime > 0;
    if (fadeIn)
        MixerSetCentibels(kMusicVoice, kSilentCentibels);   // silent until the first step
    else
        SetMusicVolume(target);
    // A looped piece loops inside the mixer, sample to sample.
    MixerPlay(kMusicVoice, loop);
    if (fadeIn) FadeIn(target, sound.bgmFadeInTime);
    // Raised after the fade-in, so a SoundTimerMusicLoop tick during the fade finds nothing to
    // restart.
    sound.musicLoop = loop;
}

void MusicStop() {
    SyncSound();
    if (sound.musicViaOggPlayer) {
        // Each fade step overwrites currentMusicAttenuation, so the level is kept aside and stored
        // back for the next piece once the channel is closed.
        int32_t a = sound.currentMusicAttenuation;
        if (sound.bgmFadeOutTime > 0) RunFadeOut(a, sound.bgmFadeOutTime, SetMusicVolume, kLibraryPacing);
        OggPlayerClose(kOggMusicChannel);
        sound.musicViaOggPlayer = false;
        sound.musicLoop = false;
        sound.musicName.clear();
        sound.currentMusicAttenuation = a;
        return;
    }
    if (sound.musicName.empty() || !sound.musicPlayerActive) return;
    int32_t a = sound.currentMusicAttenuation;
    // A voice on the music channel is cut at once; the fade time is meant for music.
    if (sound.bgmFadeOutTime > 0 && !sound.voiceOnMusic) RunFadeOut(a, sound.bgmFadeOutTime, SetMusicVolume);
    MixerRelease(kMusicVoice);
    sound.musicPlayerActive = false;
    // Comes after the release, so the old piece is not heard jumping back to its former level.
    if (sound.bgmFadeOutTime > 0 && !sound.voiceOnMusic) SetMusicVolume(a);
    sound.musicLoop = false;
    sound.musicName.clear();
}

void LoopMusicPlay(const std::string& intro, const std::string& loop) {
    LoopMusicStop();
    if (intro.empty()) return;
    // The files are read before the lock is taken: a load error ends the program,
    // and stopping all sound on the way out takes the lock again.
    sound.introName = intro;
    std::vector<uint8_t> introBytes, loopBytes;
    if (!ReadSoundFile(intro, archiveSettings.noLoadError, &introBytes)) return;
    sound.loopName = loop;
    if (!ReadSoundFile(loop, archiveSettings.noLoadError, &loopBytes)) return;
    std::lock_guard<MusicLock> hold(musicThread.musicLock);
    LoadChannel(50, intro, introBytes);
    bool loopLoaded = LoadChannel(51, loop, loopBytes);
    SetChannelVolume(50, sound.currentMusicAttenuation);
    SetChannelVolume(51, sound.currentMusicAttenuation);
    // The chain is in place before the intro starts, however short the intro is. It is left out
    // when the loop part did not load.
    if (loopLoaded) MixerChainOnEnd(50, 51);
    StartChannel(50, false);
    // State 1 is the intro on channel 50, 2 the loop part on 51, and 0 stopped; LoopMusicStop
    // chooses the channel to fade by it.
    musicThread.loopMusicState = 1;
}

void LoopMusicStop() {
    SyncSound();
    // introName doubles as the sign that a two-part piece is set up.
    if (sound.introName.empty()) return;
    std::lock_guard<MusicLock> hold(musicThread.musicLock);
    if (sound.bgmFadeOutTime > 0) {
        // The mixer may have started the loop part a moment before the thread noticed.
        int ch = musicThread.loopMusicState == 2 || MixerPlaying(51) ? 51 : 50;
        int32_t a = sound.currentMusicAttenuation;
        // Goes to the channel directly rather than through SetMusicVolume, so
        // currentMusicAttenuation keeps its value and just the part being heard fades.
        RunFadeOut(a, sound.bgmFadeOutTime, [ch](int32_t v) { SetChannelVolume(ch, v); });
        SetChannelVolume(ch, a);
    }
    musicThread.loopMusicState = 0;
    StopChannel(51);
    StopChannel(50);
    sound.introName.clear();
}

// ---- the numbered channels ------------------------------------------------------------

void DwavePlay(int ch, const std::string& name, bool loop) {
    if (!ValidChannel(ch)) return;
    // Comes before the mute test, so the old sound ends even when the new one is not to be played.
    StopNumberedChannel(ch);
    if (WithoutSound(name)) return;
    if (OggPlayerOpen(ch, name)) {
        StartLibraryChannel(ch, loop);
        return;
    }
    std::vector<uint8_t> bytes;
    std::string loadName;
    if (!ChannelBytes(name, true, archiveSettings.noLoadError || sound.dwaveErrorsOff, &bytes, &loadName)) return;
    if (LoadChannel(ch, loadName, bytes)) StartChannel(ch, loop);
}

void DwaveLoad(int ch, const std::string& name) {
    if (!ValidChannel(ch)) return;
    StopNumberedChannel(ch);
    if (WithoutSound(name) || OggPlayerOpen(ch, name)) return;
    std::vector<uint8_t> bytes;
    std::string loadName;
    // Ogg is not accepted as it is here: an Ogg file that the library declined goes to the
    // plug-ins, and is a load error if none converts it and errors are on.
    if (!ChannelBytes(name, false, archiveSettings.noLoadError, &bytes, &loadName)) return;
    LoadChannel(ch, loadName, bytes);
}

void DwaveStart(int ch, bool loop) {
    // OggPlayerOwns is false outside 0 to 51, so a bad number falls through to ValidChannel and is
    // ignored.
    if (OggPlayerOwns(ch)) StartLibraryChannel(ch, loop);
    else if (ValidChannel(ch)) StartChannel(ch, loop);
}

void DwaveStop(int ch) {
    if (ValidChannel(ch)) StopNumberedChannel(ch);
}

// ---- stopping -------------------------------------------------------------------------

void StopAllSound(bool withChannels) {
    LoopMusicStop();
    // The loop flags drop before these players are stopped: a fade handles messages, and
    // SoundTimerMusicLoop starts an ended piece again while its flag is up.
    players.cdLoop = false;
    players.midiLoop = false;
    players.waveLoop = false;
    sound.musicLoop = false;
    if (players.cdTrack != -1) {
        if (players.cdFadeTime > 0 && !players.cdFadeOff)
            CdStopWithFade();
        else
            CdStop();
        players.cdTrack = -1;
    }
    MidiStop();
    if (withChannels) {
        if (players.waveMode == 1) WaveStop();
        for (int ch = 0; ch < kChannelCount; ++ch)
            if (ChannelLooping(ch)) StopNumberedChannel(ch);
    }
    MusicStop();
    // Lowered after MusicStop, which needs the flag to decide whether to fade.
    sound.voiceOnMusic = false;
}

namespace {
// Runs `run` with the CD and music fade times at 0. The destructor puts the script's values back,
// on an exception too.
void WithoutFades(void (*run)()) {
    int32_t cdFade = players.cdFadeTime, musicFade = sound.bgmFadeOutTime;
    players.cdFadeTime = 0;
    sound.bgmFadeOutTime = 0;
    struct Restore {
        int32_t cd, music;
        ~Restore() {
            players.cdFadeTime = cd;
            sound.bgmFadeOutTime = music;
        }
    } restore{cdFade, musicFade};
    run();
}
}  // namespace

void StopAllSound() {
    WithoutFades([] {
        StopAllSound(true);
        // The call above leaves one-shot channels playing and may leave the wave channel, so both
        // are stopped here.
        WaveStop();
        for (int ch = 0; ch < kChannelCount; ++ch) StopNumberedChannel(ch);
        CdClose();
    });
}

void StopSoundForGameStart() {
    WithoutFades([] { StopAllSound(true); });
    StartMusicThread();
    CdClose();
}

void StopSoundForLoad() {
    WithoutFades([] { StopAllSound(false); });
    CdClose();
    WaveStop();
    for (int ch = 0; ch < kChannelCount; ++ch)
        if (ChannelLooping(ch)) StopNumberedChannel(ch);
}

// Only forgets, it stops nothing. It has to follow the stopping: MusicStop takes an empty
// musicName to mean that the mixer plays no music and would leave the voice running.
void ForgetRecordedSound() {
    sound.musicSaved = false;
    sound.musicName.clear();
    players.midiName.clear();
    players.waveName.clear();
    players.cdTrack = -1;
}

void SoundTimerReleaseChannels() { ReleaseFinishedChannels(); }

void SoundTimerMusicLoop() {
    // Looped music loops inside the mixer; a piece that could not loop (an empty
    // stream) is started again here, as the media player's completion did.
    SyncSound();
    if (sound.musicLoop && !sound.musicViaOggPlayer && sound.musicPlayerActive && !MixerPlaying(kMusicVoice)) {
        // A copy is needed: MusicPlay takes the name by reference, and the MusicStop inside it
        // clears sound.musicName.
        std::string name = sound.musicName;
        int32_t fade = sound.bgmFadeOutTime;
        // The old piece has already ended, so fading it out would just delay the restart.
        sound.bgmFadeOutTime = 0;
        MusicPlay(name, true);
        sound.bgmFadeOutTime = fade;
    }
}

void StopWaveOnClickIfMarked() {
    if (sound.stopWaveOnClick) WaveStop();
}

void PlayInterfaceSound(const std::string& name, bool loop) {
    // With a device the sound takes channel 10, replacing whatever plays there; without one it
    // goes to the wave channel.
    CreateDevice();
    if (DeviceExists())
        DwavePlay(10, name, loop);
    else
        WavePlay(name, loop);
}

bool VoiceStillPlaying() {
    // Channel 0 is asked of whichever player holds it.
    return !WaveIsStopped() || (OggPlayerOwns(0) ? OggPlayerIsPlaying(0) : ChannelStillPlaying(0));
}

void ApplyStoredVolumes(int32_t voice, int32_t se, int32_t bgm) {
    sound.voiceAttenuation = voice;
    sound.seAttenuation = se;
    sound.bgmAttenuation = bgm;
    ApplyVolumeNow(0, voice);
    // Channels 50 and 51 are left out because they carry loopbgm; SetMusicVolume sets them.
    for (int ch = 1; ch <= 49; ++ch) ApplyVolumeNow(ch, se);
    SetMusicVolume(bgm);
}

void SoundAtExit() {
    // -1 means there is no CD volume to put back.
    if (cdRestoreVolume != -1) SetCdVolume(cdRestoreVolume);
}
