// Sound decoders: WAV (PCM and every codec libsndfile knows: IMA and MS ADPCM, µ-law,
// A-law...), Ogg Vorbis, MP3, FLAC and MIDI, all turned into the mixer's one format:
// 44100 Hz, 16-bit, stereo, interleaved. Rates other than 44100 go through
// libswresample. Everything decodes from bytes in memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PcmSound {
    std::vector<int16_t> samples;   // left, right, left, right...
    int64_t Frames() const { return int64_t(samples.size() / 2); }
};

enum class SoundFormat { Unknown, Wav, Ogg, Mp3, Flac, Midi, Other };
// By the first bytes, not by the name.
SoundFormat SniffSoundFormat(const std::vector<uint8_t>& bytes);

// A WAV file as the sound channels read it: the "fmt " and "data" chunks are found by
// scanning the bytes, so extra chunks between them do not matter. PCM is taken as it
// is; any other format tag is converted to PCM. False for a file without both chunks
// or with a format that cannot be converted.
bool DecodeChannelWav(const std::vector<uint8_t>& bytes, PcmSound* out);
// A whole file of any supported format; false when it cannot be decoded.
bool DecodeWholeSound(const std::vector<uint8_t>& bytes, PcmSound* out);

// A sound decoded while it plays (music, MIDI, CD tracks).
struct SoundStream;
// Null when the bytes are not a sound we can decode.
SoundStream* OpenSoundStream(std::vector<uint8_t> bytes);
// Up to `frames` frames; fewer only at the end of the sound, 0 after it.
int ReadSoundStream(SoundStream* s, int16_t* stereo, int frames);
void RewindSoundStream(SoundStream* s);
void CloseSoundStream(SoundStream* s);
