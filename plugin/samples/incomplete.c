/* A sample plug-in that lacks an entry point (SprelProcess). Built with SPREL_MISSING_HOST it is
 * complete but needs a host function that does not exist; with SPREL_VERSION_TWO it says it is
 * of version 2; with SPREL_REFUSES it refuses to start. */
#include "plugin/plugin_api.h"

#include <stddef.h>

int SprelInitialise(SprelInfo info) {
    (void)info;
#ifdef SPREL_REFUSES
    return 0;
#else
    return 1;
#endif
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
#elif defined(SPREL_VERSION_TWO) || defined(SPREL_REFUSES)
void* SprelProcess(SprelInfo info) {
    return info.buffers[0];
}
#endif
#ifdef SPREL_VERSION_TWO
float SprelVersionInfo(void) {
    return 2.0f;
}
#endif
void SprelUnInitialise(SprelInfo info) {
    (void)info;
}
