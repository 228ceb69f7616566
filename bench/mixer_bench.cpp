// The mixer under a game's heaviest load: 48 looping effect channels, a voice, streamed
// Ogg music and MIDI, 60 s of output per iteration. The goal is under 2% of one core:
// the counter cpu_percent is CPU time as a share of the audio's real time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "platform/midi_synth.h"
#include "platform/sound_encoders.h"
#include "sound/mixer.h"

namespace {

std::vector<int16_t> Tone(int frames, int channels, double hz) {
    std::vector<int16_t> s(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[size_t(i) * size_t(channels) + size_t(c)] = int16_t(2000 * std::sin(2 * M_PI * hz * i / 44100));
    return s;
}

std::vector<uint8_t> Midi() {
    // Piano chords over a bass line, a beat each: about ten voices sound at once.
    // (A string pad with long release tails can hold eighty and costs far more.)
    std::vector<uint8_t> t = {0x00, 0xC0, 0x00, 0x00, 0xC1, 0x20};
    for (int i = 0; i < 64; ++i) {
        for (int n : {60, 64, 67}) t.insert(t.end(), {0x00, 0x90, uint8_t(n + i % 5), 90});
        t.insert(t.end(), {0x00, 0x91, uint8_t(48 + i % 7), 80});
        t.insert(t.end(), {0x83, 0x60, 0x80, uint8_t(60 + i % 5), 0});
        for (int n : {64, 67}) t.insert(t.end(), {0x00, 0x80, uint8_t(n + i % 5), 0});
        t.insert(t.end(), {0x00, 0x81, uint8_t(48 + i % 7), 0});
    }
    t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    uint32_t n = uint32_t(t.size());
    for (int shift : {24, 16, 8, 0}) f.push_back(uint8_t(n >> shift));
    f.insert(f.end(), t.begin(), t.end());
    return f;
}

void BM_MixSixtySecondsOfAFullScene(benchmark::State& state) {
    ResetMixer();
    for (int ch = 1; ch <= 48; ++ch) {
        auto pcm = std::make_shared<PcmSound>();
        pcm->samples = Tone(44100 / 2 + ch * 37, 2, 200 + ch * 10);
        MixerLoad(ch, pcm);
        MixerSetCentibels(ch, -600);
        MixerPlay(ch, true);
    }
    auto voice = std::make_shared<PcmSound>();
    voice->samples = Tone(44100 * 3, 2, 300);
    MixerLoad(0, voice);
    MixerPlay(0, true);
    std::vector<uint8_t> ogg;
    if (!EncodeSound(Tone(44100 * 10, 2, 440), 2, 44100, SoundEncoding::Vorbis, &ogg)) {
        state.SkipWithError("no Ogg encoder");
        return;
    }
    MixerLoadStream(kMusicVoice, OpenSoundStream(ogg));
    MixerPlay(kMusicVoice, true);
    SoundStream* midi = OpenSoundStream(Midi());
    if (!midi) {
        state.SkipWithError("no MIDI synthesiser or soundfont");
        return;
    }
    MixerLoadStream(kMidiVoice, midi);
    MixerPlay(kMidiVoice, true);
    std::vector<int16_t> block(1024 * 2);
    for (auto _ : state) {
        for (int done = 0; done < 44100 * 60; done += 1024) {
            MixerRender(block.data(), 1024);
            benchmark::DoNotOptimize(block.data());
        }
    }
    // CPU seconds per iteration over 0.6: percent of the 60 s played.
    state.counters["cpu_percent"] =
        benchmark::Counter(0.6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    ResetMixer();
}
BENCHMARK(BM_MixSixtySecondsOfAFullScene)->Unit(benchmark::kMillisecond)->Iterations(3);

// The effect channels alone, the part the mixer's own loop decides.
void BM_MixFortyEightChannels(benchmark::State& state) {
    ResetMixer();
    for (int ch = 1; ch <= 48; ++ch) {
        auto pcm = std::make_shared<PcmSound>();
        pcm->samples = Tone(44100 / 2 + ch * 37, 2, 200 + ch * 10);
        MixerLoad(ch, pcm);
        MixerPlay(ch, true);
    }
    std::vector<int16_t> block(1024 * 2);
    for (auto _ : state) {
        MixerRender(block.data(), 1024);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024);
    ResetMixer();
}
BENCHMARK(BM_MixFortyEightChannels);

// The two streams alone: what decoding Ogg and synthesising MIDI cost.
void BM_StreamOnly(benchmark::State& state) {
    ResetMixer();
    std::vector<uint8_t> bytes;
    if (state.range(0) == 0) EncodeSound(Tone(44100 * 10, 2, 440), 2, 44100, SoundEncoding::Vorbis, &bytes);
    else bytes = Midi();
    SoundStream* stream = OpenSoundStream(bytes);
    if (!stream) {
        state.SkipWithError("cannot open the stream");
        return;
    }
    MixerLoadStream(kMusicVoice, stream);
    MixerPlay(kMusicVoice, true);
    std::vector<int16_t> block(1024 * 2);
    for (auto _ : state) {
        MixerRender(block.data(), 1024);
        benchmark::DoNotOptimize(block.data());
    }
    // 1024 frames are 23.2 ms of sound.
    state.counters["cpu_percent"] = benchmark::Counter(1024.0 / 44100 / 100, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    ResetMixer();
}
BENCHMARK(BM_StreamOnly)->Arg(0)->Arg(1)->ArgNames({"midi"});

}  // namespace

BENCHMARK_MAIN();
