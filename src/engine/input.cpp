/*
 * Defines the input record shared by the window procedure and the waits.
 */
#include "engine/input.h"

InputState input;
