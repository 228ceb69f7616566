// The music thread, the device thread and the engine thread share the channels; the
// sanitizer tier runs these tests under ThreadSanitizer to check the locking. Each test
// starts from the sound of a fresh process, whatever ran before it, on a clock of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/audio_out.h"
#include "platform/host.h"

#include "sound/direct_sound.h"
#include "sound/mixer.h"
#include "sound/sound.h"
#include "sound/sound_support.h"

namespace {

uint32_t virtualMs = 0;
uint32_t VirtualNow() { return virtualMs; }

uint32_t RealNow() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::vector<uint8_t> Wav(int frames) {
    std::string wav = Encoded(SquareTone(frames, 2), 2, 44100, SoundEncoding::Pcm16);
    return std::vector<uint8_t>(wav.begin(), wav.end());
}

// A host of nothing but a clock; "headless", so that no audio device opens for it.
struct SoundThreads : testing::Test {
    Host clock{};
    const Host* saved = host;
    void Use(uint32_t (*now)(), const char* name) {
        clock.name = name;
        clock.NowMs = now;
        host = &clock;
        StopMusicThread();
        ResetMixer();
        sound.bgmAttenuation = 0;
        sound.bgmDownMode = 0;
        musicThread.loopMusicState = 0;
        musicThread.musicFading = false;
        OpenAudioOut("");
        CreateDevice();
        SetMusicVolume(0);
    }
    void TearDown() override {
        sound.bgmDownMode = 0;
        musicThread.loopMusicState = 0;
        for (int ch : {0, 1, 2, 3, 4, 5, 50, 51}) StopChannel(ch);
        CloseAudioOut(host->NowMs());   // stops and joins the music thread
        ResetMixer();
        host = saved;
    }
};

// The engine thread plays and stops channels while a device pulls the mix and the music
// thread sets the music volume, as on a desktop (where the engine thread never mixes).
TEST_F(SoundThreads, ChannelsSurviveThreeThreads) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Use(RealNow, "test desktop");
    if (!AudioDevicePulls()) GTEST_SKIP() << "no dummy audio device";
    std::vector<uint8_t> bytes = Wav(500);
    std::atomic<bool> done{false};
    std::atomic<int> loudBlocks{0}, volumeChanges{0};
    // As the device's callback does, beside the dummy device's own.
    std::thread device([&] {
        std::vector<int16_t> block(256 * 2);
        while (!done) {
            MixerRender(block.data(), 256);
            for (int16_t s : block)
                if (s != 0) {
                    ++loudBlocks;
                    break;
                }
        }
    });
    // As the music thread's ducking does.
    std::thread music([&] {
        for (int i = 0; !done; ++i) {
            SetMusicVolume(i % 100);
            ChannelStillPlaying(0);
            ++volumeChanges;
        }
    });
    // Round r plays channel r % 6, looping when r is even, and stops it when r % 3 is 0.
    for (int round = 0; round < 300; ++round) {
        int ch = round % 6;
        ASSERT_TRUE(LoadChannel(ch, "x.wav", bytes));
        StartChannel(ch, round % 2 == 0);
        SetChannelVolume(ch, round % 100);
        ChannelStillPlaying(ch);
        if (round % 3 == 0) StopChannel(ch);
    }
    while (loudBlocks == 0 || volumeChanges == 0) std::this_thread::yield();
    done = true;
    device.join();
    music.join();
    // The last rounds: 294 and 297 stopped channels 0 and 3; 296 and 298 left 2 and 4
    // looping.
    for (int ch : {0, 3}) EXPECT_FALSE(MixerPlaying(ch)) << ch;
    for (int ch : {2, 4}) {
        EXPECT_TRUE(MixerPlaying(ch)) << ch;
        EXPECT_TRUE(ChannelLooping(ch)) << ch;
    }
}

// Without a device the music thread's passes run on the engine clock: the loop part
// follows the intro, and the music ducks under a voice by 2 every pass and comes back.
TEST_F(SoundThreads, MusicPassesOnTheEngineClock) {
    virtualMs = 5000;
    Use(VirtualNow, "headless");
    StartMusicThread();
    ASSERT_FALSE(AudioDevicePulls());
    ASSERT_TRUE(LoadChannel(50, "intro.wav", Wav(2205)));   // 50 ms
    ASSERT_TRUE(LoadChannel(51, "loop.wav", Wav(2205)));
    StartChannel(50, false);
    musicThread.loopMusicState = 1;
    virtualMs += 40;
    SyncSound();
    EXPECT_EQ(musicThread.loopMusicState, 1) << "the intro plays on";
    virtualMs += 20;
    SyncSound();
    EXPECT_EQ(musicThread.loopMusicState, 2) << "the loop part follows the intro's end";

    sound.bgmDownMode = 1;
    ASSERT_TRUE(LoadChannel(0, "voice.wav", Wav(44100 * 5)));
    StartChannel(0, false);
    virtualMs += 1000;
    SyncSound();
    EXPECT_EQ(sound.currentMusicAttenuation, 50) << "ducked to half of full volume";
    StopChannel(0);
    virtualMs += 1000;
    SyncSound();
    EXPECT_EQ(sound.currentMusicAttenuation, 0) << "back to full volume";
}

bool WaitFor(bool (*done)()) {
    for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// A desktop run: SDL's dummy device pulls the mix on its thread and the music thread
// runs for real beside the engine's, ducking the music under a voice and chaining the
// loop part.
TEST_F(SoundThreads, MusicThreadRunsBesideADevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Use(RealNow, "test desktop");
    if (!AudioDevicePulls()) GTEST_SKIP() << "no dummy audio device";
    StartMusicThread();
    ASSERT_TRUE(LoadChannel(50, "intro.wav", Wav(2205)));
    ASSERT_TRUE(LoadChannel(51, "loop.wav", Wav(2205)));
    StartChannel(50, false);
    musicThread.loopMusicState = 1;
    EXPECT_TRUE(WaitFor([] { return musicThread.loopMusicState == 2; }));
    sound.bgmDownMode = 1;
    ASSERT_TRUE(LoadChannel(0, "voice.wav", Wav(44100 * 5)));
    StartChannel(0, false);
    EXPECT_TRUE(WaitFor([] { return sound.currentMusicAttenuation == 50; }));
    StopChannel(0);
    EXPECT_TRUE(WaitFor([] { return sound.currentMusicAttenuation == 0; }));
}

}  // namespace
