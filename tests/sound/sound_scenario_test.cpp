// The sound commands heard through --audio-out captures on the virtual clock.
#include <gtest/gtest.h>

#include <cmath>

#include "sound/sound_game.h"

namespace {

// One side only, so that two sounds can be told apart in the capture.
std::vector<int16_t> OneSide(const std::vector<int16_t>& mono, bool left) {
    // The buffer starts as zeros, so the side not chosen stays silent. Peak reads only left
    // samples and PeakRight only right ones, which lets a test measure two overlapping sounds
    // separately.
    std::vector<int16_t> s(mono.size() * 2, 0);
    for (size_t i = 0; i < mono.size(); ++i) s[2 * i + (left ? 0 : 1)] = mono[i];
    return s;
}

// The capture must end on the very frame of the last clock reading, so neither the box that
// reports the time nor the end of the script may add sound time. FramesAt rounds down: a reading
// of 1234 ms gives 54419 frames.
TEST(SoundCapture, LastsExactlyAsLongAsTheRun) {
    SoundGame g;
    g.Run("wait 1234\n@T 0");
    ASSERT_EQ(g.result.status, 0) << g.result.err;
    ASSERT_EQ(g.times.size(), 1u);
    EXPECT_EQ(g.Frames(), FramesAt(g.times[0]));
    EXPECT_EQ(FirstSound(g.capture), -1);
}

TEST(SoundCapture, ToneStartsAndStopsAtTheRightSample) {
    SoundGame g;
    // 88200 frames are two seconds, far longer than the 250 ms it plays, so the end found below
    // can only come from dwavestop.
    g.Wav("tone.wav", SquareTone(88200, 2));
    g.Run("wait 100\n@T 0\ndwave 1,\"tone.wav\"\nwait 250\n@T 1\ndwavestop 1\nwait 100");
    ASSERT_EQ(g.result.status, 0) << g.result.err;
    ASSERT_EQ(g.times.size(), 2u);
    EXPECT_EQ(FirstSound(g.capture), FramesAt(g.times[0]));
    EXPECT_EQ(EndOfSound(g.capture), FramesAt(g.times[1]));
    // The file's samples, unchanged.
    std::vector<int16_t> tone = SquareTone(1000, 2);
    // A frame is two interleaved samples, hence the offset of 2 * at. The comparison covers 1000
    // frames on both sides and would catch scaling, a shift or swapped samples, which the edge
    // checks above cannot.
    int64_t at = FramesAt(g.times[0]);
    EXPECT_TRUE(std::equal(tone.begin(), tone.end(), g.capture.begin() + 2 * at));
}

TEST(SoundCapture, OneShotEndsOnItsOwnAndLoopRepeatsWithoutGap) {
    SoundGame g;
    std::vector<int16_t> loop = SquareTone(1000, 2, 40);
    // The wave repeats every 40 frames and the added ramp every 7, so the left pattern recurs only
    // after 280 frames, and a loop seam that is off by a few frames shows as a mismatch. The ramp
    // adds at most 6 to plus or minus 8000, so no left sample becomes zero.
    for (size_t i = 0; i < loop.size(); i += 2) loop[i] = int16_t(loop[i] + int(i / 2) % 7);   // every frame different
    g.Wav("loop.wav", loop);
    g.Wav("short.wav", SquareTone(4410, 2));
    g.Run("@T 0\ndwaveloop 1,\"loop.wav\"\nwait 500\n@T 1\ndwavestop 1\n@T 2\ndwave 2,\"short.wav\"\nwait 300");
    ASSERT_EQ(g.times.size(), 3u);
    int64_t start = FramesAt(g.times[0]), stop = FramesAt(g.times[1]);
    // The 500 ms wait is about 22050 frames, or 22 turns of the 1000-frame loop. Without this
    // check an empty or short range would let the comparison below pass having tested little.
    ASSERT_GT(stop - start, 20000);
    for (int64_t i = start; i < stop; ++i)
        ASSERT_EQ(g.capture[size_t(2 * i)], loop[size_t(2 * ((i - start) % 1000))]) << "frame " << i;
    int64_t shot = FramesAt(g.times[2]);
    // The search begins at the stop, so it also proves that the loop left nothing between
    // dwavestop and the next sound. The short file is 4410 frames, 100 ms, and the 300 ms wait
    // leaves room to see it end unaided.
    EXPECT_EQ(FirstSound(g.capture, stop), shot);
    EXPECT_EQ(EndOfSound(g.capture), shot + 4410);
}

TEST(SoundCapture, CompressedAndOtherRateFilesPlay) {
    struct Case {
        const char* name;
        int rate;
        SoundEncoding encoding;
    };
    const Case cases[] = {
        {"ima.wav", 22050, SoundEncoding::ImaAdpcm},
        {"ms.wav", 44100, SoundEncoding::MsAdpcm},
        {"ulaw.wav", 8000, SoundEncoding::Ulaw},
        {"alaw.wav", 11025, SoundEncoding::Alaw},
        {"tone.ogg", 44100, SoundEncoding::Vorbis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundGame g;
        // c.rate / 2 frames last half a second at every rate, so the same time windows serve all
        // the cases.
        g.Wav(c.name, SineTone(c.rate / 2, 1, c.rate, 300), 1, c.rate, c.encoding);
        g.Run("@T 0\ndwave 1,\"" + std::string(c.name) + "\"\nwait 1500");
        ASSERT_EQ(g.result.status, 0) << g.result.err;
        ASSERT_EQ(g.times.size(), 1u);
        // The sine peaks at 8000; asking only for more than 6000 leaves room for what lossy
        // encodings do to the samples. Silence is required from 700 ms, 200 ms after the nominal
        // end.
        EXPECT_GT(g.Peak(g.times[0], g.times[0] + 400), 6000);
        EXPECT_EQ(g.Peak(g.times[0] + 700, g.times[0] + 1500), 0);
    }
}

TEST(SoundCapture, ShortOggHoldsItsChannelForOneSecond) {
    SoundGame g;
    g.Wav("blip.ogg", SineTone(4410, 1, 44100, 300), 1, 44100, SoundEncoding::Vorbis);
    // chvol on a channel that has ended and been released does nothing; one that still
    // holds its one-second buffer is stopped by chvol -1.
    g.Run("@T 0\ndwave 4,\"blip.ogg\"\nwait 500\nchvol 4,-1\ndwave 5,\"blip.ogg\"\nwait 50\nchvol 5,-1\nwait 300");
    ASSERT_EQ(g.times.size(), 1u);
    EXPECT_GT(g.Peak(g.times[0], g.times[0] + 100), 6000);
    EXPECT_EQ(g.Peak(g.times[0] + 150, g.times[0] + 500), 0);
    // The second blip starts at 500 ms and would last until 600 ms by itself. The silent window
    // below opens at 560 ms, so it overlaps 40 ms that would still sound if chvol had not stopped
    // channel 5.
    int64_t second = g.times[0] + 500;
    EXPECT_GT(g.Peak(second, second + 40), 6000);
    EXPECT_EQ(g.Peak(second + 60, second + 300), 0);   // chvol 5,-1 cut the blip short
}

TEST(SoundCapture, VolumesFollowTheDecibelRule) {
    SoundGame g;
    // Ten seconds of tone outlast the whole script, so no measuring window meets the loop's seam.
    g.Wav("tone.wav", SquareTone(441000, 2));
    // Channel 0 takes the voice volume, 1 to 49 the effect volume, chvol one channel.
    g.Run("voicevol 80\nsevol 50\n@T 0\ndwaveloop 0,\"tone.wav\"\nwait 100\ndwavestop 0\n"
          "@T 1\ndwaveloop 7,\"tone.wav\"\nwait 100\nchvol 7,99\n@T 2\nwait 100\nchvol 7,0\n@T 3\nwait 100\n"
          "sevol 100\n@T 4\nwait 100\ndwavestop 7\ngetvoicevol %20\ngetsevol %21\nitoa $9,%20\nmesbox $9,\"v\"\n"
          "itoa $9,%21\nmesbox $9,\"v\"");
    ASSERT_EQ(g.result.status, 0) << g.result.err;
    ASSERT_EQ(g.times.size(), 5u);
    // Each level is held for 100 ms; leaving out 10 ms at both ends keeps a neighbouring level out
    // of the peak.
    auto level = [&](int i) { return g.Peak(g.times[size_t(i)] + 10, g.times[size_t(i)] + 90); };
    // Attenuation is 100 minus the volume, and each point is a quarter of a decibel. Volume 80
    // gives attenuation 20, 5 dB, and a peak of about 4499; volume 50 gives 12.5 dB and about
    // 1897. Attenuation 100 is outside this formula, which would give about 450 where the test
    // wants silence.
    auto want = [](int attenuation) { return int(std::lround(8000 * std::pow(10.0, attenuation * -25 / 2000.0))); };
    EXPECT_NEAR(level(0), want(20), 2);   // voice 80
    EXPECT_NEAR(level(1), want(50), 2);   // effects 50
    // chvol replaces the level that sevol gave the channel and does not scale it: the peak goes up
    // from about 1897 to about 7773.
    EXPECT_NEAR(level(2), want(1), 2);    // chvol 99
    EXPECT_EQ(level(3), 0);               // chvol 0: attenuation 100 is silence
    EXPECT_EQ(level(4), 8000);            // sevol 100 applies to the playing channel
    // The two boxes titled "v" carry the volumes read back. They land in errors because Run puts
    // every box not titled "t" there, so here they are results and not failures.
    ASSERT_EQ(g.errors.size(), 2u);
    EXPECT_EQ(g.errors[0].text, "80");
    EXPECT_EQ(g.errors[1].text, "100");
}

TEST(SoundCapture, MusicFadesOverItsTime) {
    SoundGame g;
    // The file is one second long, yet it must still sound at the last fade step, about 1200 ms
    // after it began, so this test also depends on bgm looping.
    g.Wav("music.wav", SquareTone(44100, 2));
    // bgmstop and bgm hold the script until their fade is over, which is why the clock readings on
    // either side of them measure the fade. Setting bgmfadeout to 0 in between makes the second
    // bgmstop immediate.
    g.Run("bgmfadeout 1000\nbgm \"music.wav\"\nwait 200\n@T 0\nbgmstop\n@T 1\nwait 200\n"
          "bgmfadeout 0\nbgmfadein 500\n@T 2\nbgm \"music.wav\"\n@T 3\nwait 300\nbgmstop\n@T 4\nwait 100");
    ASSERT_EQ(g.result.status, 0) << g.result.err;
    ASSERT_EQ(g.times.size(), 5u);
    // 100 steps of 10 ms.
    EXPECT_NEAR(double(g.times[1] - g.times[0]), 1000, 15);
    EXPECT_EQ(g.Peak(g.times[0] - 100, g.times[0]), 8000);
    // The window spans about two steps and Peak returns the louder one. Near the middle a step
    // changes the level by about 55, so the tolerance of 250 allows roughly four steps of drift
    // around 1897.
    int half = g.Peak(g.times[0] + 490, g.times[0] + 510);   // attenuation about 50
    EXPECT_NEAR(half, 8000 * std::pow(10.0, -50 * 25 / 2000.0), 250);
    // The last step is attenuation 99, -24.75 dB.
    EXPECT_NEAR(g.Peak(g.times[1] - 9, g.times[1]), 8000 * std::pow(10.0, -99 * 25 / 2000.0), 2);
    EXPECT_EQ(g.Peak(g.times[1] + 5, g.times[2]), 0);
    // The fade-in: 100 steps of 5 ms, quiet first, full at the end; the stop is at once.
    EXPECT_NEAR(double(g.times[3] - g.times[2]), 500, 15);
    // Four milliseconds stay inside the first 5 ms step.
    EXPECT_EQ(g.Peak(g.times[2], g.times[2] + 4), 0);   // the first step is attenuation 100
    EXPECT_NEAR(g.Peak(g.times[2] + 248, g.times[2] + 252), 8000 * std::pow(10.0, -50 * 25 / 2000.0), 250);
    EXPECT_EQ(g.Peak(g.times[3] + 5, g.times[3] + 300), 8000);
    EXPECT_EQ(g.Peak(g.times[4] + 1, g.times[4] + 100), 0);
}

// The autoplay script presses Ctrl and never releases it, so the key is down when bgmstop starts
// its fade. The same fade takes about 1000 ms without the key; the lower bound shows that it is
// shortened and not dropped altogether.
TEST(SoundCapture, SkipKeyHurriesTheFade) {
    SoundGame g;
    g.Wav("music.wav", SquareTone(44100, 2));
    g.Run("bgmfadeout 1000\nbgm \"music.wav\"\nwait 200\n@T 0\nbgmstop\n@T 1", "", "after 50 down ctrl\n");
    ASSERT_EQ(g.times.size(), 2u);
    // 125 ms in steps of 1 ms that overrun and double.
    EXPECT_LT(g.times[1] - g.times[0], 200);
    EXPECT_GE(g.times[1] - g.times[0], 60);
}

TEST(SoundCapture, MusicDucksWhileAVoicePlays) {
    SoundGame g;
    // Music on the left and voice on the right: Peak then follows the ducking alone, while
    // PeakRight shows that the voice keeps its own level.
    g.Wav("music.wav", OneSide(SquareTone(44100, 1), true));
    g.Wav("voice.wav", OneSide(SquareTone(44100, 1), false));
    g.Run("bgmdownmode 1\nbgm \"music.wav\"\nwait 300\n@T 0\ndwave 0,\"voice.wav\"\nwait 2000\n@T 1");
    ASSERT_EQ(g.result.status, 0) << g.result.err;
    ASSERT_EQ(g.times.size(), 2u);
    int64_t v = g.times[0];
    // "Half" means attenuation 50, not half the amplitude: 12.5 dB down is a peak of about 1897.
    int full = 8000, half = int(std::lround(8000 * std::pow(10.0, -50 * 25 / 2000.0)));
    EXPECT_EQ(g.Peak(v - 200, v), full);
    // 25 steps of 2 at least 8 ms apart: half the volume after about a quarter second.
    EXPECT_LT(g.Peak(v + 100, v + 110), full);
    EXPECT_GT(g.Peak(v + 100, v + 110), half);
    EXPECT_NEAR(g.Peak(v + 400, v + 1000), half, 2);
    // The voice lasts 1000 ms; the window closes 10 ms before its end.
    EXPECT_EQ(g.PeakRight(v, v + 990), full);
    // After the voice, back up by the same steps.
    EXPECT_EQ(g.Peak(v + 1500, v + 2000), full);
    // Up to 50 ms after the voice ends only a few steps back have been taken, so full volume this
    // early would mean that the music jumped back.
    EXPECT_LT(g.Peak(v + 1010, v + 1050), full);
}

TEST(SoundCapture, LoopbgmGoesFromIntroToLoopWithoutGap) {
    SoundGame g;
    // The parts differ in level, 8000 against 3000, so a frame from the wrong part cannot pass for
    // the right one. The intro lasts 300 ms and the loop 100 ms.
    std::vector<int16_t> intro = SquareTone(13230, 2, 100, 8000), loop = SquareTone(4410, 2, 30, 3000);
    // The small ramp makes neighbouring left samples differ, so a slip of a single frame fails at
    // once and not only at the next edge of the wave.
    for (size_t i = 0; i < loop.size(); i += 2) loop[i] = int16_t(loop[i] + int(i / 2) % 5);
    g.Wav("intro.wav", intro);
    g.Wav("loop.wav", loop);
    g.Run("@T 0\nloopbgm \"intro.wav\",\"loop.wav\"\nwait 1000\nloopbgmstop\n@T 1\nwait 100");
    ASSERT_EQ(g.result.status, 0) << g.result.err;
    ASSERT_EQ(g.times.size(), 2u);
    int64_t start = FramesAt(g.times[0]), stop = FramesAt(g.times[1]);
    for (int64_t i = start; i < stop; ++i) {
        int64_t k = i - start;
        // Frame 13229 is the intro's last, frame 13230 is loop[0], and frame 17640 is loop[0]
        // again. With about 44100 frames in the run, the loop part goes round some seven times.
        int want = k < 13230 ? intro[size_t(2 * k)] : loop[size_t(2 * ((k - 13230) % 4410))];
        ASSERT_EQ(g.capture[size_t(2 * i)], want) << "frame " << k;
    }
    EXPECT_EQ(EndOfSound(g.capture), stop);
}

TEST(SoundCapture, MidiAndCdTracksSound) {
    SoundGame g;
    // Four quarter notes at 120 beats a minute last two seconds, so playstop after one second cuts
    // the piece while it is still playing.
    g.Write("song.mid", SmallMidi(4));
    g.Wav("cd/track02.ogg", SineTone(44100, 2, 44100, 300), 2, 44100, SoundEncoding::Vorbis);
    // Track 9 is past the last file, so the last track plays.
    g.Run("@T 0\nplayonce \"song.mid\"\nwait 1000\nplaystop\n@T 1\nwait 200\ncdfadeout 0\n@T 2\nplay \"*9\"\n"
          "wait 500\nplaystop\n@T 3\nwait 200");
    ASSERT_EQ(g.result.status, 0) << g.result.err;
    ASSERT_EQ(g.times.size(), 4u);
    EXPECT_GT(g.Peak(g.times[0], g.times[1]), 500);
    // The notes get 100 ms after playstop to fall silent, whereas the CD track below must be
    // silent 1 ms after its stop, because cdfadeout 0 removed its fade.
    EXPECT_EQ(g.Peak(g.times[1] + 100, g.times[2]), 0);
    EXPECT_GT(g.Peak(g.times[2], g.times[3]), 6000);
    EXPECT_EQ(g.Peak(g.times[3] + 1, g.times[3] + 200), 0);
}

TEST(SoundCapture, MidiLoopRestartsWithinATickOfItsLastEvent) {
    SoundGame g;
    // A note of 500 ms, then two seconds of rest: the piano's release dies away long
    // before the end of the piece, so each restart is the first sound after a silence.
    g.Write("m.mid", SmallMidi(1, 1920));
    // The piece lasts 2500 ms: 480 ticks of note and 1920 of rest at 480 ticks per 500 ms. Six
    // seconds therefore hold the first start and both restarts that the loop below looks for, near
    // 2500 and 5000 ms, with time to spare for the tick.
    g.Run("play \"m.mid\"\nwait 6000");
    ASSERT_EQ(g.result.status, 0) << g.result.err;
    int64_t start = FirstSound(g.capture);
    ASSERT_GE(start, 0);
    for (int loop = 1; loop <= 2; ++loop) {
        int64_t end = start + FramesAt(2500);
        // The search for the restart begins at 2000 ms and takes the first sound it meets, so a
        // note still ringing there would be mistaken for the restart. That is why this check ends
        // the test when it fails.
        ASSERT_LT(PeakBetween(g.capture, start + FramesAt(2000), end - FramesAt(2)), 1) << "loop " << loop;
        int64_t next = FirstSound(g.capture, start + FramesAt(2000));
        EXPECT_GE(next, end - FramesAt(2)) << "loop " << loop;
        EXPECT_LE(next, end + FramesAt(32)) << "loop " << loop;   // at the next 30 ms tick
        // The next turn is measured from the restart actually heard, so a delay of up to one tick
        // does not add up over the turns.
        start = next;
    }
}

TEST(SoundCapture, TrackOneOfAOneTrackDiscIsNeverPlayed) {
    struct Case {
        std::vector<const char*> files;
        const char* command;
        bool sounds;
    };
    // A number past the end selects the last track, so "*5" on a disc with only track 1 falls back
    // to track 1 and stays silent like "*1". With a second file present, track 1 plays. A lone
    // track02 still counts as track 2, which leaves track 1 as a number with no file behind it.
    const Case cases[] = {
        {{"cd/track01.wav"}, "play \"*1\"", false},
        {{"cd/track01.wav"}, "playonce \"*1\"", false},
        {{"cd/track01.wav"}, "play \"*5\"", false},
        {{"cd/track01.wav", "cd/track02.wav"}, "play \"*1\"", true},
        {{"cd/track02.wav"}, "play \"*1\"", false},   // a track without a file
        {{"cd/track02.wav"}, "play \"*2\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.files.back()) + " " + c.command);
        SoundGame g;
        for (const char* f : c.files) g.Wav(f, SquareTone(4410, 2));
        g.Run(std::string(c.command) + "\nwait 500");
        // The silent cases must also end normally: asking for such a track is not an error.
        ASSERT_EQ(g.result.status, 0) << g.result.err;
        EXPECT_EQ(g.Peak(0, 1000) > 0, c.sounds);
    }
}

TEST(SoundCapture, CdFadeTakesItsTimeAndOneMoreSecond) {
    SoundGame g;
    g.Wav("cd/track03.wav", SquareTone(441000, 2));
    g.Run("play \"*3\"\nwait 200\nplay \"*3\"\n@T 0\nplaystop\n@T 1\nwait 100");
    ASSERT_EQ(g.times.size(), 2u);
    // No cdfadeout is given, so this measures the default: one second of fade, then one more
    // second before playstop lets the script go on.
    EXPECT_NEAR(double(g.times[1] - g.times[0]), 2000, 120);
    // The second play of the same track changed nothing: full level up to the fade.
    EXPECT_EQ(g.Peak(g.times[0] - 200, g.times[0]), 8000);
    // This fade is linear in amplitude, unlike the decibel steps of bgmstop: halfway through, the
    // peak is 4000, where attenuation 50 would give about 1897.
    EXPECT_NEAR(g.Peak(g.times[0] + 495, g.times[0] + 505), 4000, 200);
    // The sound is gone after the first second, even though playstop keeps the script waiting for
    // about another one.
    EXPECT_EQ(g.Peak(g.times[0] + 1000, g.times[1] + 100), 0);
}

TEST(SoundCapture, WaveChannelAndItsLoop) {
    SoundGame g;
    // The file lasts 100 ms and a restart can come up to 30 ms after its end, so any stretch of
    // 130 ms within the loop must contain some sound.
    g.Wav("w.wav", SquareTone(4410, 2));
    g.Run("@T 0\nwaveloop \"w.wav\"\nwait 500\nwave \"\"\n@T 1\nwait 200");
    ASSERT_EQ(g.times.size(), 2u);
    // Restarted by the 30 ms tick: sound in every 130 ms of the loop.
    for (int64_t t = g.times[0]; t + 130 < g.times[1]; t += 130) EXPECT_EQ(g.Peak(t, t + 130), 8000) << t;
    EXPECT_EQ(g.Peak(g.times[1] + 1, g.times[1] + 200), 0);
}

TEST(SoundCapture, StopLeavesLoopingChannelsAndTheResetStopsThem) {
    SoundGame g;
    g.Wav("loop.wav", SquareTone(4410, 2));
    g.Wav("music.wav", SquareTone(4410, 2));
    // reset runs the script again from the top, and %300 keeps its value across it. The first pass
    // counts it to 1 and plays; the second counts it to 2 and jumps to *after. Without that jump
    // the script would reset forever.
    g.Run("mov %300,%300+1\nif %300>1 goto *after\n@T 0\ndwaveloop 3,\"loop.wav\"\nbgm \"music.wav\"\nwait 200\n"
          "stop\n@T 1\nwait 200\n@T 2\nreset\n*after\n@T 3\nwait 200");
    ASSERT_EQ(g.result.status, 0) << g.result.err;
    // Three readings come from the pass before the reset and one from the pass after it.
    ASSERT_EQ(g.times.size(), 4u);
    EXPECT_EQ(g.Peak(g.times[1] + 1, g.times[2]), 8000);   // the dwaveloop plays on
    EXPECT_EQ(g.Peak(g.times[3] + 1, g.times[3] + 200), 0);
}

TEST(SoundCapture, VoiceShortcutsPlayTheirChannels) {
    struct Case {
        const char* command;
        const char* file;
        bool voiceVolume;   // the wave channel has no volume of its own
    };
    const Case cases[] = {
        {"dvhello", "voice/hello.wav", true},
        {"vhello", "voice/hello.wav", false},
        {"mvhello", "voice/hello.mp3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SoundGame g;
        std::string file = c.file;
        if (file.substr(file.size() - 3) == "mp3") g.Wav(c.file, SineTone(44100, 1, 44100, 420), 1, 44100, SoundEncoding::Mp3);   // a square would overshoot
        else g.Wav(c.file, SquareTone(44100, 2));
        // The two volumes differ on purpose: the mv case must come out at voicevol's 50, so a
        // voice wrongly played at the music volume of 100 would be far too loud.
        g.Run("voicevol 50\nbgmvol 100\n@T 0\n" + std::string(c.command) + "\nwait 1500");
        ASSERT_EQ(g.result.status, 0) << g.result.err;
        ASSERT_EQ(g.times.size(), 1u);
        // The file lasts one second, and this window keeps clear of its start and end.
        int level = g.Peak(g.times[0] + 200, g.times[0] + 800);
        if (c.voiceVolume) EXPECT_NEAR(level, 8000 * std::pow(10.0, -50 * 25 / 2000.0), 400);
        else EXPECT_EQ(level, 8000);
        // Silence is asked for only 200 ms after the nominal end, which leaves room for the
        // padding that MP3 encoding adds.
        EXPECT_EQ(g.Peak(g.times[0] + 1200, g.times[0] + 1500), 0);
    }
}

// A sound-press plug-in, built here: its expand copies the file, which is a WAV already.
TEST(SoundCapture, SoundPressPluginConvertsAForeignFile) {
    SoundGame g;
    g.Write("conv.c",
            "#include <stdio.h>\n"
            "int expand(const char* in, const char* out) {\n"
            "  FILE* a = fopen(in, \"rb\"); FILE* b = fopen(out, \"wb\"); int c;\n"
            "  if (!a || !b) return 0;\n"
            "  while ((c = fgetc(a)) != EOF) fputc(c, b);\n"
            "  fclose(a); fclose(b); return 1;\n"
            "}\n");
    // The library is built as conv.so while the script names CONV.DLL, so the test also covers
    // finding the plug-in under its native extension and in lower case.
    RunResult cc = RunProgram({"/usr/bin/cc", "-shared", "-fPIC", "-o", g.dir.File("conv.so"), g.dir.File("conv.c")});
    if (cc.status != 0) GTEST_SKIP() << "no C compiler to build the plug-in";
    g.Wav("tone.snd", SquareTone(4410, 2));
    g.Run("@T 0\ndwave 1,\"tone.snd\"\nwait 300", "soundpressplgin \"CONV.DLL|snd\"\n");
    ASSERT_EQ(g.result.status, 0) << g.result.err;
    ASSERT_EQ(g.times.size(), 1u);
    // expand copies the bytes unchanged, so the sound must be frame-exact. It must also begin at
    // the time read before dwave, which means that conversion takes no time on the virtual clock.
    EXPECT_EQ(FirstSound(g.capture), FramesAt(g.times[0]));
    EXPECT_EQ(EndOfSound(g.capture), FramesAt(g.times[0]) + 4410);
}

TEST(SoundErrors, ReportTheirTexts) {
    struct Case {
        const char* define;
        const char* body;
        const char* title;
        const char* text;
    };
    // Several of these files do exist but are of a kind the command does not take, such as play
    // with a WAV or dwaveload with an Ogg file; they get the same text as a missing file. Note
    // that getmp3vol reports itself as getbgmvol, and that the voice path is shown with a
    // backslash.
    const Case cases[] = {
        {"", "dwave 1,\"missing.wav\"", "ロードエラー", "ファイルmissing.wavを開けません。"},
        {"", "bgm \"none.ogg\"", "ロードエラー", "ファイルnone.oggを開けません。"},
        {"", "loopbgm \"tone.wav\",\"none.wav\"", "ロードエラー", "ファイルnone.wavを開けません。"},
        {"", "play \"none.mid\"", "ロードエラー", "ファイルnone.midを開けません。"},
        {"", "play \"tone.wav\"", "ロードエラー", "ファイルtone.wavを開けません。"},
        {"", "waveloop \"none.wav\"", "ロードエラー", "ファイルnone.wavを開けません。"},
        {"", "dwave 2,\"tone.txt\"", "ロードエラー", "ファイルtone.txtを開けません。"},
        {"", "vhello", "ロードエラー", "ファイルvoice\\hello.wavを開けません。"},
        {"", "dwaveload 2,\"tone.ogg\"", "ロードエラー", "ファイルtone.oggを開けません。"},
        {"nodv\n", "dwaveload 2,\"missing.wav\"", "ロードエラー", "ファイルmissing.wavを開けません。"},
        {"", "sevol 120", "エラー", "ボリュームは０～１００です。"},
        {"", "voicevol -1", "エラー", "ボリュームは０～１００です。"},
        {"", "bgmvol 101", "エラー", "ボリュームは０～１００です。"},
        {"", "getvoicevol 5", "構文エラー", "getvoicevolの第一引数は数字変数です。"},
        {"", "getsevol $1", "構文エラー", "getsevolの第一引数は数字変数です。"},
        {"", "getmp3vol $1", "構文エラー", "getbgmvolの第一引数は数字変数です。"},
        {"", "getcdvol 0", "構文エラー", "getcdvolの第一引数は数字変数です。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // An error ends the run with status 1, so each case needs a game folder and a run of its
        // own.
        SoundGame g;
        g.Wav("tone.wav", SquareTone(441, 2));
        g.Write("tone.txt", "not a sound");
        g.Write("tone.ogg", Encoded(SquareTone(441, 2), 2, 44100, SoundEncoding::Vorbis));
        g.Run(c.body, c.define);
        EXPECT_EQ(g.result.status, 1);
        ASSERT_FALSE(g.errors.empty());
        EXPECT_EQ(g.errors[0].title, c.title);
        // Only the first line of the box is compared. When there is no line break, find returns
        // npos and substr takes the whole text.
        EXPECT_EQ(g.errors[0].text.substr(0, g.errors[0].text.find('\n')), c.text);
    }
}

TEST(SoundErrors, TooManySoundPressPlugins) {
    SoundGame g;
    std::string define;
    // The extensions run from x0 to x50, so no entry repeats another. The folder holds no
    // conv.dll, yet the first box must be about the number of entries and not about a plug-in that
    // failed to load.
    for (int i = 0; i < 51; ++i) define += "soundpressplgin \"conv.dll|x" + std::to_string(i) + "\"\n";
    g.Run("", define);
    ASSERT_FALSE(g.errors.empty());
    EXPECT_EQ(g.errors[0].title, "エラー");
    EXPECT_EQ(g.errors[0].text.substr(0, g.errors[0].text.find('\n')), "Sound press plug-in設定が多すぎます。");
}

TEST(SoundErrors, SilencedLoadErrorsAndCorruptFiles) {
    SoundGame g;
    g.Write("bad.wav", "RIFF....WAVEfmt \x10\0\0\0garbage");
    g.Write("bad.ogg", "OggS and then nothing useful");
    g.Write("bad.mid", "MThd broken");
    g.Write("bad.mp3", std::string(3000, '\xFF'));
    // Corrupt files play nothing and say nothing; missing ones are passed over with noloaderror.
    g.Run("dwave 1,\"bad.wav\"\ndwave 2,\"bad.ogg\"\nplay \"bad.mid\"\nbgm \"bad.mp3\"\nwave \"bad.wav\"\n"
          "dwave 3,\"missing.wav\"\nbgm \"missing.ogg\"\nplay \"none.mid\"\nwave \"none.wav\"\n"
          "loopbgm \"a.wav\",\"b.wav\"\ndwaveload 1,\"none.wav\"\nwait 100\n@T 0",
          "nodv\nnoloaderror\n");
    EXPECT_EQ(g.result.status, 0) << g.result.err;
    EXPECT_TRUE(g.errors.empty());
    // The clock is read on the script's last line, so this one reading proves that every command
    // above it returned and the script went on.
    EXPECT_EQ(g.times.size(), 1u);
    EXPECT_EQ(FirstSound(g.capture), -1);
}

}  // namespace
