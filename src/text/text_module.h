// How text and interaction join the engine.
#pragma once
#include "engine/module.h"

const Module& TextModule();
