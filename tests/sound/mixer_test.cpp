/*
 * Drives the mixer through its free functions and checks the exact samples it renders. A test
 * loads a PCM sound into a numbered voice, starts it and pulls interleaved stereo frames, then
 * compares them with values worked out by hand. Voices keep their position between render calls,
 * so what a test hears depends on what it rendered before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "sound/mixer.h"

namespace {

// A ramp whose every frame differs, so a repeated or skipped frame shows.
std::shared_ptr<PcmSound> Ramp(int frames) {
    // The left channel starts at 1, not 0, so silence cannot pass for a frame. Right is its
    // negative.
    auto pcm = std::make_shared<PcmSound>();
    for (int i = 0; i < frames; ++i) {
        pcm->samples.push_back(int16_t(1 + i));
        pcm->samples.push_back(int16_t(-1 - i));
    }
    return pcm;
}

std::vector<int16_t> Render(int frames, int block = 100) {
    std::vector<int16_t> out(size_t(frames) * 2);
    // The last block is cut to the frames left: 80 frames in blocks of 30 render as 30, 30 and 20.
    for (int at = 0; at < frames; at += block) MixerRender(out.data() + 2 * at, std::min(block, frames - at));
    return out;
}

// Voices are global to the mixer, so it is reset on both sides of each test.
struct MixerTest : ::testing::Test {
    void SetUp() override { ResetMixer(); }
    void TearDown() override { ResetMixer(); }
};

TEST_F(MixerTest, LoopJoinsSampleToSample) {
    MixerLoad(3, Ramp(37));
    MixerPlay(3, true);
    // Blocks that do not divide the loop length, so the join falls inside a block.
    std::vector<int16_t> out = Render(37 * 5 + 11, 64);
    for (int i = 0; i < 37 * 5 + 11; ++i) ASSERT_EQ(out[size_t(2 * i)], 1 + i % 37) << "frame " << i;
    EXPECT_TRUE(MixerPlaying(3));
    EXPECT_FALSE(MixerTakeEnd(3));
}

TEST_F(MixerTest, OneShotEndsWithItsSignal) {
    MixerLoad(7, Ramp(50));
    MixerPlay(7, false);
    // The sound ends at frame 50, inside the second block (frames 30 to 59); the rest must be
    // silent.
    std::vector<int16_t> out = Render(80, 30);
    EXPECT_EQ(out[2 * 49], 50);
    EXPECT_EQ(out[2 * 50], 0);
    EXPECT_FALSE(MixerPlaying(7));
    EXPECT_TRUE(MixerTakeEnd(7));
    EXPECT_FALSE(MixerTakeEnd(7));   // read once
    // Played to the end, it starts again from its beginning.
    MixerPlay(7, false);
    EXPECT_EQ(Render(1)[0], 1);
}

TEST_F(MixerTest, StoppingRaisesTheEndSignalOnlyWhenPlaying) {
    MixerLoad(1, Ramp(50));
    MixerRelease(1);
    EXPECT_FALSE(MixerTakeEnd(1));
    MixerLoad(1, Ramp(50));
    MixerPlay(1, true);
    Render(10);
    MixerRelease(1);
    EXPECT_TRUE(MixerTakeEnd(1));
    EXPECT_FALSE(MixerHasSound(1));
}

TEST_F(MixerTest, CentibelsFollowTheDecibelRule) {
    struct Case {
        int32_t centibels;
        double gain;
    };
    // Gain is 10^(centibels/2000), so -600 gives 0.5012. Values above 0 are held at full volume.
    const Case cases[] = {{0, 1.0}, {-600, 0.5012}, {-2000, 0.1}, {-2475, 0.0579}, {-10000, 0.0}, {500, 1.0}};
    auto loud = std::make_shared<PcmSound>();
    loud->samples.assign(200, 20000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.centibels);
        MixerLoad(0, loud);
        MixerSetCentibels(0, c.centibels);
        MixerPlay(0, true);
        EXPECT_NEAR(Render(10)[0], 20000 * c.gain, 1.0);
    }
}

TEST_F(MixerTest, ChainedVoiceStartsAtTheNextSample) {
    MixerLoad(50, Ramp(30));
    auto second = std::make_shared<PcmSound>();
    for (int i = 0; i < 20; ++i) second->samples.insert(second->samples.end(), {int16_t(1000 + i), 0});
    MixerLoad(51, second);
    MixerChainOnEnd(50, 51);
    MixerPlay(50, false);
    std::vector<int16_t> out = Render(100, 64);
    for (int i = 0; i < 100; ++i) {
        // Voice 51 is never played directly: the chain starts it at frame 30, mid-block, and loops
        // it, so frame 50 is 1000 again.
        int want = i < 30 ? 1 + i : 1000 + (i - 30) % 20;
        ASSERT_EQ(out[size_t(2 * i)], want) << "frame " << i;
    }
    EXPECT_TRUE(MixerPlaying(51));
    EXPECT_TRUE(MixerTakeEnd(50));
}

TEST_F(MixerTest, SumsClipInsteadOfWrapping) {
    auto loud = std::make_shared<PcmSound>();
    loud->samples.assign(20, 30000);
    for (int v : {0, 1, 2}) {
        MixerLoad(v, loud);
        MixerPlay(v, true);
    }
    // The sum is 90000, which would wrap to 24464 in 16 bits.
    EXPECT_EQ(Render(5)[0], 32767);
}

TEST_F(MixerTest, CdGainScalesOnlyTheCdVoice) {
    auto loud = std::make_shared<PcmSound>();
    loud->samples.assign(20, 10000);
    MixerLoad(kCdVoice, loud);
    MixerPlay(kCdVoice, true);
    MixerSetCdGain(0.5f);
    EXPECT_EQ(Render(5)[0], 5000);
    MixerLoad(4, loud);
    MixerPlay(4, true);
    // 5000 from the CD voice plus an unscaled 10000; a gain on both would give 10000.
    EXPECT_EQ(Render(5)[0], 15000);
}

}  // namespace
