// The Qt 6 window host.
#pragma once
#include "platform/host.h"
#include "platform/host_options.h"

// Null when no desktop can be reached (no display); `why` then says so.
const Host* OpenQtHost(const HostOptions& options, int* argc, char** argv, std::string* why);
