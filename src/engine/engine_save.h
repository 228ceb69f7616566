// The script language's part of the save state: locals, the call stack, the arrays.
#pragma once
#include <span>

#include "engine/save_state.h"

std::span<const SaveField> EngineSaveFields();
