// Fixtures for the sound tests: tones made here, files encoded through our own
// encoder, a small MIDI file written byte by byte, and readers of --audio-out captures.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/byte_io.h"
#include "platform/sound_encoders.h"

// A square wave: never zero, so its first and last samples are easy to find.
inline std::vector<int16_t> SquareTone(int frames, int channels, int period = 100, int16_t level = 8000) {
    std::vector<int16_t> s(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) s[size_t(i) * size_t(channels) + size_t(c)] = (i / (period / 2)) % 2 ? level : int16_t(-level);
    return s;
}

inline std::vector<int16_t> SineTone(int frames, int channels, int rate, double hz, double level = 8000) {
    std::vector<int16_t> s(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[size_t(i) * size_t(channels) + size_t(c)] = int16_t(std::lround(level * std::sin(2 * M_PI * hz * i / rate)));
    return s;
}

inline std::string Encoded(const std::vector<int16_t>& samples, int channels, int rate, SoundEncoding e) {
    std::vector<uint8_t> bytes;
    if (!EncodeSound(samples, channels, rate, e, &bytes)) return "";
    return std::string(bytes.begin(), bytes.end());
}

// A MIDI file of one track: `notes` quarter notes of a piano at 120 beats a minute,
// then `restTicks` (480 a beat) of nothing before the end of the track.
inline std::string SmallMidi(int notes, int restTicks = 0) {
    std::string track;
    auto put = [&](std::initializer_list<int> bytes) {
        for (int b : bytes) track.push_back(char(b));
    };
    put({0x00, 0xC0, 0x00});   // program: acoustic grand
    for (int i = 0; i < notes; ++i) {
        put({0x00, 0x90, 60 + i % 12, 100});
        put({0x83, 0x60, 0x80, 60 + i % 12, 0});   // 480 ticks later, note off
    }
    put({0x80 | (restTicks >> 7 & 0x7F), restTicks & 0x7F, 0xFF, 0x2F, 0x00});   // up to 16383 ticks
    std::string file = std::string("MThd\0\0\0\6\0\0\0\1\x01\xE0", 14);   // format 0, 480 ticks a beat
    file += "MTrk";
    uint32_t n = uint32_t(track.size());
    for (int shift : {24, 16, 8, 0}) file.push_back(char(n >> shift));
    return file + track;
}

// The samples of a capture (stereo, interleaved); empty when it cannot be read.
inline std::vector<int16_t> ReadCapture(const std::string& path) {
    std::vector<int16_t> samples;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return samples;
    unsigned char header[44];
    if (std::fread(header, 1, 44, f) == 44) {
        uint32_t bytes = LoadLe32(header + 40);
        samples.resize(bytes / 2);
        samples.resize(std::fread(samples.data(), 2, samples.size(), f));
    }
    std::fclose(f);
    return samples;
}

// The first and one past the last frame whose left sample is not silent; -1 when none.
inline int64_t FirstSound(const std::vector<int16_t>& s, int64_t from = 0) {
    for (int64_t i = from; i < int64_t(s.size() / 2); ++i)
        if (s[size_t(2 * i)] != 0) return i;
    return -1;
}
inline int64_t EndOfSound(const std::vector<int16_t>& s) {
    for (int64_t i = int64_t(s.size() / 2); i > 0; --i)
        if (s[size_t(2 * i - 2)] != 0) return i;
    return -1;
}
// Largest absolute left sample in [from, to).
inline int PeakBetween(const std::vector<int16_t>& s, int64_t from, int64_t to) {
    int peak = 0;
    for (int64_t i = std::max<int64_t>(from, 0); i < to && i < int64_t(s.size() / 2); ++i)
        peak = std::max(peak, std::abs(int(s[size_t(2 * i)])));
    return peak;
}
inline int64_t FramesAt(int64_t ms) { return ms * 44100 / 1000; }
