/*
 * Builds a small script around a test's body, plays it with autoplay lines and reads the shots
 * back as pictures by name. ExpectScreenGameError uses the same path without shots and checks the
 * first message box. Over computes the colour a blend should give.
 */
#include "support/screen_game.h"

#include <gtest/gtest.h>

// A name that was not read back gives a shared empty picture, as the const map cannot insert one.
const Picture& ShotRun::operator[](const std::string& name) const {
    static const Picture none;
    auto it = shots.find(name);
    return it == shots.end() ? none : it->second;
}

ShotRun RunScreenGame(GameDir& game, const std::string& body, const std::string& autoplay,
                      const std::vector<std::string>& names, const std::string& define) {
    // define and body must end their own lines, because "game" and "end" are joined straight on.
    game.WriteScript("0.txt", ";mode320\n*define\n" + define + "game\n*start\n" + body + "end\n");
    ShotRun run;
    std::string dir = game.File("shots");
    run.result = game.RunWithAutoplay(autoplay, {"--shots", dir});
    for (const std::string& n : names) run.shots[n] = ReadPng(dir + "/" + n + ".png");
    return run;
}

void ExpectScreenGameError(const std::string& define, const std::string& body, const char* title, const char* text,
                           const char* name) {
    GameDir game;
    ShotRun run = RunScreenGame(game, body, "", {}, define);
    EXPECT_EQ(run.result.status, 1) << name;
    std::vector<Box> boxes = ParseBoxes(run.result.err);
    // Stops here without a box, so that boxes[0] below exists.
    ASSERT_FALSE(boxes.empty()) << name;
    EXPECT_EQ(boxes[0].title, title) << name;
    // Without a line feed, find gives npos and substr keeps the whole text.
    EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('\n')), text) << name;
}

// Each product is rounded down by itself, so equal colours can lose one: d = s = 100 with a = 128
// gives 49 + 50 = 99.
Rgb Over(Rgb d, Rgb s, int a) {
    return {uint8_t(Mul(d.r, 255 - a) + Mul(s.r, a)), uint8_t(Mul(d.g, 255 - a) + Mul(s.g, a)),
            uint8_t(Mul(d.b, 255 - a) + Mul(s.b, a))};
}
