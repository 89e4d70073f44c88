// The record page's place in the program: its menu functions, the dump buttons enabled by the
// start of board 1 or 2, the recorder's record of each frame a board puts out alone, and the pen
// and the Y/N answer its dumps ask for.
#pragma once

void RecordInstallHooks();
