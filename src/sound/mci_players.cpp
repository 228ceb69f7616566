/*
 * Plays MIDI, CD tracks and wave files on three mixer voices, with their state kept in players and
 * cdDevice. A start stops the earlier sound, reads the file, decodes it or opens it as a stream,
 * and hands it to the mixer, which owns it from then on. Voices are started without the mixer's
 * own looping; the SoundTimer functions notice a silent voice and restart it, so they have to be
 * called regularly. The wanted CD track is recorded apart from the device state, which lets it
 * resume after CD audio was switched off. The script commands at the end set the CD fade time and
 * volume.
 */
#include "sound/mci_players.h"

#include <cstdio>
#include <vector>

#include "archive/archive.h"
#include "archive/resource.h"
#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/environment_settings.h"
#include "engine/error.h"
#include "engine/input.h"
#include "engine/modal_loop.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/midi_synth.h"
#include "sound/direct_sound.h"
#include "sound/mixer.h"
#include "sound/sound.h"

PlayerState players;
CdDevice cdDevice;
int32_t cdRestoreVolume = -1;

namespace {

// Kept as an integer beside the mixer's gain, so that getcdvol returns exactly the value last set.
uint32_t cdVolume = kCdVolumeMax;

// The bytes for a player that takes one extension: as they are, or converted by a
// sound-press plug-in into `converted`.
bool PlayerBytes(const std::string& name, bool extensionOk, const char* converted, std::vector<uint8_t>* bytes) {
    if (!ReadSoundFile(name, archiveSettings.noLoadError, bytes)) return false;
    if (extensionOk || ConvertWithPlugin(name, converted, bytes)) return true;
    // Only a failed conversion is reported here; a failed read has already returned above.
    if (!archiveSettings.noLoadError) ReportSoundLoadError(name);
    return false;
}

// Looked for at each MIDI start; without the file the synthesizer's setting is left as it is.
void UseGameSoundfont() {
    if (FileExists("default.sf2")) SetMidiSoundfont(AbsolutePath(ResolvePath("default.sf2")));
}

}  // namespace

// ---- MIDI -----------------------------------------------------------------------------

void MidiPlay(const std::string& name, bool loop) {
    MidiStop();
    // MidiStop leaves the loop flag alone, so it is cleared here and set again only once the
    // stream is loaded.
    players.midiLoop = false;
    if (name.empty()) return;
    players.midiName = name;
    std::vector<uint8_t> bytes;
    size_t dot = name.rfind('.');
    // The comparison is exact: a name ending in ".MID" goes to the converter.
    bool mid = dot != std::string::npos && name.substr(dot + 1) == "mid";
    if (!PlayerBytes(name, mid, "Crvtmp.mid", &bytes)) return;
    UseGameSoundfont();
    // A device that cannot open the file plays nothing and says nothing.
    SoundStream* stream = OpenSoundStream(std::move(bytes));
    if (!stream) return;
    MixerLoadStream(kMidiVoice, stream);
    players.midiOpen = true;
    players.midiLoop = loop;
    MidiReplay();
}

void MidiReplay() {
    SyncSound();
    if (!players.midiOpen) return;
    // A stream that has run out stays at its end, so playing it again without the rewind would
    // give no sound.
    MixerRewind(kMidiVoice);
    MixerPlay(kMidiVoice, false);
}

void MidiStop() {
    SyncSound();
    if (!players.midiOpen) return;
    MixerRelease(kMidiVoice);
    players.midiOpen = false;
    players.midiName.clear();
}

// ---- CD audio -------------------------------------------------------------------------

std::string CdTrackFile(int32_t track) {
    // The range keeps the number to two digits: track 7 looks for "cd\track07.ogg" first.
    if (track < 1 || track > 99) return "";
    char stem[16];
    std::snprintf(stem, sizeof stem, "cd\\track%02d.", int(track));
    for (const char* ext : {"ogg", "mp3", "wav", "flac"}) {
        std::string name = std::string(stem) + ext;
        if (ResourceExists(name)) return name;
    }
    return "";
}

void CdOpen() {
    if (!env.cdAudioOn) return;
    if (cdDevice.open) CdClose();
    // The "disc" is the set of track files; its last track is the highest number found.
    cdDevice.trackCount = 0;
    // Counts down from 99 and stops at the first hit: with files for tracks 2, 3 and 5, trackCount
    // is 5.
    for (int32_t t = 99; t >= 1 && cdDevice.trackCount == 0; --t)
        if (!CdTrackFile(t).empty()) cdDevice.trackCount = t;
    cdDevice.openFailed = cdDevice.trackCount == 0;
    cdDevice.open = !cdDevice.openFailed;
}

bool CdIsPlaying() {
    SyncSound();
    return env.cdAudioOn && cdDevice.open && MixerPlaying(kCdVoice);
}

