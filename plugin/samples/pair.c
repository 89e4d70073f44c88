/* A sample plug-in of two input clips: the left half of the front beside the right half of the
 * back. */
#include "plugin/plugin_api.h"

#include <string.h>

int SprelInitialise(SprelInfo info) {
    (void)info;
    return 1;
}
int SprelClips(void) {
    return 2;
}
int SprelProcessStart(SprelInfo info) {
    (void)info;
    return 1;
}
void* SprelProcess(SprelInfo info) {
    char* out = info.buffers[2];
    const size_t row = (size_t)info.width * (size_t)info.pixelBytes;
    const size_t half = (size_t)(info.width / 2) * (size_t)info.pixelBytes;
    for (int y = 0; y < info.height; y++) {
        memcpy(out + row * y, (char*)info.buffers[0] + row * y, half);
        memcpy(out + row * y + half, (char*)info.buffers[1] + row * y + half, row - half);
    }
    return out;
}
void SprelUnInitialise(SprelInfo info) {
    (void)info;
}
