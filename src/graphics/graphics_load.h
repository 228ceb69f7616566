// The graphics room's steps of a load: the background, the standing pictures and the
// sprites loaded again by their names, then the whole screen shown; and the screen copy
// kept beside a save.
#pragma once
#include <span>

#include "engine/module.h"

std::span<const ResetStep> GraphicsLoadSteps();
std::span<const Provision> GraphicsSaveProvisions();
