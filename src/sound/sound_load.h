// The sound room's steps of a load: what plays stops before the state is read, and the
// sound the save recorded starts again after it.
#pragma once
#include <span>

#include "engine/module.h"

std::span<const ResetStep> SoundLoadSteps();
