/*
 * Defines the shared button-wait switches, all off at start.
 */
#include "graphics/button_keys.h"

ButtonKeys buttonKeys;
bool textButtonsOn = false;
bool textButtonWaitMode = false;
