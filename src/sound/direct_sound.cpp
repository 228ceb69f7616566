/*
 * Keeps the channel table in step with the mixer's voices and runs the repeated pass that ducks
 * the music under channel 0 and moves loopbgm from channel 50 to 51. Operations that change a
 * channel's sound or volume first bring the output up to the engine clock, then take the device
 * lock and change table and mixer together. When the audio device pulls by itself, passes run
 * through StartPassThread; otherwise SyncSound runs them on the engine thread as it advances the
 * output. A pass takes musicLock before deviceLock, and other code needing both must keep that
 * order.
 */
#include "sound/direct_sound.h"

#include <memory>

#include "engine/engine_state.h"
#include "platform/audio_out.h"
#include "platform/host.h"
#include "platform/pass_thread.h"
#include "sound/mixer.h"
#include "sound/sound.h"

SoundDevice soundDevice;
MusicThreadState musicThread;

namespace {

// The channel table is shared with the music thread.
std::recursive_mutex deviceLock;
using Hold = std::lock_guard<std::recursive_mutex>;

// nextPass is the engine time in ms of the next simulated pass; syncing marks a SyncSound in
// progress.
struct ThreadRunner {
    bool started = false;
    bool simulated = false;   // the null output runs the passes on the engine clock
    uint32_t nextPass = 0;
    bool syncing = false;
};
ThreadRunner runner;

// One pass of the music thread; returns the pause before the next one.
uint32_t MusicThreadPass(uint32_t now, bool onEngineThread) {
    uint32_t pause = 50;
    // The quit flag belongs to the engine thread; only a simulated pass reads it.
    bool quitting = onEngineThread && engine.quitRequested;
    if (sound.bgmDownMode != 0 && !quitting) {
        pause = 5;
        if (!musicThread.musicFading) {
            // Attenuation is turned round into volume here. With bgmAttenuation 20, stored is 80,
            // and a playing voice lowers the music by 2 at a time until it reaches 40.
            int32_t stored = 100 - sound.bgmAttenuation;
            int32_t current = 100 - sound.currentMusicAttenuation;
            // The query also releases channel 0 once its sound has ended.
            bool voice = ChannelStillPlaying(0);
            bool due = now - musicThread.lastDuckTime > 8;
            if (voice && current > stored / 2 && due) {
                int32_t a = sound.currentMusicAttenuation + 2;
                // Keeps the step from passing full attenuation: from 99 the sum is 101, the volume
                // -1 is below 0, and a becomes 100.
                if (100 - a < stored / 4) a = 100 - stored / 2;
                SetMusicVolume(a);
                musicThread.lastDuckTime = now;
            } else if (!voice && sound.currentMusicAttenuation != sound.bgmAttenuation && due) {
                int32_t a = sound.currentMusicAttenuation - 2;
                // The way back up stops exactly at the set attenuation instead of overshooting it.
                if (a < sound.bgmAttenuation) a = sound.bgmAttenuation;
                SetMusicVolume(a);
                musicThread.lastDuckTime = now;
            }
        }
    }
    // Both duties run in every pass, so that loopbgm also chains while ducking is on.
    if (musicThread.loopMusicState == 1) {
        // On the engine thread the lock may be held by the very command that is running;
        // the real thread would wait for it, so the pass leaves the chaining for later.
        if (onEngineThread && musicThread.musicLock.held) return 5;
        std::lock_guard<MusicLock> hold(musicThread.musicLock);
        Hold device(deviceLock);
        bool ended = false;
        if (soundDevice.initialised && soundDevice.active[50] && !soundDevice.looping[50]) {
            // Taking the end signal consumes it, so the result is kept for the test below.
            // StopChannel then frees the intro's sound.
            ended = MixerTakeEnd(50);
            if (ended) StopChannel(50);
        }
        // An intro that could not be loaded never ends; the loop part starts at once.
        if (!soundDevice.initialised || !soundDevice.active[50] || soundDevice.looping[50] || ended ||
            !soundDevice.hasBuffer[50]) {
            // The mixer has usually started the loop part at the intro's last sample.
            if (!MixerPlaying(51)) {
                MixerClearEnd(51);
                MixerPlay(51, true);
            }
            // The table is updated even when the mixer started the voice by itself; state 2 keeps
            // later passes out of this block.
            soundDevice.looping[51] = true;
            soundDevice.active[51] = true;
            musicThread.loopMusicState = 2;
        }
        pause = 5;
    }
    return pause;
}

uint32_t ThreadPass(uint32_t now) { return MusicThreadPass(now, false); }

void Shutdown() {
    ReleaseDevice();
    StopMusicThread();
    SoundAtExit();
}

}  // namespace

// 40 gives -1000 and 99 gives -2475, so the last step to 100 is a jump down to -10000.
int32_t AttenuationToCentibels(int32_t attenuation) {
    return attenuation == 100 ? -10000 : attenuation * -25;
}

// Once initialised, further calls leave the table and hooks alone; after ReleaseDevice the next
// call sets them up anew.
void CreateDevice() {
    Hold hold(deviceLock);
    if (soundDevice.initialised) return;
    soundDevice.initialised = true;
    for (int32_t& a : soundDevice.attenuation) a = 0;
    SetAudioRender(MixerRender);
    SetAudioShutdownHook(Shutdown);
}

