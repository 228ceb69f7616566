// make_demo_sounds DIR: writes the demo game's sounds, made here rather than downloaded:
// bgm.ogg (a looping melody), chime.wav (an effect) and voice/hello.wav (a voice stand-in).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/sound_encoders.h"

namespace {

// Synthesises three short sounds as float samples and saves each in a different encoding. main
// fills one buffer per sound, either by adding notes with AddNote or by computing samples
// directly, then passes it to Write, which converts it to 16-bit, encodes it and stores it.
// Samples are already on the 16-bit scale, so levels such as 6000 are amplitudes, not fractions of
// one.
constexpr int kRate = 44100;

// A plucked note: a few harmonics under a falling envelope.
void AddNote(std::vector<float>& mix, int channels, double start, double length, double hz, double level) {
    int from = int(start * kRate), n = int(length * kRate);
    // Counted in frames, not floats, so a note running past the end of the buffer is cut off.
    for (int i = 0; i < n && from + i < int(mix.size()) / channels; ++i) {
        double t = double(i) / kRate;
        // The rise takes 5 ms, which avoids a click at the start; the decay reaches exp(-3), about
        // 5%, at the note's end.
        double env = std::exp(-3.0 * t / length) * std::min(1.0, t * 200);
        double v = level * env *
                   (std::sin(2 * M_PI * hz * t) + 0.4 * std::sin(4 * M_PI * hz * t) + 0.15 * std::sin(6 * M_PI * hz * t));
        // Adds rather than assigns, so overlapping notes mix, as the two chime notes do.
        for (int c = 0; c < channels; ++c) mix[size_t(from + i) * size_t(channels) + size_t(c)] += float(v);
    }
}

std::vector<int16_t> ToPcm(const std::vector<float>& mix) {
    std::vector<int16_t> out(mix.size());
    // Clamp before the cast, because converting an out-of-range float to int16_t is undefined.
    for (size_t i = 0; i < mix.size(); ++i) out[i] = int16_t(std::max(-32000.0f, std::min(32000.0f, mix[i])));
    return out;
}

bool Write(const std::string& path, const std::vector<float>& mix, int channels, SoundEncoding e) {
    std::vector<uint8_t> bytes;
    if (!EncodeSound(ToPcm(mix), channels, kRate, e, &bytes) || !WriteFileAtomic(path, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "make_demo_sounds: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_sounds DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    // Eight bars of a slow arpeggio, made to loop.
    const double notes[] = {261.6, 329.6, 392.0, 523.3, 220.0, 261.6, 329.6, 440.0,
                            174.6, 220.0, 261.6, 349.2, 196.0, 246.9, 293.7, 392.0};
    // 16 notes of 0.5 s make 8 s, or 352800 frames of two interleaved floats.
    std::vector<float> music(size_t(16 * 0.5 * kRate) * 2, 0.0f);
    for (int i = 0; i < 16; ++i) AddNote(music, 2, i * 0.5, 0.5, notes[i], 6000);
    std::vector<float> chime(size_t(1.2 * kRate), 0.0f);
    AddNote(chime, 1, 0.0, 1.2, 1046.5, 9000);
    AddNote(chime, 1, 0.15, 1.0, 1568.0, 6000);
    // A voice stand-in: a vowel-like buzz with a rising and falling pitch.
    std::vector<float> voice(size_t(1.5 * kRate), 0.0f);
    for (size_t i = 0; i < voice.size(); ++i) {
        double t = double(i) / kRate, hz = 180 + 40 * std::sin(M_PI * t / 1.5);
        // Half a sine: silent at both ends, loudest at 0.75 s, when hz peaks at 220.
        double env = std::sin(M_PI * t / 1.5);
        voice[i] = float(7000 * env * (std::sin(2 * M_PI * hz * t) * 0.5 + std::sin(2 * M_PI * 700 * t) * 0.3 *
                                                                            std::sin(2 * M_PI * hz * t)));
    }
    // The directory comes first because hello.wav goes inside it; the first failure skips the
    // remaining writes.
    bool ok = MakeDirectories(dir + "/voice") && Write(dir + "/bgm.ogg", music, 2, SoundEncoding::Vorbis) &&
              Write(dir + "/chime.wav", chime, 1, SoundEncoding::Pcm16) &&
              Write(dir + "/voice/hello.wav", voice, 1, SoundEncoding::ImaAdpcm);
    return ok ? 0 : 1;
}
