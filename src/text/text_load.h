// The text room's steps of a load, and the backlog lists of a save file.
#pragma once
#include <span>

#include "engine/module.h"

struct ByteWriter;
struct ByteReader;

std::span<const ResetStep> TextLoadSteps();

// The pages, then the tags: an int32 count and that many strings each.
void WriteBacklogLists(ByteWriter& out);
// The backlog becomes the lists read; false (and the backlog empty) when they are not
// there whole.
bool ReadBacklogLists(ByteReader& in);
