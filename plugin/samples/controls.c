/* A sample plug-in that only holds controls (for setups): an int, a float that follows the frame
 * width, a float, a text and an animatable int that follows the frame width. It passes its
 * input through. */
#include "plugin/plugin_api.h"

#include <stddef.h>

SprelIntRecord SprelInt0 = {4, 0, 100, 1.0f, 0, "Count %d", NULL};
SprelFloatRecord SprelFloat1 = {2.5f,         0.0f, 1000.0f, 0.5f, SPREL_FLAG_SCALE_WIDTH,
                                "Width %.2f", NULL};
SprelFloatRecord SprelFloat3 = {0.25f, 0.0f, 1.0f, 0.05f, 0, "Mix %.2f", NULL};
SprelStringRecord SprelString5 = {"", "Name %s", 0, NULL};
SprelIntRecord SprelInt12 = {10, -1000, 1000, 1.0f, SPREL_FLAG_SCALE_WIDTH, "Offset %d", NULL};

int SprelInitialise(SprelInfo info) {
    (void)info;
    return 2;
}
int SprelClips(void) {
    return 1;
}
int SprelProcessStart(SprelInfo info) {
    (void)info;
    return 1;
}
void* SprelProcess(SprelInfo info) {
    return info.buffers[0];
}
void SprelUnInitialise(SprelInfo info) {
    (void)info;
}
