// A game that ships an Ogg player library: which sounds go through it, with which
// calls, and that its samples reach the mix. The library is a stand-in that logs
// every call (tests/sound/fake_cvogg.c).
#include <gtest/gtest.h>

#include <sstream>

#include "sound/sound_game.h"

namespace {

struct LibraryGame : SoundGame {
    LibraryGame() {
        Write("cvogg.so", Slurp(FAKE_CVOGG));
        Write("m.ogg", Encoded(SquareTone(4410, 2), 2, 44100, SoundEncoding::Vorbis));
    }
    std::vector<std::string> Calls() const {
        std::vector<std::string> lines;
        std::istringstream in(dir.Read("cvogg.log"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

TEST(OggPlayerLibrary, TakesTheSoundsItOpensAndLeavesTheRest) {
    LibraryGame g;
    g.Write("s.ogg", g.dir.Read("m.ogg"));
    g.Wav("tone.wav", SquareTone(4410, 2));
    g.Run("if %300 == 1 goto *after\nmov %300,1\n"
          "@T 0\nbgm \"m.ogg\"\nwait 200\n@T 1\nbgmstop\n"
          "dwave 3,\"s.ogg\"\nsevol 50\nchvol 3,-1\n"
          "dwave 4,\"tone.wav\"\nwait 200\n"
          "dwaveloop 5,\"s.ogg\"\nstop\nreset\n"
          "*after\nwait 100");
    ASSERT_EQ(g.result.status, 0) << g.result.err;
    EXPECT_EQ(Joined(g.Calls()),
              "Initialize 1 44100 2\n"
              "Open 99 m.ogg 0 0 -> 1\nVolume 99 0\nPlay 99 1\nClose 99\n"
              "Open 3 s.ogg 0 0 -> 1\nVolume 3 0\nPlay 3 0\nVolume 3 -1250\nClose 3\n"
              "Open 4 tone.wav 0 0 -> 0\n"
              "Open 5 s.ogg 0 0 -> 1\nVolume 5 -1250\nPlay 5 1\n"
              "Close 5\n"   // the game-start reset stops looping channels; stop did not
              "Finalize\n");
    ASSERT_EQ(g.times.size(), 2u);
    // The library's music is in the mix while it plays, and gone once it is closed.
    EXPECT_EQ(g.Peak(g.times[0] + 5, g.times[1] - 5), 8000);
    // The WAV the library refused plays on the engine's own channel.
    EXPECT_GT(g.Peak(g.times[1] + 5, g.times[1] + 90), 0);
}

TEST(OggPlayerLibrary, MusicFadesWithTheLibrarysPacing) {
    LibraryGame g;
    g.Run("bgmfadein 500\nbgm \"m.ogg\"\n@T 0\nbgmfadeout 500\nbgmstop\n@T 1\n"
          "getbgmvol %1\nitoa $9,%1\nmesbox $9,\"v\"");
    ASSERT_EQ(g.result.status, 0) << g.result.err;
    std::vector<std::string> calls = g.Calls();
    auto play = std::find(calls.begin(), calls.end(), "Play 99 1");
    auto close = std::find(calls.begin(), calls.end(), "Close 99");
    ASSERT_NE(play, calls.end());
    ASSERT_NE(close, calls.end());
    // In: from silence up to full volume, then the target once more.
    ASSERT_GT(close - play, 2);
    EXPECT_EQ(play[1], "Volume 99 -10000");
    auto fadeOut = std::find(play + 1, close, "Volume 99 0") + 1;
    ASSERT_NE(*fadeOut, "Close 99");
    // Out: a hundred steps of at least 10 ms each, 500 ms asked or not.
    EXPECT_EQ(close - fadeOut, 100);
    EXPECT_EQ(fadeOut[0], "Volume 99 0");
    EXPECT_EQ(close[-1], "Volume 99 -2475");
    ASSERT_EQ(g.times.size(), 2u);
    EXPECT_EQ(g.times[1] - g.times[0], 1000);
    // The music volume is back where the fade began.
    ASSERT_EQ(g.errors.size(), 1u);
    EXPECT_EQ(g.errors[0].text, "100");
}

TEST(OggPlayerLibrary, OpensStoredArchiveEntriesOnly) {
    LibraryGame g;
    g.Write("c.ogg", g.dir.Read("m.ogg"));
    std::string tool = std::string(CORVANE_TOOLS_DIR) + "/corvane-arc";
    ASSERT_EQ(RunProgram({tool, "create", "arc.cva", "--store", "m.ogg"}, g.dir.path()).status, 0);
    ASSERT_EQ(RunProgram({tool, "create", "arc1.cva", "--lzss", "c.ogg"}, g.dir.path()).status, 0);
    std::remove(g.dir.File("m.ogg").c_str());
    std::remove(g.dir.File("c.ogg").c_str());
    g.Run("bgm \"m.ogg\"\nwait 50\nbgmstop\n@T 0\nbgm \"c.ogg\"\nwait 50", "cva\n");
    ASSERT_EQ(g.result.status, 0) << g.result.err;
    std::string calls = Joined(g.Calls());
    // The library reads the entry at its offset and finds the Ogg stream there.
    EXPECT_NE(calls.find("Open 99 arc.cva "), std::string::npos) << calls;
    EXPECT_EQ(calls.find("Open 99 arc.cva 0 0"), std::string::npos) << calls;
    EXPECT_NE(calls.find(" -> 1\nVolume 99 0\nPlay 99 1"), std::string::npos) << calls;
    // A compressed entry would be unreadable to it: the engine decodes that one itself.
    EXPECT_EQ(calls.find("arc1.cva"), std::string::npos) << calls;
    ASSERT_EQ(g.times.size(), 1u);
    EXPECT_GT(g.Peak(g.times[0] + 5, g.times[0] + 45), 0);
}

TEST(OggPlayerLibrary, AutoModeWaitsForItsVoice) {
    LibraryGame g;
    g.Write("long.ogg", g.dir.Read("m.ogg"));
    g.Run("automode_time 1000\nclick\nresettimer\ndwave 0,\"long.ogg\"\nclick\n@T 0", "",
          "menu 40019\nwait 100000\n");
    ASSERT_EQ(g.result.status, 0) << g.result.err;
    ASSERT_EQ(g.times.size(), 1u);
    EXPECT_GE(g.times[0], 2990);
    EXPECT_LE(g.times[0], 3100);
}

}  // namespace