void CdStop() {
    SyncSound();
    if (!env.cdAudioOn || !cdDevice.open || !cdDevice.playing) return;
    cdDevice.playing = false;
    // A deliberate stop must not look like the end of the track, or SoundTimerCdLoop could replay
    // it.
    players.cdEndPending = false;
    MixerRelease(kCdVoice);
}

// players.cdTrack is left as it is, so CdMenuOn can start the same track again.
void CdClose() {
    if (!env.cdAudioOn || !cdDevice.open) return;
    if (cdDevice.playing) CdStop();
    cdDevice.open = false;
}

namespace {

void PlayCdTrack() {
    if (!env.cdAudioOn) return;   // the track stays recorded for the CD menu's "on"
    if (!cdDevice.open) CdOpen();
    ModalLoop retry;
    // Tries again up to 50 times with rests of 10 ms, about half a second in all, before giving
    // up.
    for (int i = 0; cdDevice.openFailed && i < 50; ++i) {
        retry.Rest(10);
        CdOpen();
    }
    // No track files at all: nothing to play, as with no disc in the drive.
    if (!cdDevice.open) return;
    if (cdDevice.playing) CdStop();
    // A disc of one track holds only the data track.
    if (cdDevice.trackCount == 1) return;
    // A number past the last track plays the last one: 12 with trackCount 5 gives 5. A gap in the
    // numbering has no file and plays nothing.
    int32_t track = players.cdTrack < cdDevice.trackCount ? players.cdTrack : cdDevice.trackCount;
    std::string file = CdTrackFile(track);
    if (file.empty()) return;
    std::vector<uint8_t> bytes;
    SoundStream* stream = ReadResourceToMemory(file, &bytes) ? OpenSoundStream(std::move(bytes)) : nullptr;
    if (!stream) ReportError("CD-DA再生エラー", Utf8ToCp932("トラック") + file + Utf8ToCp932("を再生できません。"));
    SyncSound();
    MixerLoadStream(kCdVoice, stream);
    MixerPlay(kCdVoice, false);
    cdDevice.playing = true;
    // Arms SoundTimerCdLoop to take the voice's falling silent as the end of this track.
    players.cdEndPending = true;
}

void CdFade(int32_t ms) {
    // The fade has 99 steps, so 1000 ms gives 10 ms each, about a second. Below 200 ms each step
    // rests the minimum of 1 ms.
    int32_t step = ms / 100;
    // Cleared before the first rest, so that SoundTimerCdLoop finds no track to replay.
    players.cdTrack = -1;
    if (!env.cdAudioOn) {
        CdStop();
        return;
    }
    uint32_t v = GetCdVolume();
    // The CD fade takes no messages: its loop only rests between the steps.
    ModalLoop loop;
    for (int i = 99; i >= 1; --i) {
        uint32_t t0 = host->NowMs();
        SetCdVolume(int64_t(v) * i / 100);
        // The time spent setting the volume is taken off the rest, which keeps the fade near its
        // set length.
        int32_t left = step - int32_t(host->NowMs() - t0);
        loop.Rest(left < 1 ? 1 : left);
    }
    CdStop();
    loop.Rest(1000);
    // The volume from before the fade returns only after CdStop, so the track is not heard jumping
    // back to full level.
    SetCdVolume(v);
}

// Plays the recorded track again: the track is marked as changed so that CdPlay does
// not skip it, and nothing fades.
void ReplayCdTrack() {
    int32_t track = players.cdTrack, fade = players.cdFadeTime;
    // This must differ from -1 as well as from the track, because CdStopWithFade returns at once
    // on -1 without stopping anything.
    players.cdTrack = 9999;
    players.cdFadeTime = 0;
    CdPlay(track, players.cdLoop);
    // CdPlay has used the zero by now; the script's fade time is put back for the next real stop.
    players.cdFadeTime = fade;
}

}  // namespace

void CdPlay(int32_t track, bool loop) {
    SyncSound();
    if (track == 0) {
        CdStopWithFade();
        return;
    }
    if (track == players.cdTrack && CdIsPlaying()) return;
    // Stopping resets cdTrack to -1, so the new track can be recorded only afterwards.
    CdStopWithFade();
    players.cdTrack = track;
    players.cdLoop = loop;
    PlayCdTrack();
}

void CdStopWithFade() {
    if (players.cdTrack == -1) return;
    if (players.cdFadeTime > 0 && !players.cdFadeOff) {
        CdFade(players.cdFadeTime);
    } else {
        CdStop();
        players.cdTrack = -1;
    }
}

void SoundTimerCdLoop() {
    SyncSound();
    // The end of a track notifies the window, which plays it again when it loops.
    if (players.cdEndPending && cdDevice.playing && !MixerPlaying(kCdVoice)) {
        // Cleared before the replay, because PlayCdTrack sets it again for the new run.
        players.cdEndPending = false;
        if (players.cdLoop && players.cdTrack != -1) {
            ReplayCdTrack();
            return;
        }
    }
    if (players.cdLoop && players.cdTrack != -1 && !CdIsPlaying()) {
        // Covers a looping track that is silent for another reason, such as a missing file: the
        // eleventh silent tick in a row tries again.
        if (++players.cdLoopTicks > 10) {
            players.cdLoopTicks = 0;
            ReplayCdTrack();
        }
    } else {
        players.cdLoopTicks = 0;
    }
}

