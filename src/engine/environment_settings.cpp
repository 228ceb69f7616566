/*
 * Defines the process-wide settings record, which starts from its header defaults.
 */
#include "engine/environment_settings.h"

EnvironmentSettings env;
