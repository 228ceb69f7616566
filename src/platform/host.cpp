/*
 * Storage for the globals that the engine and hosts share.
 */
#include "platform/host.h"

const Host* host = nullptr;
int playerWaitDepth = 0;
StepCount stepCount;
