// Archive decoding against zlib's inflate on the same output, and the index of a large
// archive set: building it and looking every name up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/encoders.h"
#include "archive/lzss.h"
#include "archive/picture_codec.h"
#include "platform/files.h"

#ifdef CORVANE_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

// Times LZSS decoding and picture decoding, zlib's inflate on packed copies of the same data where
// it is compiled in, and the building and searching of an archive index. The decoding inputs live
// in one Corpus, made on the first call of TheCorpus, and the archive files in one IndexedSet,
// made on the first call of TheSet. Timed leaves the best time of each decoder in a global, and
// main divides those after the run. The index benchmarks make the set's folder current while they
// work and then go back.
constexpr size_t kLzssOutput = 64u << 20;
constexpr int kPictureSide = 1000;
constexpr int kPictures = 50;   // 50 megapixels per run

// Game-like data: script text, smooth picture rows and a little noise.
std::vector<uint8_t> GameData(size_t size) {
    std::vector<uint8_t> out;
    out.reserve(size);
    std::mt19937 rng(1);
    // The word picker below draws rng() % 11, so this list must keep eleven entries or that number
    // must change with it.
    const char* words[] = {"mov ", "%1", ",", "\"", "bg ", "ld c,", "wait 500", "\r\n", "* ", "@", "ld l,\"chara"};
    while (out.size() < size) {
        int kind = int(rng() % 3);
        if (kind == 0) {
            for (int i = 0; i < 200; ++i)
                for (const char* c = words[rng() % 11]; *c; ++c) out.push_back(uint8_t(*c));
        } else if (kind == 1) {
            uint8_t v = uint8_t(rng());
            // Each byte is 0 to 2 above the one before and wraps at 256, so 254 plus 2 gives 0.
            for (int i = 0; i < 3000; ++i) out.push_back(v += uint8_t(rng() % 3));
        } else {
            for (int i = 0; i < 300; ++i) out.push_back(uint8_t(rng()));
        }
    }
    // The loop adds whole chunks, up to 3,000 bytes at a time, and can run past the size asked
    // for; the surplus is cut here.
    out.resize(size);
    return out;
}

struct Corpus {
    std::vector<uint8_t> plain, lzss, zlibOfPlain;
    DecodedPicture picture;
    std::vector<uint8_t> pictureStream, pictureBmp, zlibOfBmp;
    Corpus() {
        plain = GameData(kLzssOutput);
        lzss = EncodeLzss(plain.data(), plain.size());
        picture.width = picture.height = kPictureSide;
        const size_t stride = DecodedStride(kPictureSide);
        picture.pixels.resize(stride * kPictureSide);
        std::mt19937 rng(2);
        for (int y = 0; y < kPictureSide; ++y) {
            // The picture is stored bottom row first: y = 0 goes to the last stride of the buffer,
            // at stride * 999.
            uint8_t* row = picture.pixels.data() + stride * size_t(kPictureSide - 1 - y);
            // The three bytes of a pixel share x / 3 and differ just by noise of 0 to 4. The sum
            // wraps at 256: without noise, x = 2999 and y = 999 give 999 + 499 = 1498, stored as
            // 218.
            for (int x = 0; x < kPictureSide * 3; ++x) row[x] = uint8_t(x / 3 + y / 2 + int(rng() % 5));
        }
        EncodePicture(picture, &pictureStream);
        EncodeBmp24(picture, &pictureBmp);
#ifdef CORVANE_HAVE_ZLIB
        auto deflate = [](const std::vector<uint8_t>& in) {
            // compressBound gives the worst case, so the buffer is large enough for any input.
            // compress2 then replaces n with the real length, to which the buffer is cut.
            uLongf n = compressBound(uLong(in.size()));
            std::vector<uint8_t> out(n);
            compress2(out.data(), &n, in.data(), uLong(in.size()), 6);
            out.resize(n);
            return out;
        };
        zlibOfPlain = deflate(plain);
        zlibOfBmp = deflate(pictureBmp);
#endif
    }
};
// The corpus is made on the first call. The benchmarks call this before their timed loop, so the
// encoding is not measured.
Corpus& TheCorpus() {
    static Corpus c;
    return c;
}

