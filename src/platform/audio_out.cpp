/*
 * Feeds rendered 16-bit stereo sound to a device or, without one, produces it at the pace of the
 * host's clock, and can record either to a WAV file. Both paths go through Render, which calls the
 * installed callback and hands the result to Capture. OpenAudioOut comes first, since PullAudioTo
 * counts from the time it notes, and CloseAudioOut completes the recording.
 */
#include "platform/audio_out.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio_device.h"
#include "platform/host.h"

namespace {

struct AudioOut {
    std::atomic<AudioRender> render{nullptr};
    bool devicePulls = false;
    uint32_t openedAt = 0;
    uint64_t framesDone = 0;   // null output only
    void (*shutdownHook)() = nullptr;
    // The capture; the device thread appends to it, so it has its own lock.
    std::mutex captureLock;
    FILE* capture = nullptr;
    std::string capturePath;
    uint64_t capturedFrames = 0;
};
AudioOut out;

void Put32(uint8_t* p, uint32_t x) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(x >> (8 * i));
}

// Called with 0 frames at opening to reserve the 44 bytes, and again at closing with the real
// count. A frame is 4 bytes, so 44100 frames give 176400. The size is capped so that adding 36
// still fits in 32 bits.
void WriteHeader(FILE* f, uint64_t frames) {
    uint64_t bytes64 = frames * 4;
    uint32_t bytes = bytes64 > 0xFFFFFFF0u - 36 ? 0xFFFFFFF0u - 36 : uint32_t(bytes64);
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                     16, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 16, 0,
                     'd', 'a', 't', 'a', 0, 0, 0, 0};
    Put32(h + 4, 36 + bytes);
    Put32(h + 24, 44100);
    Put32(h + 28, 44100 * 4);
    Put32(h + 40, bytes);
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, f);
}

void Capture(const int16_t* stereo, int frames) {
    std::lock_guard<std::mutex> hold(out.captureLock);
    if (!out.capture) return;
    std::fwrite(stereo, 4, size_t(frames), out.capture);
    out.capturedFrames += uint64_t(frames);
}

void Render(int16_t* stereo, int frames) {
    // One load serves both the test and the call, so a callback replaced meanwhile from another
    // thread cannot turn null between them. Without a callback silence is written, and captured
    // too, which keeps the recording's length in step.
    AudioRender render = out.render.load();
    if (render)
        render(stereo, frames);
    else
        std::memset(stereo, 0, size_t(frames) * 4);
    Capture(stereo, frames);
}

}  // namespace

void OpenAudioOut(const std::string& wavPath) {
    out.openedAt = host->NowMs();
    out.framesDone = 0;
    out.capturePath = wavPath;
    if (!wavPath.empty()) {
        out.capture = std::fopen(wavPath.c_str(), "wb");
        if (!out.capture)
            std::fprintf(stderr, "corvane: cannot write %s\n", wavPath.c_str());
        else
            WriteHeader(out.capture, 0);
    }
    // When no device opens, devicePulls stays false and PullAudioTo does the rendering instead.
    if (std::strcmp(host->name, "headless") != 0) out.devicePulls = OpenAudioDevice(Render);
}

void SetAudioRender(AudioRender render) { out.render.store(render); }

bool AudioDevicePulls() { return out.devicePulls; }

void PullAudioTo(uint32_t nowMs) {
    if (out.devicePulls) return;
    int32_t elapsed = int32_t(nowMs - out.openedAt);
    if (elapsed < 0) return;   // a clock from before the output opened
    // The total is worked out from the opening time on each call, so rounding does not add up.
    // After 1000 ms 44100 frames are due, rendered as ten chunks of 4096 and one of 3140.
    uint64_t due = uint64_t(elapsed) * 44100 / 1000;
    static std::vector<int16_t> chunk(4096 * 2);
    while (out.framesDone < due) {
        int n = due - out.framesDone > 4096 ? 4096 : int(due - out.framesDone);
        Render(chunk.data(), n);
        out.framesDone += uint64_t(n);
    }
}

void SetAudioShutdownHook(void (*hook)()) { out.shutdownHook = hook; }

void CloseAudioOut(uint32_t nowMs) {
    // Without a device, the sound still due is rendered first, while the callback's owner has not
    // yet been shut down by the hook.
    PullAudioTo(nowMs);
    if (out.shutdownHook) out.shutdownHook();
    out.shutdownHook = nullptr;
    if (out.devicePulls) CloseAudioDevice();
    out.devicePulls = false;
    out.openedAt = 0;
    out.framesDone = 0;
    std::lock_guard<std::mutex> hold(out.captureLock);
    if (!out.capture) return;
    WriteHeader(out.capture, out.capturedFrames);
    // Closing flushes buffered samples, so a write error may only show up here.
    if (std::fclose(out.capture) != 0)
        std::fprintf(stderr, "corvane: cannot write %s\n", out.capturePath.c_str());
    out.capture = nullptr;
}
