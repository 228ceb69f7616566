// The bundled demo game plays to its end through the headless contract, with its text in
// the window and its pictures on the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/scenario.h"
#include "support/screen_pictures.h"

namespace {

// A copy of the demo as the build assembles it, so that the files a run leaves behind
// stay out of the build folder.
void CopyDemo(const GameDir& game) {
    const std::filesystem::path demo = CORVANE_DEMO_DIR;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(demo)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        game.WriteBytes(std::filesystem::relative(entry.path(), demo).string(), bytes.str());
    }
}

bool Bright(const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; }

TEST(Demo, PlaysToTheEndWithoutAReport) {
    GameDir game;
    CopyDemo(game);
    ASSERT_TRUE(game.Exists("bg_dawn.bmp")) << "no pictures in " CORVANE_DEMO_DIR "; building the engine draws them";
    std::string shots = game.path() + "/shots";
    // The title page, then the first page of the story; every later wait gets a click.
    RunResult r = game.RunWithAutoplay("shot title\nclick\nwait 3000\nshot first\nclick\n", {"--shots", shots});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ParseBoxes(r.err).empty()) << r.err;

    Picture first = ReadPng(shots + "/first.png");
    ASSERT_EQ(first.width, 640);
    // The first cell of the window (text at 36, 312; the ruby row above each line) holds
    // white text; the sky above the window holds none.
    int inked = 0, above = 0;
    for (int y = 326; y < 350; ++y)
        for (int x = 36; x < 60; ++x) inked += Bright(first.At(x, y));
    for (int y = 200; y < 224; ++y)
        for (int x = 36; x < 60; ++x) above += Bright(first.At(x, y));
    EXPECT_GT(inked, 20);
    EXPECT_EQ(above, 0);
}

}  // namespace
