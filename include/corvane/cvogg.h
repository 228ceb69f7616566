/* The contract between the engine and an Ogg player library that a game ships as
   cvogg.so (or libcvogg.so) in its folder. The library decodes the files itself and
   hands the engine its samples through the device it receives in Initialize; the
   engine mixes them with its own sounds. Plain C, so that a library can be written
   in any language that speaks the C calling convention. */
#ifndef CORVANE_CVOGG_H
#define CORVANE_CVOGG_H

#ifdef __cplusplus
extern "C" {
#endif

/* Writes up to `frames` frames of interleaved signed 16-bit stereo at the device's
   rate and returns how many it wrote. Fewer than asked: the voice has ended, and the
   engine lets go of it. Called from the engine's mixing thread; it must not call
   attach or detach. */
typedef int (*CvOggRender)(void* user, short* stereo, int frames);

typedef struct CvOggDevice {
    int version;      /* 1 */
    int sampleRate;   /* 44100 */
    int channels;     /* 2 */
    /* From now on the library's voice for `channel` (0 to 51, or 99 for the music)
       sounds what `render` gives, in place of what it gave before. */
    void (*attach)(int channel, CvOggRender render, void* user);
    /* Once it returns, `render` is not called again for that channel. */
    void (*detach)(int channel);
} CvOggDevice;

/* What the library exports. */
void Initialize(CvOggDevice* device);
void Finalize(void);
/* `path` is a native path. For a loose file offset and length are 0; for an entry
   stored in an archive, `path` is the archive, `offset` the entry's offset counted
   from the end of the archive's prefix (1 byte for the cv2 flavour, 2 for cv3) and
   `length` its size. Nonzero when the channel is ready to play. */
int Open(int channel, const char* path, int offset, int length);
void Close(int channel);
void Play(int channel, int loop);
int IsPlaying(int channel);
/* Hundredths of a decibel: 0 is full volume, -10000 silence. The music's volume
   (channel 99) may also be set from the engine's music thread, which lowers the
   music while a voice plays. */
void Volume(int channel, int centibels);

#ifdef __cplusplus
}
#endif

#endif