// Best seconds for one iteration; 0 means that the benchmark has not run, which both Timed and
// main test for. The picture values cover kPictures decodes, not one.
double lzssSeconds = 0, zlibSeconds = 0, pictureSeconds = 0, zlibPictureSeconds = 0;

// Runs f once per iteration and keeps the shortest time in *best. The library may call a benchmark
// several times while it settles on an iteration count, and the minimum carries on across those
// calls. The shortest time is the one least disturbed by other work on the machine.
template <typename F>
void Timed(benchmark::State& state, double* best, F f) {
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (*best == 0 || s < *best) *best = s;
    }
}

void BM_LzssDecode64MB(benchmark::State& state) {
    Corpus& c = TheCorpus();
    std::vector<uint8_t> out;
    Timed(state, &lzssSeconds, [&] {
        DecodeLzss(c.lzss.data(), c.lzss.size(), c.plain.size(), &out);
        benchmark::DoNotOptimize(out.data());
    });
    // Compared after the loop, so the check costs no measured time; it sees the output of the last
    // iteration.
    if (out != c.plain) state.SkipWithError("LZSS output differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.plain.size()));
    // Packed size over plain size: 0.25 would mean packed to a quarter.
    state.counters["ratio"] = double(c.lzss.size()) / double(c.plain.size());
}

void BM_PictureDecode50MP(benchmark::State& state) {
    Corpus& c = TheCorpus();
    DecodedPicture out;
    Timed(state, &pictureSeconds, [&] {
        for (int i = 0; i < kPictures; ++i) {
            DecodePicture(c.pictureStream.data(), c.pictureStream.size(), &out);
            benchmark::DoNotOptimize(out.pixels.data());
        }
    });
    if (out.pixels != c.picture.pixels) state.SkipWithError("picture differs");
    // Items are pixels, 50 × 1000 × 1000 an iteration. The product starts from a 64-bit value, as
    // an int would overflow from 43 iterations on.
    state.SetItemsProcessed(int64_t(state.iterations()) * kPictures * kPictureSide * kPictureSide);
}

#ifdef CORVANE_HAVE_ZLIB
// out must already have the full unpacked size, because uncompress takes the capacity from n and
// does not grow the buffer.
void Inflate(const std::vector<uint8_t>& packed, std::vector<uint8_t>* out) {
    uLongf n = uLongf(out->size());
    uncompress(out->data(), &n, packed.data(), uLong(packed.size()));
}

void BM_ZlibInflate64MB(benchmark::State& state) {
    Corpus& c = TheCorpus();
    std::vector<uint8_t> out(c.plain.size());
    Timed(state, &zlibSeconds, [&] {
        Inflate(c.zlibOfPlain, &out);
        benchmark::DoNotOptimize(out.data());
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.plain.size()));
}

void BM_ZlibInflatePictures(benchmark::State& state) {
    Corpus& c = TheCorpus();
    std::vector<uint8_t> out(c.pictureBmp.size());
    Timed(state, &zlibPictureSeconds, [&] {
        for (int i = 0; i < kPictures; ++i) {
            Inflate(c.zlibOfBmp, &out);
            benchmark::DoNotOptimize(out.data());
        }
    });
    // Counts pixels as BM_PictureDecode50MP does, so the two rates can be compared directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * kPictures * kPictureSide * kPictureSide);
}
BENCHMARK(BM_ZlibInflate64MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflatePictures)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_LzssDecode64MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureDecode50MP)->Unit(benchmark::kMillisecond);

