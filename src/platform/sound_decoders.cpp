/*
 * Decodes sound held in memory to 16-bit stereo at 44100 Hz, either whole or piece by piece
 * through a stream. The leading bytes pick a decoder, which reads them through file-like callbacks
 * and leaves interleaved floats in its buffer. A converter then rounds these directly or resamples
 * them, and at the end it must be flushed with null input to release the samples it still holds.
 * Whole WAV files are first tried with a parser of their own. The decoder only points at the
 * encoded bytes, so they must stay in place until it is closed.
 */
#include "platform/sound_decoders.h"

#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>
extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/midi_synth.h"

namespace {

// ---- bytes in memory as a file for the decoders -------------------------------------

struct MemoryFile {
    // Borrowed, not owned: the vector must outlive the decoder that reads from it.
    const std::vector<uint8_t>* bytes = nullptr;
    int64_t pos = 0;
    int64_t Size() const { return int64_t(bytes->size()); }
    // Returns fewer bytes near the end and 0 at it: with 10 bytes and pos 8, a request for 4 gives
    // 2.
    size_t Read(void* to, size_t n) {
        int64_t left = Size() - pos;
        if (left <= 0) return 0;
        if (int64_t(n) > left) n = size_t(left);
        std::memcpy(to, bytes->data() + pos, n);
        pos += int64_t(n);
        return n;
    }
    // A target outside the data fails and leaves pos alone. The position just past the last byte
    // is allowed, since libraries seek there to learn the length.
    int64_t Seek(int64_t offset, int whence) {
        int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? pos : Size();
        int64_t to = base + offset;
        if (to < 0 || to > Size()) return -1;
        pos = to;
        return pos;
    }
};

sf_count_t SfLength(void* u) { return static_cast<MemoryFile*>(u)->Size(); }
sf_count_t SfSeek(sf_count_t o, int w, void* u) { return static_cast<MemoryFile*>(u)->Seek(o, w); }
sf_count_t SfRead(void* p, sf_count_t n, void* u) { return sf_count_t(static_cast<MemoryFile*>(u)->Read(p, size_t(n))); }
sf_count_t SfWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t SfTell(void* u) { return static_cast<MemoryFile*>(u)->pos; }
SF_VIRTUAL_IO kSfIo = {SfLength, SfSeek, SfRead, SfWrite, SfTell};

// Follows fread and counts whole items, not bytes; the size check avoids a division by zero.
size_t OvRead(void* p, size_t size, size_t count, void* u) {
    if (size == 0) return 0;
    return static_cast<MemoryFile*>(u)->Read(p, size * count) / size;
}
// vorbisfile expects 0 for success here, not the new position.
int OvSeek(void* u, ogg_int64_t o, int w) { return static_cast<MemoryFile*>(u)->Seek(o, w) < 0 ? -1 : 0; }
long OvTell(void* u) { return long(static_cast<MemoryFile*>(u)->pos); }
// The null entry is the close callback: ov_clear then leaves the MemoryFile to its owner.
const ov_callbacks kOvIo = {OvRead, OvSeek, nullptr, OvTell};

mpg123_ssize_t MpgRead(void* u, void* p, size_t n) { return mpg123_ssize_t(static_cast<MemoryFile*>(u)->Read(p, n)); }
off_t MpgSeek(void* u, off_t o, int w) { return off_t(static_cast<MemoryFile*>(u)->Seek(o, w)); }

// ---- float frames at any rate to the output format ----------------------------------

int16_t ToS16(float f) {
    // An input of 1.0 scales to 32768 and is cut to 32767, while -1.0 fits as -32768. The half
    // added next is lost when the cast truncates, so neither limit overflows.
    float v = std::clamp(f * 32768.0f, -32768.0f, 32767.0f);
    return int16_t(v + (v >= 0 ? 0.5f : -0.5f));   // to the nearest, halves away from zero
}

// Turns interleaved float frames (any rate, any channel count) into output frames.
struct Converter {
    int rate = 44100, channels = 2;
    SwrContext* swr = nullptr;
    // Kept between calls so that its memory is reused.
    std::vector<int16_t> scratch;

