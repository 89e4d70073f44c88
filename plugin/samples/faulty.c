/* A sample plug-in that goes wrong on purpose: its text control says how, its int control on
 * which frame (from 0). Until then it passes its input through. A text that begins with "slow"
 * takes 20 ms over every frame first, as a plug-in with real work to do would. */
#define _POSIX_C_SOURCE 200809L /* nanosleep */
#include "plugin/plugin_api.h"

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

SprelStringRecord SprelString0 = {"", "Fault %s", 0, NULL};
SprelIntRecord SprelInt1 = {0, 0, 1000, 1.0f, SPREL_FLAG_STATIC, "On frame %d", NULL};

static char* memory;

static void nothing(void) {
    abort(); /* a split refused runs nothing */
}
static int starts;

int SprelInitialise(SprelInfo info) {
    memory = malloc((size_t)info.frameBytes + 8);
    starts = 0;
    return memory ? 1 : 0;
}

static int slow(void) {
    return strncmp(SprelString0.text, "slow", 4) == 0;
}

static int is(const char* what) {
    const char* fault = SprelString0.text;
    if (slow())
        for (fault += 4; *fault == ' ';)
            fault++;
    return strcmp(fault, what) == 0;
}

int SprelClips(void) {
    if (is("clips-3")) return -3;
    if (is("clips1000")) return 1000;
    return 1;
}

int SprelProcessStart(SprelInfo info) {
    (void)info;
    if (is("start0")) return ++starts < 3 ? 0 : 3;
    if (is("getframe")) sprelGetFrame(3, 0, memory);
    if (is("getframe-1")) sprelGetFrame(0, -1, memory);
    if (is("mpfork7")) sprelMpFork(nothing, 7, 1, 2, 3, 4, 5, 6, 7);
    return 1;
}

void* SprelProcess(SprelInfo info) {
    if (slow()) {
        struct timespec work = {0, 20 * 1000 * 1000};
        nanosleep(&work, NULL);
    }
    if (info.frame == SprelInt1.value) {
        if (is("segv")) {
            int* volatile nowhere = NULL;
            *nowhere = 1;
        }
        if (is("abort")) abort();
        if (is("exit")) _exit(7);
        if (is("error")) sprelError("the frame is not to its liking");
        if (is("misaligned")) return memory + 2;
        if (is("loop"))
            for (;;)
                pause();
    }
    memcpy(memory, info.buffers[0], (size_t)info.frameBytes);
    return memory;
}

void SprelUnInitialise(SprelInfo info) {
    (void)info;
    free(memory);
}
