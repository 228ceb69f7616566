#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sound_decoders.h"
#include "sound/sound_support.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Root-mean-square difference between the left channel of `got` and a mono reference.
double RmsError(const PcmSound& got, const std::vector<int16_t>& mono, int64_t offset = 0) {
    double sum = 0;
    int64_t n = std::min<int64_t>(got.Frames() - offset, int64_t(mono.size()));
    for (int64_t i = 0; i < n; ++i) {
        double d = double(got.samples[size_t(2 * (i + offset))]) - mono[size_t(i)];
        sum += d * d;
    }
    return n > 0 ? std::sqrt(sum / double(n)) : 1e9;
}

TEST(SoundDecoders, EveryFormatDecodesToTheSameTone) {
    const std::vector<int16_t> tone = SineTone(22050, 1, 44100, 441);
    struct Case {
        const char* what;
        SoundEncoding encoding;
        double maxRms;   // lossless formats must be exact
        bool lengthExact;
    };
    const Case cases[] = {
        {"PCM 16", SoundEncoding::Pcm16, 0, true},
        {"PCM 8", SoundEncoding::Pcm8, 200, true},
        {"IMA ADPCM", SoundEncoding::ImaAdpcm, 300, false},
        {"MS ADPCM", SoundEncoding::MsAdpcm, 300, false},
        {"mu-law", SoundEncoding::Ulaw, 200, true},
        {"A-law", SoundEncoding::Alaw, 200, true},
        {"FLAC", SoundEncoding::Flac, 0, true},
        {"Ogg Vorbis", SoundEncoding::Vorbis, 400, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = Bytes(Encoded(tone, 1, 44100, c.encoding));
        ASSERT_FALSE(file.empty());
        PcmSound pcm;
        ASSERT_TRUE(DecodeWholeSound(file, &pcm));
        if (c.lengthExact) EXPECT_EQ(pcm.Frames(), 22050);
        else EXPECT_NEAR(double(pcm.Frames()), 22050 + 1500, 1500);   // ADPCM fills its last block
        EXPECT_LE(RmsError(pcm, tone), c.maxRms);
        // Mono plays on both sides.
        EXPECT_EQ(pcm.samples[1000], pcm.samples[1001]);
    }
}

TEST(SoundDecoders, Mp3DecodesWithoutItsEncoderDelay) {
    // Mono: libsndfile's MP3 writer garbles identical stereo channels.
    const std::vector<int16_t> tone = SineTone(44100, 1, 44100, 420);
    std::vector<uint8_t> file = Bytes(Encoded(tone, 1, 44100, SoundEncoding::Mp3));
    ASSERT_FALSE(file.empty());
    PcmSound pcm;
    ASSERT_TRUE(DecodeWholeSound(file, &pcm));
    // Gapless decoding removes the encoder's padding: the length is the tone's.
    EXPECT_NEAR(double(pcm.Frames()), 44100, 1200);
    const std::vector<int16_t>& left = tone;
    // Without the encoder's delay removed (1105 frames) the tone would be a quarter
    // period out of step; the correlation at lag 0 says it is not.
    double xy = 0, xx = 0, yy = 0;
    for (int64_t i = 10000; i < 20000; ++i) {
        double x = pcm.samples[size_t(2 * i)], y = left[size_t(i)];
        xy += x * y, xx += x * x, yy += y * y;
    }
    EXPECT_GT(xy / std::sqrt(xx * yy), 0.9);
}

TEST(SoundDecoders, ChannelWavFindsChunksByScanning) {
    std::string wav = Encoded(SquareTone(1000, 2), 2, 44100, SoundEncoding::Pcm16);
    ASSERT_EQ(wav.substr(36, 4), "data");
    // A LIST chunk between the format and the data.
    std::string list = std::string("LIST\x0C\0\0\0INFOabcdefgh", 20);
    std::string withList = wav.substr(0, 36) + list + wav.substr(36);
    PcmSound a, b;
    ASSERT_TRUE(DecodeChannelWav(Bytes(wav), &a));
    ASSERT_TRUE(DecodeChannelWav(Bytes(withList), &b));
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_EQ(a.samples, SquareTone(1000, 2));
}

TEST(SoundDecoders, BadFilesFailWithoutHarm) {
    std::string wav = Encoded(SquareTone(1000, 2), 2, 44100, SoundEncoding::Pcm16);
    std::string noData = wav.substr(0, 36);
    std::string longer = wav;   // a data length far past the end of the file
    longer[40] = '\xFF', longer[41] = '\xFF', longer[42] = '\xFF', longer[43] = '\x7F';
    PcmSound pcm;
    EXPECT_FALSE(DecodeChannelWav(Bytes(noData), &pcm));
    EXPECT_FALSE(DecodeChannelWav(Bytes("RIFF\0\0\0\0WAVEfmt "), &pcm));
    EXPECT_FALSE(DecodeWholeSound(Bytes("OggS not really an ogg file at all"), &pcm));
    EXPECT_FALSE(DecodeWholeSound(Bytes(std::string(5000, '\xFF')), &pcm));
    EXPECT_FALSE(DecodeWholeSound({}, &pcm));
    ASSERT_TRUE(DecodeChannelWav(Bytes(longer), &pcm));
    EXPECT_EQ(pcm.Frames(), 1000);   // what is there, no more
    EXPECT_EQ(OpenSoundStream(Bytes("MThd\0\0\0\6garbage")), nullptr);
}

TEST(SoundDecoders, ResamplingKeepsTheLengthExact) {
    // A loop must not drift: 22050 Hz doubles, 11025 Hz quadruples, frame for frame.
    for (int rate : {22050, 11025, 48000}) {
        SCOPED_TRACE(rate);
        std::vector<int16_t> tone = SineTone(rate, 1, rate, 441);
        PcmSound pcm;
        ASSERT_TRUE(DecodeWholeSound(Bytes(Encoded(tone, 1, rate, SoundEncoding::Pcm16)), &pcm));
        EXPECT_NEAR(double(pcm.Frames()), 44100, 2);
    }
}

TEST(SoundDecoders, StreamRewindsToTheSameSamples) {
    std::vector<int16_t> tone = SineTone(30000, 2, 44100, 300);
    for (SoundEncoding e : {SoundEncoding::Vorbis, SoundEncoding::Flac, SoundEncoding::Mp3}) {
        SoundStream* s = OpenSoundStream(Bytes(Encoded(tone, 2, 44100, e)));
        ASSERT_NE(s, nullptr);
        std::vector<int16_t> first(20000), second(20000);
        EXPECT_EQ(ReadSoundStream(s, first.data(), 10000), 10000);
        RewindSoundStream(s);
        EXPECT_EQ(ReadSoundStream(s, second.data(), 10000), 10000);
        EXPECT_EQ(first, second);
        CloseSoundStream(s);
    }
}

}  // namespace
