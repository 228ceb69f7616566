// A 320 × 240 game that places pictures and takes shots through the headless contract.
#pragma once
#include <map>
#include <string>

#include "support/scenario.h"
#include "support/screen_pictures.h"

struct ShotRun {
    RunResult result;
    std::map<std::string, Picture> shots;
    const Picture& operator[](const std::string& name) const;
};

// Runs ";mode320" + define + "game" + "*start" + body + "end" (define goes before game).
// The autoplay lines take the shots; every shot named in `names` is read back. A shot
// does not end the delay it is taken in: a click after it does.
ShotRun RunScreenGame(GameDir& game, const std::string& body, const std::string& autoplay,
                      const std::vector<std::string>& names, const std::string& define = "");

// A screen game that must end in an error report (status 1) with this title and this
// first line of the message; `name` labels the failures.
void ExpectScreenGameError(const std::string& define, const std::string& body, const char* title, const char* text,
                           const char* name);

constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0},
    kBlue{0, 0, 255}, kYellow{255, 255, 0}, kCyan{0, 255, 255}, kMagenta{255, 0, 255};

// T(a, b) = floor(a × b / 255), as the engine's blends define it.
inline int Mul(int a, int b) { return a * b / 255; }
// d' = T(d, 255 − a) + T(s, a) per channel.
Rgb Over(Rgb d, Rgb s, int a);
