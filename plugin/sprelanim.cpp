// Animation of a plug-in's controls: one channel per animatable int and float control from
// index 6, evaluated before every frame the plug-in processes, keyed by hand or automatically.
// The channels hang in one tree of the host's own; the page's channel editor only shows it, so
// the channels are freed here and nowhere else.
#include "channel/channel.h"
#include "plugin/sprel.h"
#include "plugin/sprelpage.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

Channel* SprelChannels[SPREL_MAX_CONTROLS];
Channel* SprelChannelTree = nullptr;
int SprelAutoKey = 0;
int SprelCurrentChannel = SPREL_NO_CONTROL;
int SprelDefaultInterp = 2, SprelDefaultExtrap = 0;

namespace {

bool Animated(int i) {
    const int kind = SprelControlTable[i].kind;
    return i >= 6 && SprelAnimatable[i] && SprelControlTable[i].record &&
           (kind == SPREL_INT || kind == SPREL_FLOAT);
}

float ValueOf(int i) {
    const SprelControlState* r = SprelControlTable[i].record;
    return SprelControlTable[i].kind == SPREL_INT ? float(r->value) : r->fvalue;
}

// An int control takes the channel's value rounded half away from zero, within its limits.
void SetFrom(int i, float v) {
    SprelControlState* r = SprelControlTable[i].record;
    if (SprelControlTable[i].kind == SPREL_INT) {
        long n = std::lround(double(v));
        if (n < r->imin) n = r->imin;
        if (n > r->imax) n = r->imax;
        r->value = int(n);
    } else {
        r->fvalue = v;
    }
}

void Limits(int i, float* lo, float* hi) {
    const SprelControlState* r = SprelControlTable[i].record;
    if (SprelControlTable[i].kind == SPREL_INT) {
        *lo = float(r->imin);
        *hi = float(r->imax);
    } else {
        *lo = r->fmin;
        *hi = r->fmax;
    }
}

} // namespace

int SprelChannelUpdate(Channel* channel, float frame) {
    SprelModified = 1;
    const int keys = ChGetSize(channel);
    if (keys == 1) ChKeySetDeleteLock(ChGetKeyFromIndex(channel, 0), 1);
    if (keys == 2) {
        ChKeySetDeleteLock(ChGetKeyFromIndex(channel, 0), 0);
        ChKeySetDeleteLock(ChGetKeyFromIndex(channel, 1), 0);
    }
    for (int i = SPREL_MAX_CONTROLS - 1; i >= 0; i--) {
        if (SprelChannels[i] != channel) continue;
        SprelCurrentChannel = i;
        float v = ChGetInterpolatedValue(channel, frame);
        if (SprelControlTable[i].kind == SPREL_INT) v = std::floor(v + 0.5f);
        ChSetValue(channel, v);
        break;
    }
    return 0;
}

void SprelBuildChannels() {
    if (SprelChannelCount > 0) return;
    if (!SprelChannelTree) SprelChannelTree = ChAllocate(SprelLabels[SprelSlot]);
    for (int i = 6; i < SPREL_MAX_CONTROLS; i++) {
        if (!Animated(i) || SprelChannels[i]) continue;
        std::string name = SprelControlTable[i].record->title;
        if (name.empty()) {
            name = "<no name>";
        } else {
            const size_t blank = name.find_last_of(' ');
            name = blank == std::string::npos ? "" : name.substr(0, blank);
        }
        if (name.size() > 99) name.resize(99);
        SprelChannels[i] = ChAllocate(name.c_str());
        ChSetFather(SprelChannels[i], SprelChannelTree);
        ChSetUpdateCallback(SprelChannels[i], SprelChannelUpdate, nullptr);
        SprelChannelCount++;
    }
}

void SprelDisposeChannels() {
    // The editor shows nothing without them, and must not be left pointing at them.
    SprelDisposeEditor();
    ChDispose(&SprelChannelTree); // with the channels in it
    for (auto& c : SprelChannels)
        c = nullptr;
    SprelChannelCount = 0;
}

void SprelResetChannels() {
    SprelModified = 1;
    for (int i = 6; i < SPREL_MAX_CONTROLS; i++) {
        Channel* c = SprelChannels[i];
        if (!c || !Animated(i)) continue;
        ChClear(c);
        ChSetInterpType(c, SprelDefaultInterp);
        ChSetExtrapType(c, SprelDefaultExtrap);
        float lo, hi;
        Limits(i, &lo, &hi);
        ChSetValueClipping(c, 1, lo, hi);
        ChSetValue(c, ValueOf(i));
    }
}

void SprelEvaluate(float frame) {
    for (int i = 6; i < SPREL_MAX_CONTROLS; i++)
        if (Animated(i) && SprelChannels[i] && ChGetSize(SprelChannels[i]) > 0)
            SetFrom(i, ChGetInterpolatedValue(SprelChannels[i], frame));
}

void SprelCopyValues() {
    for (int i = 6; i < SPREL_MAX_CONTROLS; i++)
        if (Animated(i) && SprelChannels[i]) ChSetValue(SprelChannels[i], ValueOf(i));
}

void SprelAutoKeyControl(int index) {
    if (!SprelAutoKey || index < 0 || index >= SPREL_MAX_CONTROLS || !Animated(index)) return;
    Channel* c = SprelChannels[index];
    if (!c) return;
    ChSetValue(c, ValueOf(index));
    ChKey(c, float(SprelFrame.value), 1);
}

void SprelSetKey() {
    const int i = SprelCurrentChannel;
    if (i < 0 || i >= SPREL_MAX_CONTROLS || !Animated(i) || !SprelChannels[i]) return;
    ChSetValue(SprelChannels[i], ValueOf(i));
    ChKey(SprelChannels[i], float(SprelFrame.value), 1);
}
