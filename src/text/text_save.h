// The text room's part of the save state: the window, its colours and cursors, ruby,
// the backlog's flags.
#pragma once
#include <span>

#include "engine/save_state.h"

std::span<const SaveField> TextSaveFields();
