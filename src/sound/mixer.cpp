#include "sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>


#if defined(__has_feature)
#define CORVANE_HAS_FEATURE(x) __has_feature(x)
#else
#define CORVANE_HAS_FEATURE(x) 0
#endif
namespace {

struct MixerVoice {
    std::shared_ptr<const PcmSound> pcm;
    SoundStream* stream = nullptr;
    int64_t pos = 0;
    float gain = 1.0f;
    bool playing = false;
    bool looping = false;
    bool endSignal = false;
    int chainTo = -1;
    int blockStart = 0;   // a voice chained in mid-block starts at this frame
};

struct MixerSource {
    SourceRender render = nullptr;
    void* user = nullptr;
};

struct Mixer {
    std::mutex lock;
    MixerVoice voice[kVoiceCount];
    MixerSource source[kSourceCount];
    float cdGain = 1.0f;
    std::vector<float> sum;
    std::vector<int16_t> streamBlock;
};
Mixer mixer;

bool ValidVoice(int v) { return v >= 0 && v < kVoiceCount; }

// sum[i] += gain * from[i] for n samples. Blocks of a fixed 16 let the compiler use
// vector instructions at its default optimisation level; processors with AVX2 take
// twice as many samples a step (the same multiply and add, so the same sums).
// ThreadSanitizer's runtime starts after the resolvers of target_clones have run, and they
// crash without it: a build for it has the one default form.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && !CORVANE_HAS_FEATURE(thread_sanitizer)
__attribute__((target_clones("avx2", "default")))
#endif
void AddScaled(float* __restrict sum, const int16_t* __restrict from, float gain, int n) {
    int i = 0;
    for (; i + 16 <= n; i += 16)
        for (int k = 0; k < 16; ++k) sum[i + k] += gain * float(from[i + k]);
    for (; i < n; ++i) sum[i] += gain * float(from[i]);
}

void Release(MixerVoice& m) {
    if (m.playing) m.endSignal = true;
    m.playing = false;
    m.looping = false;
    m.pcm.reset();
    CloseSoundStream(m.stream);
    m.stream = nullptr;
    m.pos = 0;
    m.chainTo = -1;
}

void Ended(int v);

// Adds up to `frames` frames of a memory voice into `sum`; returns frames used.
int MixMemory(MixerVoice& m, float gain, float* sum, int frames) {
    const int16_t* s = m.pcm->samples.data();
    int64_t total = m.pcm->Frames();
    int done = 0;
    while (done < frames && m.playing) {
        if (m.pos >= total) {
            if (m.looping && total > 0) {
                m.pos = 0;   // the loop joins sample to sample
                continue;
            }
            break;
        }
        int n = int(std::min<int64_t>(total - m.pos, frames - done));
        AddScaled(sum + 2 * done, s + 2 * m.pos, gain, 2 * n);
        m.pos += n;
        done += n;
    }
    return done;
}

int MixStream(MixerVoice& m, float gain, float* sum, int frames) {
    mixer.streamBlock.resize(size_t(frames) * 2);
    int done = 0;
    while (done < frames) {
        int n = ReadSoundStream(m.stream, mixer.streamBlock.data(), frames - done);
        if (n == 0) {
            if (!m.looping) break;
            RewindSoundStream(m.stream);
            n = ReadSoundStream(m.stream, mixer.streamBlock.data(), frames - done);
            if (n == 0) break;   // an empty sound must not spin
        }
        AddScaled(sum + 2 * done, mixer.streamBlock.data(), gain, 2 * n);
        m.pos += n;
        done += n;
    }
    return done;
}

// Mixes voice v from frame `at` of the block; a chained voice takes over where it ends.
void MixVoice(int v, int at, int frames) {
    MixerVoice& m = mixer.voice[v];
    if (!m.playing || (!m.pcm && !m.stream)) return;
    if (m.gain == 0.0f && m.pcm && m.looping) {
        // A silent loop only moves on.
        m.pos = (m.pos + frames) % std::max<int64_t>(m.pcm->Frames(), 1);
        return;
    }
    float gain = m.gain * (v == kCdVoice ? mixer.cdGain : 1.0f);
    float* sum = mixer.sum.data() + 2 * at;
    int done = m.pcm ? MixMemory(m, gain, sum, frames) : MixStream(m, gain, sum, frames);
    if (done < frames && m.playing) {
        Ended(v);
        int next = m.chainTo;
        m.chainTo = -1;
        // Voices are mixed in number order, so the chained voice comes later in this block.
        if (next > v) {
            MixerVoice& n = mixer.voice[next];
            if (n.pcm || n.stream) {
                n.playing = true;
                n.looping = true;
                n.endSignal = false;
                n.blockStart = at + done;
            }
        }
    }
}

void Ended(int v) {
    MixerVoice& m = mixer.voice[v];
    m.playing = false;
    m.endSignal = true;
    // Played to the end, a device's buffer is back at its start.
    if (m.pcm) m.pos = 0;
}

float CentibelsToGain(int32_t cb) {
    if (cb <= kSilentCentibels) return 0.0f;
    if (cb >= 0) return 1.0f;
    return float(std::pow(10.0, double(cb) / 2000.0));
}

}  // namespace

