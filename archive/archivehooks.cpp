// The archive layer's hook table and the small helpers that call through it.
#include "archive/archivehooks.h"

#include <cstdarg>
#include <cstdio>

#include "base/videostandard.h"

// Holds the hook table and wraps its optional entries: with a hook empty, a message is dropped, no
// interrupt is reported and the standard frame size is used.
ArchiveHooks archiveHooks;

void archiveAuxMessage(const char* format, ...) {
    if (!archiveHooks.auxMessage) return;
    char text[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    archiveHooks.auxMessage(text);
}

bool archiveInterrupted() {
    return archiveHooks.userInterrupt && archiveHooks.userInterrupt() != 0;
}

void archiveVideoFrameSize(int* width, int* height) {
    int w = 0, h = 0;
    if (archiveHooks.videoFrameSize) archiveHooks.videoFrameSize(&w, &h);
    // One unusable side discards both, so a hook's width is never paired with a standard height.
    if (w <= 0 || h <= 0) {
        w = 720;
        h = VideoStandard == VIDEO_STANDARD_NTSC ? 486 : 576;
    }
    *width = w;
    *height = h;
}
