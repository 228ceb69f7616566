/*
 * Encodes 16-bit samples through libsndfile into a byte vector in memory. EncodeSound passes the
 * library a table of callbacks and a pointer to a GrowingFile, which ties the caller's vector to a
 * file position; each callback gets that pointer back and works on the same state. The encoder may
 * seek back to fill in sizes it learns late, so the image is finished only once sf_close has
 * succeeded.
 */
#include "platform/sound_encoders.h"

#include <sndfile.h>

#include <cstring>

namespace {

// The vector is borrowed from the caller, and its size serves as the file's length. A seek may
// leave pos beyond that size.
struct GrowingFile {
    std::vector<uint8_t>* bytes;
    int64_t pos = 0;
};

sf_count_t Length(void* u) { return sf_count_t(static_cast<GrowingFile*>(u)->bytes->size()); }
sf_count_t Seek(sf_count_t offset, int whence, void* u) {
    auto* f = static_cast<GrowingFile*>(u);
    // With 100 bytes held, an offset of -4 from the end gives 96; a target below zero is refused
    // and pos stays put.
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : int64_t(f->bytes->size());
    if (base + offset < 0) return -1;
    f->pos = base + offset;
    return f->pos;
}
sf_count_t Read(void* to, sf_count_t n, void* u) {
    auto* f = static_cast<GrowingFile*>(u);
    int64_t left = int64_t(f->bytes->size()) - f->pos;
    if (left <= 0) return 0;
    if (n > left) n = left;
    std::memcpy(to, f->bytes->data() + f->pos, size_t(n));
    f->pos += n;
    return n;
}
sf_count_t Write(const void* from, sf_count_t n, void* u) {
    auto* f = static_cast<GrowingFile*>(u);
    // Grows only when the write passes the end, so a header rewritten in place keeps the data
    // after it. At pos 40, writing 8 bytes turns a 44-byte image into 48. A gap left by a seek is
    // filled with zeros.
    if (f->pos + n > int64_t(f->bytes->size())) f->bytes->resize(size_t(f->pos + n));
    std::memcpy(f->bytes->data() + f->pos, from, size_t(n));
    f->pos += n;
    return n;
}
sf_count_t Tell(void* u) { return static_cast<GrowingFile*>(u)->pos; }

int FormatOf(SoundEncoding e) {
    switch (e) {
    case SoundEncoding::Pcm16: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case SoundEncoding::Pcm8: return SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    case SoundEncoding::ImaAdpcm: return SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM;
    case SoundEncoding::MsAdpcm: return SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM;
    case SoundEncoding::Ulaw: return SF_FORMAT_WAV | SF_FORMAT_ULAW;
    case SoundEncoding::Alaw: return SF_FORMAT_WAV | SF_FORMAT_ALAW;
    case SoundEncoding::Vorbis: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case SoundEncoding::Mp3: return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    case SoundEncoding::Flac: return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    }
    return 0;
}

}  // namespace

bool EncodeSound(const std::vector<int16_t>& samples, int channels, int rate, SoundEncoding encoding,
                 std::vector<uint8_t>* out) {
    out->clear();
    GrowingFile file{out};
    SF_VIRTUAL_IO io = {Length, Seek, Read, Write, Tell};
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = FormatOf(encoding);
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!sf) return false;
    // Divided only after the open, which refuses a channel count of zero. A trailing partial frame
    // is dropped: 7 stereo samples give 3 frames.
    sf_count_t frames = sf_count_t(samples.size()) / channels;
    bool ok = sf_writef_short(sf, samples.data(), frames) == frames;
    // sf_close stands first so that the handle is released even after a short write.
    return sf_close(sf) == 0 && ok;
}