void MixerLoad(int v, std::shared_ptr<const PcmSound> pcm) {
    if (!ValidVoice(v)) return;
    std::lock_guard<std::mutex> hold(mixer.lock);
    Release(mixer.voice[v]);
    mixer.voice[v].pcm = std::move(pcm);
}

void MixerLoadStream(int v, SoundStream* stream) {
    if (!ValidVoice(v)) {
        CloseSoundStream(stream);
        return;
    }
    std::lock_guard<std::mutex> hold(mixer.lock);
    Release(mixer.voice[v]);
    mixer.voice[v].stream = stream;
}

bool MixerHasSound(int v) {
    if (!ValidVoice(v)) return false;
    std::lock_guard<std::mutex> hold(mixer.lock);
    return mixer.voice[v].pcm || mixer.voice[v].stream;
}

void MixerPlay(int v, bool loop) {
    if (!ValidVoice(v)) return;
    std::lock_guard<std::mutex> hold(mixer.lock);
    MixerVoice& m = mixer.voice[v];
    if (!m.pcm && !m.stream) return;
    m.playing = true;
    m.looping = loop;
}

void MixerRelease(int v) {
    if (!ValidVoice(v)) return;
    std::lock_guard<std::mutex> hold(mixer.lock);
    Release(mixer.voice[v]);
}

void MixerRewind(int v) {
    if (!ValidVoice(v)) return;
    std::lock_guard<std::mutex> hold(mixer.lock);
    MixerVoice& m = mixer.voice[v];
    m.pos = 0;
    if (m.stream) RewindSoundStream(m.stream);
}

bool MixerPlaying(int v) {
    if (!ValidVoice(v)) return false;
    std::lock_guard<std::mutex> hold(mixer.lock);
    return mixer.voice[v].playing;
}

bool MixerTakeEnd(int v) {
    if (!ValidVoice(v)) return false;
    std::lock_guard<std::mutex> hold(mixer.lock);
    bool signalled = mixer.voice[v].endSignal;
    mixer.voice[v].endSignal = false;
    return signalled;
}

void MixerClearEnd(int v) {
    if (!ValidVoice(v)) return;
    std::lock_guard<std::mutex> hold(mixer.lock);
    mixer.voice[v].endSignal = false;
}

void MixerSetCentibels(int v, int32_t centibels) {
    if (!ValidVoice(v)) return;
    float gain = CentibelsToGain(centibels);
    std::lock_guard<std::mutex> hold(mixer.lock);
    mixer.voice[v].gain = gain;
}

void MixerChainOnEnd(int from, int to) {
    if (!ValidVoice(from) || !ValidVoice(to)) return;
    std::lock_guard<std::mutex> hold(mixer.lock);
    mixer.voice[from].chainTo = to;
}

void MixerSetCdGain(float gain) {
    std::lock_guard<std::mutex> hold(mixer.lock);
    mixer.cdGain = std::clamp(gain, 0.0f, 1.0f);
}

void MixerAttachSource(int slot, SourceRender render, void* user) {
    if (slot < 0 || slot >= kSourceCount) return;
    std::lock_guard<std::mutex> hold(mixer.lock);
    mixer.source[slot] = MixerSource{render, user};
}

void MixerDetachSource(int slot) { MixerAttachSource(slot, nullptr, nullptr); }

void MixerRender(int16_t* stereo, int frames) {
    std::lock_guard<std::mutex> hold(mixer.lock);
    mixer.sum.assign(size_t(frames) * 2, 0.0f);
    for (int v = 0; v < kVoiceCount; ++v) {
        int at = std::min(mixer.voice[v].blockStart, frames);
        mixer.voice[v].blockStart = 0;
        MixVoice(v, at, frames - at);
    }
    for (MixerSource& src : mixer.source) {
        if (!src.render) continue;
        mixer.streamBlock.resize(size_t(frames) * 2);   // only the frames written are added
        int n = std::clamp(src.render(src.user, mixer.streamBlock.data(), frames), 0, frames);
        AddScaled(mixer.sum.data(), mixer.streamBlock.data(), 1.0f, 2 * n);
        if (n < frames) src = MixerSource{};
    }
    const float* s = mixer.sum.data();
    for (int i = 0; i < 2 * frames; ++i) {
        float x = std::clamp(s[i], -32768.0f, 32767.0f);
        stereo[i] = int16_t(x + (x >= 0 ? 0.5f : -0.5f));   // to the nearest, halves away from zero
    }
}

void ResetMixer() {
    std::lock_guard<std::mutex> hold(mixer.lock);
    for (MixerVoice& m : mixer.voice) {
        Release(m);
        m.endSignal = false;
        m.gain = 1.0f;
    }
    for (MixerSource& src : mixer.source) src = MixerSource{};
    mixer.cdGain = 1.0f;
}
