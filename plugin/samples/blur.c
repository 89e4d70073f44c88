/* A sample plug-in with one control of every kind: a box blur of one input clip whose radius
 * follows the frame width and can be animated. */
#include "plugin/plugin_api.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* const channelNames[] = {"RGB", "Red", "Green", "Blue"};
static const int channelKinds[] = {4, 0, 1, 2};
static void* pupChanged(int final, SprelInfo info);
static void* radiusChanged(int final, SprelInfo info);

SprelPupRecord SprelPup6 = {0, 4, pupChanged, channelNames};
SprelFloatRecord SprelFloat7 = {2.0f,          0.0f,         50.0f, 0.5f, SPREL_FLAG_SCALE_WIDTH,
                                "Radius %.1f", radiusChanged};
SprelIntRecord SprelInt8 = {1, 1, 4, 1.0f, 0, "Passes %d", NULL};
SprelBoolRecord SprelBoolean9 = {1, {0, 0, 0}, "Blur on", NULL};
SprelColorRecord SprelColor10 = {0xff800000u, NULL};
SprelStringRecord SprelString11 = {"soft", "Note %s", 0, NULL};

static void* result;

static void* pupChanged(int final, SprelInfo info) {
    (void)info;
    (void) final;
    return NULL;
}

/* Says each change of the radius, so that the operator (and a test) can follow the calls. */
static void* radiusChanged(int final, SprelInfo info) {
    char text[64];
    (void)info;
    snprintf(text, sizeof text, "radius %.1f final %d", (double)SprelFloat7.value, final);
    sprelMessage(text);
    return NULL;
}

int SprelInitialise(SprelInfo info) {
    result = malloc((size_t)info.frameBytes);
    return result ? 2 : 0; /* interactive: the page */
}

int SprelClips(void) {
    return 1;
}

int SprelProcessStart(SprelInfo info) {
    (void)info;
    return 1;
}

void* SprelProcess(SprelInfo info) {
    const int r = (int)(SprelFloat7.value + 0.5f);
    if (!SprelBoolean9.value || r <= 0) {
        sprelCopyBuffer(info.buffers[0], result);
        return result;
    }
    sprelBlur(info.buffers[0], result, r, r, channelKinds[SprelPup6.value & 3]);
    return result;
}

void SprelUnInitialise(SprelInfo info) {
    (void)info;
    free(result);
    result = NULL;
}

float SprelVersionInfo(void) {
    return 1.5f;
}
