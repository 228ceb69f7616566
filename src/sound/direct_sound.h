// The 52 numbered channels, each holding one whole decoded sound, and the music
// thread that lowers the music while a voice plays and chains the two parts of loopbgm.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct SoundDevice {
    bool initialised = false;
    int32_t attenuation[52] = {};
    bool hasBuffer[52] = {};
    bool looping[52] = {};
    bool active[52] = {};
};
extern SoundDevice soundDevice;

// The lock that loopbgm, its stop and the music thread's chaining share. Recursive:
// a fade inside loopbgmstop handles window messages, and closing the window stops
// all sound again on the same thread.
struct MusicLock {
    std::recursive_mutex mutex;
    std::atomic<int> depth{0};
    std::atomic<bool> held{false};
    void lock() {
        mutex.lock();
        held = ++depth > 0;
    }
    void unlock() {
        held = --depth > 0;
        mutex.unlock();
    }
};

struct MusicThreadState {
    std::atomic<int32_t> loopMusicState{0};   // 0 none, 1 intro (channel 50), 2 loop part (51)
    std::atomic<uint32_t> lastDuckTime{0};
    std::atomic<bool> musicFading{false};
    std::atomic<bool> soundShutdown{false};
    MusicLock musicLock;
};
extern MusicThreadState musicThread;

// Attenuation 0..100 as hundredths of a decibel: 100 is -10000, any other a is a * -25.
int32_t AttenuationToCentibels(int32_t attenuation);

void CreateDevice();
// Decodes the whole file into channel ch (a name ending in "ogg" as Ogg Vorbis, anything
// else as a WAV file); false, silently, when it cannot be read.
bool LoadChannel(int ch, const std::string& cp932Name, const std::vector<uint8_t>& bytes);
void StartChannel(int ch, bool loop);
void StopChannel(int ch);
void SetChannelVolume(int ch, int32_t attenuation);
bool ChannelStillPlaying(int ch);
// The channel table under its lock, for readers on the engine thread.
bool ChannelLooping(int ch);
// The looping flag of a channel that another player (the Ogg library) plays.
void SetChannelLooping(int ch, bool loop);
bool DeviceExists();
void ReleaseDevice();
void StartMusicThread();
// Ends the music thread (the device is being released); a later start begins anew.
void StopMusicThread();

// Brings the null output up to the engine clock, running the music thread's passes
// that fall due on the way; nothing when a device mixes on its own. Every sound
// operation calls it first, so that a change is heard at the engine time it happens.
void SyncSound();
// The 30 ms tick: one-shot channels 0 to 48 that have finished are released.
void ReleaseFinishedChannels();
