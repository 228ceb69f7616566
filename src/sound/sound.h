// The sound channels as the rest of the engine sees them.
#pragma once

// Stops every channel; with nothing playing, nothing happens.
void StopAllSound();