    // True when no resampler is needed; swr then stays null and there is no tail to flush.
    bool Direct() const { return rate == 44100 && channels <= 2; }
    // Can be called again on an open converter: closing first drops the samples and filter history
    // of the old resampler, which rewinding a stream relies on.
    bool Open(int inRate, int inChannels) {
        Close();
        rate = inRate;
        channels = inChannels;
        if (rate <= 0 || channels <= 0 || channels > 8) return false;
        if (Direct()) return true;
        // Mono stays mono through the resampler and is copied to both sides after it,
        // at the level it had (a mono-to-stereo upmix would lower it by 3 dB).
        AVChannelLayout inLayout, outLayout;
        av_channel_layout_default(&inLayout, channels);
        // Sources with more than two channels are mixed down to stereo by the resampler.
        av_channel_layout_default(&outLayout, channels == 1 ? 1 : 2);
        if (swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, 44100, &inLayout, AV_SAMPLE_FMT_FLT,
                                rate, 0, nullptr) < 0 || swr_init(swr) < 0) {
            // swr_init can fail after the context was allocated, so it is released here.
            Close();
            return false;
        }
        return true;
    }
    void Close() {
        // swr_free also sets the pointer to null, so closing twice does no harm.
        if (swr) swr_free(&swr);
    }
    // Appends to `to`; null input flushes the resampler's tail.
    void Convert(const float* in, int frames, std::vector<int16_t>* to) {
        if (Direct()) {
            size_t at = to->size();
            to->resize(at + size_t(frames) * 2);
            int16_t* out = to->data() + at;
            if (channels == 2) {
                for (int i = 0; i < 2 * frames; ++i) out[i] = ToS16(in[i]);
            } else {
                for (int i = 0; i < frames; ++i) out[2 * i] = out[2 * i + 1] = ToS16(in[i]);
            }
            return;
        }
        // The estimate is an upper bound that includes samples still buffered from earlier calls,
        // so a flush with 0 frames gets room too.
        int room = swr_get_out_samples(swr, frames) + 16;
        if (room <= 0) return;
        int outChannels = channels == 1 ? 1 : 2;
        scratch.resize(size_t(room) * size_t(outChannels));
        uint8_t* outPlane = reinterpret_cast<uint8_t*>(scratch.data());
        const uint8_t* inPlane = reinterpret_cast<const uint8_t*>(in);
        // Null input tells the resampler that no more will come and drains it. A negative result
        // is an error, and the loop below then adds nothing.
        int got = swr_convert(swr, &outPlane, room, in ? &inPlane : nullptr, in ? frames : 0);
        // With one output channel both pushes read sample i; with two they read 2i and 2i + 1.
        for (int i = 0; i < got; ++i) {
            to->push_back(scratch[size_t(i * outChannels)]);
            to->push_back(scratch[size_t(i * outChannels + outChannels - 1)]);
        }
    }
};

// ---- the decoders --------------------------------------------------------------------

enum class DecoderKind { Sndfile, Vorbis, Mpeg, Midi };

// The libraries keep the address of `file`, so an open decoder must not be copied or moved. Open
// may fail with some handles already made, so Close has to follow in either case; it releases
// whatever was opened.
struct Decoder {
    DecoderKind kind = DecoderKind::Sndfile;
    MemoryFile file;
    SNDFILE* sf = nullptr;
    OggVorbis_File vf{};
    bool vfOpen = false;
    mpg123_handle* mh = nullptr;
    MidiRender* midi = nullptr;
    int rate = 0, channels = 0;
    std::vector<float> buffer;