bool LoadChannel(int ch, const std::string& name, const std::vector<uint8_t>& bytes) {
    if (!ValidChannel(ch)) return false;
    SyncSound();
    CreateDevice();
    Hold hold(deviceLock);
    if (!soundDevice.initialised) return false;
    // The old sound goes before decoding starts, so a failed load leaves the channel empty.
    StopChannel(ch);
    auto pcm = std::make_shared<PcmSound>();
    bool ogg = name.size() >= 3 && (name[name.size() - 3] | 0x20) == 'o' &&
               (name[name.size() - 2] | 0x20) == 'g' && (name[name.size() - 1] | 0x20) == 'g';
    if (ogg) {
        if (SniffSoundFormat(bytes) != SoundFormat::Ogg || !DecodeWholeSound(bytes, pcm.get())) return false;
        // An Ogg buffer is at least one second long; the tail is silence.
        if (pcm->Frames() < kOutputRate) pcm->samples.resize(size_t(kOutputRate) * 2, 0);
    } else if (!DecodeChannelWav(bytes, pcm.get())) {
        return false;
    }
    MixerLoad(ch, std::move(pcm));
    // The mixer keeps a voice's gain across loads, so the previous sound's volume must be cleared
    // here.
    MixerSetCentibels(ch, 0);
    soundDevice.hasBuffer[ch] = true;
    return true;
}

void StartChannel(int ch, bool loop) {
    if (!ValidChannel(ch)) return;
    SyncSound();
    Hold hold(deviceLock);
    // Releasing a voice that was playing leaves an end signal behind; uncleared,
    // ChannelStillPlaying would stop the new sound at once.
    MixerClearEnd(ch);
    soundDevice.looping[ch] = loop;
    soundDevice.active[ch] = true;
    // Channel 0 takes the voice setting and 1 to 49 the effect setting; 50 and 51 keep the volume
    // they have.
    if (ch == 0) SetChannelVolume(0, sound.voiceAttenuation);
    else if (ch < 50) SetChannelVolume(ch, sound.seAttenuation);
    if (soundDevice.hasBuffer[ch]) MixerPlay(ch, loop);
}

// Stopping also frees the decoded sound, so the channel needs LoadChannel before it can be heard
// again.
void StopChannel(int ch) {
    if (!ValidChannel(ch)) return;
    SyncSound();
    Hold hold(deviceLock);
    soundDevice.active[ch] = false;
    if (!soundDevice.hasBuffer[ch]) return;
    soundDevice.hasBuffer[ch] = false;
    MixerRelease(ch);
}

void SetChannelVolume(int ch, int32_t attenuation) {
    if (!ValidChannel(ch)) return;
    SyncSound();
    Hold hold(deviceLock);
    soundDevice.attenuation[ch] = attenuation;
    if (soundDevice.hasBuffer[ch]) MixerSetCentibels(ch, AttenuationToCentibels(attenuation));
}

// Not a plain query: it consumes the end signal and stops a finished channel. A looping channel
// reports false.
bool ChannelStillPlaying(int ch) {
    if (!ValidChannel(ch)) return false;
    SyncSound();
    Hold hold(deviceLock);
    if (!soundDevice.initialised || !soundDevice.active[ch] || soundDevice.looping[ch]) return false;
    if (!MixerTakeEnd(ch)) return true;
    StopChannel(ch);
    return false;
}

bool ChannelLooping(int ch) {
    if (!ValidChannel(ch)) return false;
    Hold hold(deviceLock);
    return soundDevice.looping[ch];
}

void SetChannelLooping(int ch, bool loop) {
    if (!ValidChannel(ch)) return;
    Hold hold(deviceLock);
    soundDevice.looping[ch] = loop;
}

bool DeviceExists() {
    Hold hold(deviceLock);
    return soundDevice.initialised;
}

void ReleaseDevice() {
    SyncSound();
    // From here SyncSound runs no simulated passes until StartMusicThread clears the flag.
    musicThread.soundShutdown = true;
    Hold hold(deviceLock);
    if (!soundDevice.initialised) return;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        soundDevice.active[ch] = false;
        if (soundDevice.hasBuffer[ch]) MixerRelease(ch);
        soundDevice.hasBuffer[ch] = false;
    }
    soundDevice.initialised = false;
}

void StartMusicThread() {
    if (runner.started) return;
    runner.started = true;
    musicThread.soundShutdown = false;
    CreateDevice();
    if (AudioDevicePulls()) {
        StartPassThread(ThreadPass);
    } else {
        runner.simulated = true;
        runner.nextPass = host->NowMs();
    }
}

void StopMusicThread() {
    musicThread.soundShutdown = true;
    StopPassThread();
    runner.started = false;
    runner.simulated = false;
}

void SyncSound() {
    // A pass calls channel functions that call SyncSound again; the syncing flag makes those inner
    // calls return.
    if (AudioDevicePulls() || runner.syncing || !host) return;
    runner.syncing = true;
    struct Done {
        ~Done() { runner.syncing = false; }
    } done;
    uint32_t now = host->NowMs();
    // The signed difference survives the clock's wrap: nextPass 0xFFFFFFFE and now 3 differ by 5,
    // so the pass is due.
    while (runner.simulated && !musicThread.soundShutdown && int32_t(now - runner.nextPass) >= 0) {
        // Audio is rendered up to the pass's own time first, so the pass sees the sounds that
        // ended by then. With passes due at 1000 and 1050 and now 1070, the output advances to
        // 1000, 1050 and finally 1070.
        PullAudioTo(runner.nextPass);
        runner.nextPass += MusicThreadPass(runner.nextPass, true);
    }
    PullAudioTo(now);
}

// Goes by the voice having fallen silent and leaves the end signal unread. Channel 50 is out of
// range because the music pass must see its end itself.
void ReleaseFinishedChannels() {
    SyncSound();
    Hold hold(deviceLock);
    for (int ch = 0; ch <= 48; ++ch)
        if (soundDevice.hasBuffer[ch] && soundDevice.active[ch] && !soundDevice.looping[ch] && !MixerPlaying(ch))
            StopChannel(ch);
}
