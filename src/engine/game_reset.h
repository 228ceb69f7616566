// The game-start reset: every subsystem back to the state in which *start begins.
#pragma once

void GameStartReset();
