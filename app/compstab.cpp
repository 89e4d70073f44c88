#include "app/compstab.h"

#include <map>

#include "channel/channel.h"
#include "composite/composite.h"
#include "dsp/rgbcomplex.h"
#include "menu/menu.h"
#include "tracker/stabengine.h"

namespace {

// What the page handed over with a run: its reader and the reader's data, and what to call when
// the run ends. The engine reaches it through its tracked-clip client.
struct PageRun {
    int (*reader)(void*, int, void*) = nullptr;
    void* data = nullptr;
    void (*done)(int frame) = nullptr;
};

// One per engine the page opened; an engine keeps the address of its own for as long as it lives.
std::map<StabRecord*, PageRun> Runs;

int ReadBack(StabRecord* e, int frame, void* buffer) {
    const auto* run = static_cast<const PageRun*>(e->trackedClient);
    return run && run->reader ? run->reader(run->data, frame, buffer) : 0;
}

void Done(StabRecord* e) {
    const auto* run = static_cast<const PageRun*>(e->trackedClient);
    if (run && run->done) run->done(e->currentFrame);
}

void* Open(int trackers) {
    return stabOpen(trackers);
}

void Track(void* engine, void* back, int width, void* viewer, void* work1, long size1, void* work2,
           long size2, int first, int last, int (*reader)(void*, int, void*), void* data,
           void (*done)(int frame)) {
    auto* e = static_cast<StabRecord*>(engine);
    if (!e || size1 <= 0 || size2 <= 0) return;
    PageRun& run = Runs[e];
    run = {reader, data, done};
    // The correlation array takes the first work buffer, the reference patterns the second.
    if (!stabTracking(e, back, width, viewer, static_cast<rgbcomplex_t*>(work1),
                      static_cast<unsigned>(size1), work2, static_cast<unsigned>(size2), first,
                      last, ReadBack, &run, Done))
        return;
    // The stabilizer page shows the run; its exit ends it and returns to the compositing page.
    PushMenuByName("Stabilizer");
}

int Tracks(void* engine, int k, Channel* x, Channel* y, float ref[2]) {
    auto* e = static_cast<StabRecord*>(engine);
    StabTrackerRecord* r = stabTracker(e, k - 1);
    if (!r || !x || !y || r->shiftX->keys.empty() || r->shiftY->keys.empty()) return 0;
    ChCopyKeys(r->shiftX, x, 0);
    ChCopyKeys(r->shiftY, y, 0);
    // The tracked point is the first frame's reference less the shift, as the engine places it.
    ref[0] = ChGetInterpolatedValue(r->refX, 1);
    ref[1] = ChGetInterpolatedValue(r->refY, 1);
    return 1;
}

} // namespace

void CompStabJoin() {
    CompStabHooks.open = Open;
    CompStabHooks.track = Track;
    CompStabHooks.tracks = Tracks;
}