    bool Open(const std::vector<uint8_t>* bytes, SoundFormat format) {
        file.bytes = bytes;
        file.pos = 0;
        switch (format) {
        case SoundFormat::Ogg: {
            kind = DecoderKind::Vorbis;
            if (ov_open_callbacks(&file, &vf, nullptr, 0, kOvIo) != 0) return false;
            // Set only after success, because ov_clear must not run on a file that failed to open.
            vfOpen = true;
            vorbis_info* info = ov_info(&vf, -1);
            if (!info) return false;
            rate = int(info->rate);
            channels = info->channels;
            return true;
        }
        case SoundFormat::Mp3: {
            kind = DecoderKind::Mpeg;
            mh = mpg123_new(nullptr, nullptr);
            if (!mh) return false;
            // Gapless mode trims the padding that encoders add at the start and end, provided the
            // file records it.
            mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_GAPLESS | MPG123_QUIET, 0);
            if (mpg123_replace_reader_handle(mh, MpgRead, MpgSeek, nullptr) != MPG123_OK) return false;
            if (mpg123_open_handle(mh, &file) != MPG123_OK) return false;
            long r = 0;
            int ch = 0, enc = 0;
            // Reads far enough to learn the file's rate and channel count. The two calls after it
            // then leave just that combination allowed, with float samples, which is the layout
            // Read counts in.
            if (mpg123_getformat(mh, &r, &ch, &enc) != MPG123_OK) return false;
            mpg123_format_none(mh);
            mpg123_format(mh, r, ch, MPG123_ENC_FLOAT_32);
            rate = int(r);
            channels = ch;
            return true;
        }
        case SoundFormat::Midi:
            kind = DecoderKind::Midi;
            // Rendered at the output rate in stereo, so the converter takes its direct path.
            midi = OpenMidi(bytes);
            rate = 44100;
            channels = 2;
            return midi != nullptr;
        // WAV, FLAC and anything unrecognised end up here, where libsndfile inspects the header
        // itself.
        default: {
            kind = DecoderKind::Sndfile;
            SF_INFO info{};
            sf = sf_open_virtual(&kSfIo, SFM_READ, &info, &file);
            if (!sf) return false;
            rate = info.samplerate;
            channels = info.channels;
            return true;
        }
        }
    }
    // Up to `frames` interleaved float frames into `buffer`; 0 at the end.
    int Read(int frames) {
        // Sized before each read; the results below count frames, not single floats.
        buffer.resize(size_t(frames) * size_t(channels));
        switch (kind) {
        case DecoderKind::Sndfile: return int(sf_readf_float(sf, buffer.data(), frames));
        case DecoderKind::Vorbis: {
            int done = 0;
            while (done < frames) {
                float** pcm = nullptr;
                int section = 0;
                // One call may return less than was asked, hence the loop. A hole is a gap in the
                // data and is skipped, while 0 or another error ends the read.
                long n = ov_read_float(&vf, &pcm, frames - done, &section);
                if (n == OV_HOLE) continue;
                if (n <= 0) break;
                vorbis_info* info = ov_info(&vf, section);
                // Chained Ogg files can change the channel count between sections. The buffer
                // keeps the count found at opening, and channels the section lacks are filled from
                // its first one.
                int have = info ? info->channels : channels;
                for (long i = 0; i < n; ++i)
                    for (int c = 0; c < channels; ++c)
                        buffer[size_t(done + i) * size_t(channels) + size_t(c)] = pcm[c < have ? c : 0][i];
                done += int(n);
            }
            return done;
        }
        case DecoderKind::Mpeg: {
            size_t got = 0;
            int e = mpg123_read(mh, buffer.data(), buffer.size() * sizeof(float), &got);
            // mpg123 may first report the format without giving samples; a second read then
            // fetches them.
            if (e == MPG123_NEW_FORMAT && got == 0)
                e = mpg123_read(mh, buffer.data(), buffer.size() * sizeof(float), &got);
            if (e != MPG123_OK && e != MPG123_DONE && got == 0) return 0;
            // Bytes to frames: 32768 bytes of stereo float are 32768 / 4 / 2 = 4096 frames.
            return int(got / sizeof(float) / size_t(channels));
        }
        case DecoderKind::Midi: return RenderMidi(midi, buffer.data(), frames);
        }
        return 0;
    }
    // Moves only the decoder back; samples held in a converter have to be dropped separately.
    void Rewind() {
        switch (kind) {
        case DecoderKind::Sndfile: sf_seek(sf, 0, SEEK_SET); break;
        case DecoderKind::Vorbis: ov_pcm_seek(&vf, 0); break;
        case DecoderKind::Mpeg: mpg123_seek(mh, 0, SEEK_SET); break;
        case DecoderKind::Midi: RewindMidi(midi); break;
        }
    }
    void Close() {
        if (sf) sf_close(sf);
        if (vfOpen) ov_clear(&vf);
        if (mh) {
            mpg123_close(mh);
            mpg123_delete(mh);
        }
        CloseMidi(midi);
        sf = nullptr;
        vfOpen = false;
        mh = nullptr;
        midi = nullptr;
    }
};

