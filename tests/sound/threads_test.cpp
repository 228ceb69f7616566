// The music thread, the device thread and the engine thread share the channels; run
// under ThreadSanitizer to check the locking.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/audio_out.h"
#include "platform/host.h"

#include "sound/direct_sound.h"
#include "sound/mixer.h"
#include "sound/sound.h"
#include "sound/sound_support.h"

namespace {

TEST(SoundThreads, ChannelsSurviveThreeThreads) {
    std::string wav = Encoded(SquareTone(500, 2), 2, 44100, SoundEncoding::Pcm16);
    std::vector<uint8_t> bytes(wav.begin(), wav.end());
    CreateDevice();
    std::atomic<bool> done{false};
    // As the device's callback does.
    std::thread device([&] {
        std::vector<int16_t> block(256 * 2);
        while (!done) MixerRender(block.data(), 256);
    });
    // As the music thread's ducking does.
    std::thread music([&] {
        for (int i = 0; !done; ++i) {
            SetMusicVolume(i % 100);
            ChannelStillPlaying(0);
        }
    });
    for (int round = 0; round < 300; ++round) {
        int ch = round % 6;
        ASSERT_TRUE(LoadChannel(ch, "x.wav", bytes));
        StartChannel(ch, round % 2 == 0);
        SetChannelVolume(ch, round % 100);
        ChannelStillPlaying(ch);
        if (round % 3 == 0) StopChannel(ch);
    }
    done = true;
    device.join();
    music.join();
    for (int ch = 0; ch < 6; ++ch) StopChannel(ch);
    SetMusicVolume(0);
    ResetMixer();
}

uint32_t RealNow() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool WaitFor(bool (*done)()) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// A desktop run: SDL's dummy device pulls the mix on its thread and the music thread
// runs for real, ducking the music under a voice and chaining the loop part.
TEST(SoundThreads, MusicThreadRunsBesideADevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Host desktop{};
    desktop.name = "test desktop";
    desktop.NowMs = RealNow;
    const Host* saved = host;
    host = &desktop;
    OpenAudioOut("");
    if (!AudioDevicePulls()) {
        host = saved;
        GTEST_SKIP() << "no dummy audio device";
    }
    std::string shortWav = Encoded(SquareTone(2205, 2), 2, 44100, SoundEncoding::Pcm16);
    std::string longWav = Encoded(SquareTone(44100 * 5, 2), 2, 44100, SoundEncoding::Pcm16);
    std::vector<uint8_t> intro(shortWav.begin(), shortWav.end()), voice(longWav.begin(), longWav.end());
    CreateDevice();
    StopMusicThread();   // one simulated on the engine clock by an earlier test
    StartMusicThread();
    ASSERT_TRUE(LoadChannel(50, "intro.wav", intro));
    ASSERT_TRUE(LoadChannel(51, "loop.wav", intro));
    StartChannel(50, false);
    musicThread.loopMusicState = 1;
    EXPECT_TRUE(WaitFor([] { return musicThread.loopMusicState == 2; }));
    sound.bgmAttenuation = 0;   // earlier tests in this process may have left volumes set
    SetMusicVolume(0);
    sound.bgmDownMode = 1;
    ASSERT_TRUE(LoadChannel(0, "voice.wav", voice));
    StartChannel(0, false);
    EXPECT_TRUE(WaitFor([] { return sound.currentMusicAttenuation >= 50; }));
    StopChannel(0);
    EXPECT_TRUE(WaitFor([] { return sound.currentMusicAttenuation == 0; }));
    sound.bgmDownMode = 0;
    musicThread.loopMusicState = 0;
    StopChannel(51);
    StopChannel(50);
    CloseAudioOut(RealNow());   // stops and joins the music thread
    host = saved;
    ResetMixer();
}

}  // namespace
