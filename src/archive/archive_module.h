// How the archives and file access join the engine.
#pragma once
#include "engine/module.h"

const Module& ArchiveModule();
