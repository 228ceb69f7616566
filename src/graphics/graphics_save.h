// The graphics room's part of the save state: the layers, sprites, effects and filters.
#pragma once
#include <span>

#include "engine/save_state.h"

std::span<const SaveField> GraphicsSaveFields();