// The output is cleared only after both stages have opened, so a failed open leaves it untouched.
// Both are closed on either path.
bool DecodeAll(const std::vector<uint8_t>& bytes, SoundFormat format, PcmSound* out) {
    Decoder d;
    Converter c;
    bool ok = d.Open(&bytes, format) && c.Open(d.rate, d.channels);
    if (ok) {
        out->samples.clear();
        for (int n; (n = d.Read(4096)) > 0;) c.Convert(d.buffer.data(), n, &out->samples);
        if (!c.Direct()) c.Convert(nullptr, 0, &out->samples);
    }
    c.Close();
    d.Close();
    return ok;
}

// The top byte is widened to unsigned before the shift, so it never lands in an int's sign bit.
// The bytes 44 AC 00 00 give 44100.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Finds the four bytes `id` at or after `from`; the position after them, or -1.
int64_t Scan(const std::vector<uint8_t>& b, int64_t from, const char* id) {
    // Tests each byte offset, so an identifier is found whatever its alignment; the bound keeps
    // the comparison inside the data.
    for (int64_t i = from; i + 4 <= int64_t(b.size()); ++i)
        if (std::memcmp(b.data() + i, id, 4) == 0) return i + 4;
    return -1;
}

}  // namespace

// Unknown is returned for empty input alone; data with no known signature is Other and still gets
// a try.
SoundFormat SniffSoundFormat(const std::vector<uint8_t>& b) {
    auto starts = [&](const char* id, size_t at = 0) {
        size_t n = std::strlen(id);
        return b.size() >= at + n && std::memcmp(b.data() + at, id, n) == 0;
    };
    if (starts("RIFF") && starts("WAVE", 8)) return SoundFormat::Wav;
    if (starts("OggS")) return SoundFormat::Ogg;
    if (starts("fLaC")) return SoundFormat::Flac;
    if (starts("MThd")) return SoundFormat::Midi;
    // Without an ID3 tag, MP3 is known by the eleven set bits that begin a frame: FF FB passes
    // because FB & E0 is E0.
    if (starts("ID3") || (b.size() >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0)) return SoundFormat::Mp3;
    return b.empty() ? SoundFormat::Unknown : SoundFormat::Other;
}

// Finds its chunks by searching for their names instead of walking the chunk list. A false result
// lets DecodeWholeSound try the library on the same bytes.
bool DecodeChannelWav(const std::vector<uint8_t>& bytes, PcmSound* out) {
    int64_t fmt = Scan(bytes, 0, "fmt ");
    if (fmt < 0 || fmt + 4 > int64_t(bytes.size())) return false;
    uint32_t fmtLength = Le32(bytes.data() + fmt);
    int64_t fmtStart = fmt + 4;
    if (fmtLength < 16 || fmtStart + 16 > int64_t(bytes.size())) return false;
    // Starts after the format chunk's body, so bytes in it that spell the name are not matched.
    // The declared length is capped at what remains, which keeps the start within the file.
    int64_t data = Scan(bytes, fmtStart + std::min<int64_t>(fmtLength, int64_t(bytes.size()) - fmtStart), "data");
    if (data < 0 || data + 4 > int64_t(bytes.size())) return false;
    const uint8_t* f = bytes.data() + fmtStart;
    uint16_t tag = Le16(f), channels = Le16(f + 2), bits = Le16(f + 14);
    uint32_t rate = Le32(f + 4);
    if (tag != 1) return DecodeAll(bytes, SoundFormat::Wav, out);   // converted to PCM
    if (channels == 0 || rate == 0 || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) return false;
    // A data length past the end of the file is cut to what is there.
    int64_t start = data + 4;
    int64_t length = std::min<int64_t>(Le32(bytes.data() + data), int64_t(bytes.size()) - start);
    int bytesPerSample = bits / 8;
    // An incomplete last frame is dropped: 10 bytes of 16-bit stereo make 2 frames.
    int64_t frames = length / (int64_t(bytesPerSample) * channels);
    std::vector<float> pcm(size_t(frames) * channels);
    const uint8_t* p = bytes.data() + start;
    for (size_t i = 0; i < pcm.size(); ++i, p += bytesPerSample) {
        switch (bits) {
        // 8-bit samples are unsigned with silence at 128, so 0 becomes -1.0.
        case 8: pcm[i] = (float(p[0]) - 128.0f) / 128.0f; break;
        case 16: pcm[i] = float(int16_t(Le16(p))) / 32768.0f; break;
        // The three bytes fill the top of a 32-bit value, and the shift back down extends the
        // sign: FF FF FF becomes -1, not 16777215.
        case 24: pcm[i] = float(int32_t(uint32_t(p[0] << 8 | p[1] << 16 | uint32_t(p[2]) << 24)) >> 8) / 8388608.0f; break;
        default: pcm[i] = float(double(int32_t(Le32(p))) / 2147483648.0); break;
        }
    }
    Converter c;
    if (!c.Open(int(rate), channels)) return false;
    out->samples.clear();
    out->samples.reserve(size_t(frames) * 2);
    c.Convert(pcm.data(), int(frames), &out->samples);
    if (!c.Direct()) c.Convert(nullptr, 0, &out->samples);
    c.Close();
    return true;
}

