// The headless host: no window and no audio device, a virtual clock that every sleep
// advances at once, message boxes on standard error, the player from the autoplay file.
#pragma once
#include "platform/host.h"
#include "platform/host_options.h"

const Host* OpenHeadlessHost(const HostOptions& options);
