// How the script language itself joins the engine: its commands, settings and steps.
#pragma once
#include "engine/module.h"

const Module& EngineModule();