bool DecodeWholeSound(const std::vector<uint8_t>& bytes, PcmSound* out) {
    SoundFormat format = SniffSoundFormat(bytes);
    if (format == SoundFormat::Unknown) return false;
    // A WAV that the parser refuses falls through to libsndfile.
    if (format == SoundFormat::Wav && DecodeChannelWav(bytes, out)) return true;
    return DecodeAll(bytes, format, out);
}

// Owns the encoded bytes its decoder points at. `pending` holds converted samples not yet handed
// out, and pendingPos counts single samples, two to a frame.
struct SoundStream {
    std::vector<uint8_t> bytes;
    Decoder decoder;
    Converter converter;
    std::vector<int16_t> pending;
    size_t pendingPos = 0;
    bool atEnd = false;
};

SoundStream* OpenSoundStream(std::vector<uint8_t> bytes) {
    SoundFormat format = SniffSoundFormat(bytes);
    if (format == SoundFormat::Unknown) return nullptr;
    SoundStream* s = new SoundStream;
    // The bytes move to their final home before the decoder is given their address.
    s->bytes = std::move(bytes);
    if (!s->decoder.Open(&s->bytes, format) || !s->converter.Open(s->decoder.rate, s->decoder.channels)) {
        CloseSoundStream(s);
        return nullptr;
    }
    return s;
}

// Returns fewer frames than asked only once the sound has ended, and 0 from then on until a
// rewind.
int ReadSoundStream(SoundStream* s, int16_t* stereo, int frames) {
    int done = 0;
    while (done < frames) {
        size_t have = (s->pending.size() - s->pendingPos) / 2;
        if (have == 0) {
            if (s->atEnd) break;
            s->pending.clear();
            s->pendingPos = 0;
            int n = s->decoder.Read(2048);
            if (n > 0) {
                // The resampler may keep a whole block to itself; pending then stays empty and the
                // loop simply reads another.
                s->converter.Convert(s->decoder.buffer.data(), n, &s->pending);
            } else {
                if (!s->converter.Direct()) s->converter.Convert(nullptr, 0, &s->pending);
                // Set after the flush, so the tail is delivered before the next empty pass stops
                // the loop.
                s->atEnd = true;
            }
            continue;
        }
        size_t take = std::min<size_t>(have, size_t(frames - done));
        // Four bytes to a frame: two channels of 16 bits.
        std::memcpy(stereo + 2 * done, s->pending.data() + s->pendingPos, take * 4);
        s->pendingPos += take * 2;
        done += int(take);
    }
    return done;
}

void RewindSoundStream(SoundStream* s) {
    s->decoder.Rewind();
    // Reopening discards the resampler's history, which would otherwise carry the old position's
    // sound into the start.
    s->converter.Open(s->decoder.rate, s->decoder.channels);
    s->pending.clear();
    s->pendingPos = 0;
    s->atEnd = false;
}

void CloseSoundStream(SoundStream* s) {
    if (!s) return;
    // The libraries are closed before delete frees the bytes and the MemoryFile they refer to.
    s->converter.Close();
    s->decoder.Close();
    delete s;
}
