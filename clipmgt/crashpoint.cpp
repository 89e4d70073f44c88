// Crash points for the save tests.
#include "clipmgt/crashpoint.h"

#include "archive/fileio.h"

void clipMgtCrashPoint(const char* name) {
    archiveCrashPoint(name);
}
