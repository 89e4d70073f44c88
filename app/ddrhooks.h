// The disk recorders' place in the program: their configuration keyword, start-up and shutdown
// steps, the page's menu functions, and every hook that waited for them (the effect pages'
// record bracket, paint's hand-over and preview, auto-record for the reels and F10, the VTR
// page's recorder branches, the busy list).
#pragma once

void DdrInstallHooks();
