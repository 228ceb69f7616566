// How graphics joins the engine.
#pragma once
#include "engine/module.h"

const Module& GraphicsModule();
