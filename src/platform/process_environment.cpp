/*
 * Reads on/off switches from environment variables; unset, empty or "01" is off.
 */
#include "platform/process_environment.h"

#include <cstdlib>
#include <cstring>

bool EnvironmentSwitchOn(const char* name) {
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}
