// Fuzz target of the plug-in page's setup reader as the page loads a setup: the input (after its
// first byte, odd for the strict read of the load row, even for the lenient one of a plug-in's
// start) is the setup file, opened the page's way (the bounded open), read into the controls a
// plug-in declared: every kind, some scaled with the frame, the animatable ones with channels.
// Whatever it holds, the read ends, with the values taken, a message, or a numbered error, and
// the controls save again.
#include "base/error.h"
#include "frames/framesinit.h"
#include "plugin/sprel.h"
#include "plugin/sprelwire.h"
#include "testsupport/fuzzscratch.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The controls of a plug-in as the runner would hand them over: kinds in turn, the int and
// float ones of every third slot scaled with the width or height, some static.
void Declare() {
    static SprelControlState controls[SPREL_MAX_CONTROLS];
    const int kinds[] = {SPREL_INT,  SPREL_FLOAT, SPREL_OFF,   SPREL_PUP,
                         SPREL_BOOL, SPREL_COLOR, SPREL_STRING};
    for (int i = 0; i < SPREL_MAX_CONTROLS; ++i) {
        SprelControlState& s = controls[i];
        s = {};
        s.kind = kinds[i % 7];
        s.imin = -100, s.imax = 1000;
        s.fmin = -10, s.fmax = 10;
        s.count = 4;
        std::snprintf(s.title, sizeof s.title, "Control %d", i);
        if (i % 3 == 0) s.flags = i % 2 ? SPREL_FLAG_SCALE_WIDTH : SPREL_FLAG_SCALE_HEIGHT;
        if (i % 5 == 0) s.flags |= SPREL_FLAG_STATIC;
        SprelControlTable[i] = {s.kind, s.kind == SPREL_OFF ? nullptr : &s, s.flags};
        SprelAnimatable[i] =
            (s.kind == SPREL_INT || s.kind == SPREL_FLOAT) && !(s.flags & SPREL_FLAG_STATIC);
    }
    SprelHighest = SPREL_MAX_CONTROLS - 1;
    SprelSlot = 0;
    std::snprintf(SprelLabels[0], sizeof SprelLabels[0], "Fuzz");
    SprelBuildChannels();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        FrameWidth = 720;
        FrameHeight = 486;
        Declare();
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    const char* file = testsupport::FuzzScratchWrite(data + 1, size - 1);
    if (!file) return 0;
    try {
        SprelSetupRead(file, data[0] % 2);
    } catch (const ErrorJump&) {
    }
    const std::string again = std::string(file) + ".again";
    try {
        SprelSetupWrite(again.c_str());
    } catch (const ErrorJump&) {
    }
    std::remove(again.c_str());
    return 0;
}
