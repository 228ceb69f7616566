#include "platform/audio_out.h"

#include <cstdio>
#include <vector>

namespace {
std::string wavPath;
uint32_t openedAt = 0;
bool opened = false;

void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
}  // namespace

void OpenAudioOut(const std::string& path) {
    wavPath = path;
    opened = !path.empty();
    openedAt = 0;
}

void CloseAudioOut(uint32_t nowMs) {
    if (!opened) return;
    opened = false;
    uint64_t frames = uint64_t(nowMs - openedAt) * 44100 / 1000;
    uint32_t dataBytes = uint32_t(frames * 4);
    std::vector<uint8_t> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    Put32(header, 36 + dataBytes);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(header, 16);
    Put16(header, 1);
    Put16(header, 2);
    Put32(header, 44100);
    Put32(header, 44100 * 4);
    Put16(header, 4);
    Put16(header, 16);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    Put32(header, dataBytes);
    FILE* f = std::fopen(wavPath.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "corvane: cannot write %s\n", wavPath.c_str());
        return;
    }
    std::fwrite(header.data(), 1, header.size(), f);
    std::vector<uint8_t> silence(65536, 0);
    for (uint64_t left = dataBytes; left > 0;) {
        size_t n = left < silence.size() ? size_t(left) : silence.size();
        std::fwrite(silence.data(), 1, n, f);
        left -= n;
    }
    std::fclose(f);
}
