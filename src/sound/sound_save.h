// The sound room's part of the save state: the players' names and loops, the music.
#pragma once
#include <span>

#include "engine/save_state.h"

std::span<const SaveField> SoundSaveFields();
