/* A sample plug-in that lacks an entry point (SprelProcess); with SPREL_MISSING_HOST it is
 * complete but needs a host function that does not exist. */
#include "plugin/plugin_api.h"

#include <stddef.h>

int SprelInitialise(SprelInfo info) {
    (void)info;
    return 1;
}
int SprelClips(void) {
    return 1;
}
int SprelProcessStart(SprelInfo info) {
    (void)info;
    return 1;
}
#ifdef SPREL_MISSING_HOST
void sprelNoSuchFunction(void);
void* SprelProcess(SprelInfo info) {
    sprelNoSuchFunction();
    return info.buffers[0];
}
#endif
void SprelUnInitialise(SprelInfo info) {
    (void)info;
}