// An archive set of 100,000 entries in two archives, in a folder of its own.
struct IndexedSet {
    std::string dir, previous;
    std::vector<std::string> names;
    IndexedSet() {
        previous = CurrentDirectory();
        dir = MakePrivateTempDir();
        ChangeDirectory(dir);
        for (int a = 0; a < 2; ++a) {
            std::vector<PackedEntry> entries;
            for (int i = 0; i < 50000; ++i) {
                char name[64];
                // The folder and the running number keep all 100,000 names distinct: a = 1 and i =
                // 1000 give bg\scene003_01000.bmp.
                std::snprintf(name, sizeof name, "%s\\scene%03d_%05d.bmp", a ? "bg" : "chara", i % 997, i);
                names.push_back(name);
                PackedEntry e;
                e.name = name;
                // One byte of data per entry keeps the contents small beside the names.
                // decodedLength has to agree with it.
                e.data = {uint8_t(i)};
                e.decodedLength = 1;
                entries.push_back(std::move(e));
            }
            std::vector<uint8_t> bytes;
            std::string error;
            BuildArchiveBytes(entries, ArchiveFlavour::Plain, &bytes, &error);
            // The path is a plain join, so it relies on dir ending in a separator.
            WritePath(dir + (a ? "arc1.cva" : "arc.cva"), bytes.data(), bytes.size(), false);
        }
        ChangeDirectory(previous);
    }
    // Runs at program exit, as the set is a static. The benchmarks have left the folder by then.
    ~IndexedSet() { RemoveTree(dir); }
};
IndexedSet& TheSet() {
    static IndexedSet s;
    return s;
}

void BM_BuildIndex100k(benchmark::State& state) {
    IndexedSet& s = TheSet();
    ChangeDirectory(s.dir);
    // BuildArchiveIndex takes no path, which is why the set's folder is made current before the
    // loop.
    for (auto _ : state) BuildArchiveIndex();
    ChangeDirectory(s.previous);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.names.size()));
}
BENCHMARK(BM_BuildIndex100k)->Unit(benchmark::kMillisecond);

void BM_LookupEveryName(benchmark::State& state) {
    IndexedSet& s = TheSet();
    ChangeDirectory(s.dir);
    // Built before the loop, so the lookups alone are timed.
    BuildArchiveIndex();
    ArchiveEntry e;
    int64_t found = 0;
    for (auto _ : state)
        for (const std::string& n : s.names) found += LookupArchiveEntry(n, &e);
    ChangeDirectory(s.previous);
    // Each hit adds one, so the sum must be 100,000 per iteration; a single miss fails the run.
    if (found != int64_t(state.iterations()) * int64_t(s.names.size())) state.SkipWithError("a name was not found");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.names.size()));
}
BENCHMARK(BM_LookupEveryName)->Unit(benchmark::kMillisecond);

// The same names in a fixed random order, as a game asks for them: no lookup finds the
// index's lines of the one before.
void BM_LookupEveryNameShuffled(benchmark::State& state) {
    IndexedSet& s = TheSet();
    std::vector<const std::string*> order;
    // Pointers are shuffled rather than the names, so the shared set keeps its order for the other
    // benchmarks. They stay valid because names does not change after construction.
    for (const std::string& n : s.names) order.push_back(&n);
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    ChangeDirectory(s.dir);
    BuildArchiveIndex();
    ArchiveEntry e;
    int64_t found = 0;
    for (auto _ : state)
        for (const std::string* n : order) found += LookupArchiveEntry(*n, &e);
    ChangeDirectory(s.previous);
    if (found != int64_t(state.iterations()) * int64_t(order.size())) state.SkipWithError("a name was not found");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(order.size()));
}
BENCHMARK(BM_LookupEveryNameShuffled)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Either time is still 0 if a filter left its benchmark out or zlib is not compiled in; no
    // ratio is printed then. 0.03 s against 0.06 s prints 0.50, twice as fast as inflate.
    if (zlibSeconds > 0 && lzssSeconds > 0)
        std::printf("LZSS decoding takes %.2f times the time of zlib's inflate on the same 64 MB\n",
                    lzssSeconds / zlibSeconds);
    if (zlibPictureSeconds > 0 && pictureSeconds > 0)
        std::printf("Picture decoding takes %.2f times the time of zlib's inflate on the same pictures\n",
                    pictureSeconds / zlibPictureSeconds);
    benchmark::Shutdown();
    return 0;
}
