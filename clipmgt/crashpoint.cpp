// Crash points for the save tests.
#include "clipmgt/crashpoint.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

void clipMgtCrashPoint(const char* name) {
    const char* wanted = std::getenv("ZINTH_CRASH_POINT");
    if (wanted && std::strcmp(wanted, name) == 0) std::raise(SIGKILL);
}
