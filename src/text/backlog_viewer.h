// The backlog viewer, opened by the wheel in a click wait or a selection and by the
// right-click menu.
#pragma once
#include <cstdint>

#include "engine/module.h"

void RunBacklogViewer();

// The shell: one of the right-click menu's seven voices (menuselectvoice), 1 to 7.
inline Role<void(int32_t n)> playMenuVoice{"play a menu voice"};
