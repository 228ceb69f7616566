// In-process tests that need the working directory to be a game folder.
#pragma once
#include <string>

#include "platform/files.h"
#include "support/scenario.h"

struct InGameDir {
    GameDir game;
    std::string previous = CurrentDirectory();
    InGameDir() { ChangeDirectory(game.path()); }
    ~InGameDir() { ChangeDirectory(previous); }
};
