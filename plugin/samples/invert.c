/* A sample plug-in: the negative of every frame of one input clip. */
#include "plugin/plugin_api.h"

#include <stddef.h>

static void* result;

int SprelInitialise(SprelInfo info) {
    (void)info;
    return 1; /* processes without a page */
}

int SprelClips(void) {
    return 1;
}

int SprelProcessStart(SprelInfo info) {
    (void)info;
    return 1;
}

void* SprelProcess(SprelInfo info) {
    /* The frame buffers after the inputs' are free: a result there crosses without a copy. */
    result = info.buffers[info.clips];
    sprelNegative(info.buffers[0], result);
    return result;
}

void SprelUnInitialise(SprelInfo info) {
    (void)info;
}

float SprelVersionInfo(void) {
    return 1.0f;
}
