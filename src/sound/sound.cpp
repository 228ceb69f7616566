#include "sound/sound.h"

void StopAllSound() {}
