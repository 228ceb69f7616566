/* A stand-in for an Ogg player library, to drive the engine's side of the contract:
   it opens files that begin like an Ogg stream, sounds a square wave for each of
   them (4410 frames, three seconds for a name with "long" in it, or looped) at the
   volume it was given, and writes every call
   it receives to cvogg.log in the working folder. */
#include <corvane/cvogg.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

enum { kChannels = 100 };

typedef struct {
    int opened, playing, loop, pos, frames;
    float gain;
} FakeVoice;

static CvOggDevice* device;
static FakeVoice voices[kChannels];

static void Log(const char* format, int a, int b, int c) {
    FILE* f = fopen("cvogg.log", "a");
    if (!f) return;
    fprintf(f, format, a, b, c);
    fputc('\n', f);
    fclose(f);
}

static int Valid(int ch) { return ch >= 0 && ch < kChannels; }

static int Render(void* user, short* stereo, int frames) {
    FakeVoice* v = (FakeVoice*)user;
    int n = 0;
    for (; n < frames; ++n) {
        if (v->pos >= v->frames) {
            if (!v->loop) break;
            v->pos = 0;
        }
        short s = (short)lroundf(((v->pos / 50) % 2 ? 8000.0f : -8000.0f) * v->gain);
        stereo[2 * n] = s;
        stereo[2 * n + 1] = s;
        ++v->pos;
    }
    if (n < frames) v->playing = 0;
    return n;
}

void Initialize(CvOggDevice* d) {
    device = d;
    Log("Initialize %d %d %d", d->version, d->sampleRate, d->channels);
}

void Finalize(void) { Log("Finalize", 0, 0, 0); }

int Open(int ch, const char* path, int offset, int length) {
    char magic[4] = {0};
    FILE* f = fopen(path, "rb");
    if (f) {
        fseek(f, offset, SEEK_SET);
        if (fread(magic, 1, 4, f) != 4) magic[0] = 0;
        fclose(f);
    }
    int ok = Valid(ch) && memcmp(magic, "OggS", 4) == 0;
    const char* base = strrchr(path, '/');
    FILE* log = fopen("cvogg.log", "a");
    if (log) {
        fprintf(log, "Open %d %s %d %d -> %d\n", ch, base ? base + 1 : path, offset, length, ok);
        fclose(log);
    }
    if (ok) voices[ch] = (FakeVoice){1, 0, 0, 0, strstr(path, "long") ? 3 * 44100 : 4410, 1.0f};
    return ok;
}

void Close(int ch) {
    Log("Close %d", ch, 0, 0);
    if (!Valid(ch)) return;
    device->detach(ch);
    voices[ch].opened = voices[ch].playing = 0;
}

void Play(int ch, int loop) {
    Log("Play %d %d", ch, loop, 0);
    if (!Valid(ch) || !voices[ch].opened) return;
    voices[ch].loop = loop;
    voices[ch].pos = 0;
    voices[ch].playing = 1;
    device->attach(ch, Render, &voices[ch]);
}

int IsPlaying(int ch) { return Valid(ch) && voices[ch].playing; }

void Volume(int ch, int centibels) {
    Log("Volume %d %d", ch, centibels, 0);
    if (Valid(ch)) voices[ch].gain = centibels <= -10000 ? 0.0f : powf(10.0f, centibels / 2000.0f);
}
