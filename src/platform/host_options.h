// What the command line tells the hosts.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/host.h"

struct HostOptions {
    bool headless = false;
    std::string autoplayFile;   // empty: no autoplay
    std::string shotsDir;       // absolute
    std::string audioOutFile;   // absolute; empty: none
    uint32_t maxTimeMs = 600000;
    std::optional<LocalTime> clockStart;   // headless; none: the real local time at start
    std::string lockName;       // empty: take no lock
};

// Thrown through the engine to its top level to end the run with a status.
struct EngineExit {
    int status;
};
