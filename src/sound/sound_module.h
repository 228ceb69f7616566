// How sound joins the engine.
#pragma once
#include "engine/module.h"

const Module& SoundModule();
