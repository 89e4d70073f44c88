// Named points in the saves of the desktop and the libraries where a test can have the program
// killed (SIGKILL) to show that what is on disk stays whole: the point named by the environment
// variable ZINTH_CRASH_POINT. Without the variable nothing happens.
#pragma once

void clipMgtCrashPoint(const char* name);