void CdMenuOn() {
    if (env.cdAudioOn) return;
    // Must be set before the replay, since PlayCdTrack does nothing while CD audio is off.
    env.cdAudioOn = true;
    if (players.cdTrack != -1) ReplayCdTrack();
}

void CdMenuOff() {
    // Closing comes first: CdClose and CdStop do nothing once the flag is off, and the track would
    // play on.
    CdClose();
    env.cdAudioOn = false;
}

uint32_t GetCdVolume() { return cdVolume; }

void SetCdVolume(int64_t value) {
    SyncSound();
    // Out-of-range values are clamped while still signed and wide: -5 becomes 0 and 70000 becomes
    // 65535.
    if (value < 0) value = 0;
    if (value > kCdVolumeMax) value = kCdVolumeMax;
    cdVolume = uint32_t(value);
    MixerSetCdGain(float(cdVolume) / float(kCdVolumeMax));
}

// ---- the wave channel -----------------------------------------------------------------

void WavePlay(const std::string& name, bool loop) {
    // The old sound stops even when the new one is then refused by an empty name, the wave setting
    // or skip mode.
    WaveStop();
    if (name.empty() || !env.waveOn || (input.skipMode && !sound.waveDemoMode)) return;
    std::vector<uint8_t> bytes;
    if (!PlayerBytes(name, LowerExtension(name) == "wav", "Crvtmp.wav", &bytes)) return;
    players.wavePath = name;
    players.waveLoop = loop;
    players.waveName = name;
    // "stop crvwave", "close crvwave", then open and play.
    MixerRelease(kWaveVoice);
    players.waveOpen = false;
    players.waveMode = loop ? 1 : 0;
    auto pcm = std::make_shared<PcmSound>();
    // waveMode may already be 1 here, but waveOpen is false, so the loop timer leaves the voice
    // alone.
    if (!DecodeWholeSound(bytes, pcm.get())) return;   // the device refuses it, quietly
    MixerLoad(kWaveVoice, std::move(pcm));
    players.waveOpen = true;
    MixerPlay(kWaveVoice, false);
}

// wavePath and waveLoop keep their last values; only the name and the playing state are cleared.
void WaveStop() {
    SyncSound();
    players.waveMode = 0;
    MixerRelease(kWaveVoice);
    players.waveOpen = false;
    players.waveName.clear();
}

// A channel with nothing open also counts as stopped, which is why SoundTimerWaveLoop tests
// waveOpen itself.
bool WaveIsStopped() {
    SyncSound();
    return !players.waveOpen || !MixerPlaying(kWaveVoice);
}

void WaveRestart() {
    SyncSound();
    if (!players.waveOpen) return;
    // Makes a restart begin at the first sample even when the sound is still playing.
    MixerRewind(kWaveVoice);
    MixerPlay(kWaveVoice, false);
}

void SoundTimerMidiLoop() {
    SyncSound();
    if (players.midiLoop && players.midiOpen && !MixerPlaying(kMidiVoice)) MidiReplay();
}

void SoundTimerWaveLoop() {
    if (players.waveMode == 1 && players.waveOpen && WaveIsStopped()) WaveRestart();
}

// ---- commands -------------------------------------------------------------------------

namespace {

// cdfadeout ms
void CmdCdfadeout() { players.cdFadeTime = ReadExpression(); }
// getcdvol %var
void CmdGetcdvol() {
    SkipBlanks();
    if (engine.scriptText[engine.scriptPos] != '%')
        ReportError("構文エラー", Utf8ToCp932("getcdvolの第一引数は数字変数です。"));
    // Steps over the '%' so that ReadNumber starts at the variable's number.
    ++engine.scriptPos;
    NumVar(ReadNumber()) = int32_t(GetCdVolume());
}
// setcdvol n
void CmdSetcdvol() { SetCdVolume(ReadExpression()); }
// setcdrestorevol n
void CmdSetcdrestorevol() { cdRestoreVolume = ReadExpression(); }
// resetcdrestorevol
void CmdResetcdrestorevol() { cdRestoreVolume = -1; }
// restorecdvol
void CmdRestorecdvol() {
    // Without this test SetCdVolume would clamp -1 to 0 and silence the CD.
    if (cdRestoreVolume != -1) SetCdVolume(cdRestoreVolume);
}

}  // namespace

const CommandEntry kCdCommandList[] = {
    {"cdfadeout", CmdCdfadeout},
    {"getcdvol", CmdGetcdvol},
    {"setcdvol", CmdSetcdvol},
    {"setcdrestorevol", CmdSetcdrestorevol},
    {"resetcdrestorevol", CmdResetcdrestorevol},
    {"restorecdvol", CmdRestorecdvol},
};
const CommandTable cdCommands{kCdCommandList};
