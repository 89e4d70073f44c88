/*
 * Adapts the tracking engine to the 3D page's hook table, whose functions take the engine as an
 * untyped pointer. Track and Stabilise store the page's callbacks in Runs and hand the engine the
 * entry's address as its client. Read and Done recover the callbacks from that client, so the
 * entry has to stay in place while the run lasts. The remaining hooks read the trackers' channels
 * back.
 */
#include "app/action3dtrack.h"

#include "channel/channel.h"
#include "composite3d/actiontrack.h"
#include "dsp/rgbcomplex.h"
#include "menu/menu.h"
#include "tracker/stabengine.h"

#include <map>

namespace action3dtrack {

// What the page handed over with a run: its reader and what to call when the run ends. The
// engine reaches it through its tracked-clip client.
struct PageRun {
    int (*reader)(int, void*) = nullptr;
    void (*done)() = nullptr;
};
// A map keeps its elements at fixed addresses, so the pointer given to one engine stays valid when
// a run on another engine adds an entry.
std::map<StabRecord*, PageRun> Runs;

int Read(StabRecord* e, int frame, void* buffer) {
    const auto* run = static_cast<const PageRun*>(e->trackedClient);
    return run && run->reader ? run->reader(frame, buffer) : 0;
}

void Done(StabRecord* e) {
    const auto* run = static_cast<const PageRun*>(e->trackedClient);
    if (run && run->done) run->done();
}

void* Open(int trackers) {
    return stabOpen(trackers);
}

int Track(void* engine, void* image, int width, void* viewer, void* work1, long size1, void* work2,
          long size2, int first, int last, int (*reader)(int, void*), void (*done)()) {
    auto* e = static_cast<StabRecord*>(engine);
    // The sizes are checked while still signed: a negative one cast to unsigned would turn into a
    // huge work area.
    if (!e || size1 <= 0 || size2 <= 0) return 0;
    PageRun& run = Runs[e];
    // Filled before the engine starts, so a read made during the start already finds the reader. A
    // second run on the same engine overwrites its entry.
    run = {reader, done};
    if (!stabTracking(e, image, width, viewer, static_cast<rgbcomplex_t*>(work1),
                      static_cast<unsigned>(size1), work2, static_cast<unsigned>(size2), first,
                      last, Read, &run, Done))
        return 0;
    // The stabilizer page shows the run; its exit ends it and returns to the 3D page.
    PushMenuByName("Stabilizer");
    return 1;
}

int Stabilise(void* engine, void* image, int width, void* output, void* third, void* viewer,
              void* work1, long size1, void* work2, long size2, int first, int last,
              int (*reader)(int, void*), void (*done)()) {
    auto* e = static_cast<StabRecord*>(engine);
    if (!e || size1 <= 0 || size2 <= 0) return 0;
    PageRun& run = Runs[e];
    run = {reader, done};
    if (!stabStabilizing(e, image, width, output, width, third, width, viewer,
                         static_cast<rgbcomplex_t*>(work1), static_cast<unsigned>(size1), work2,
                         static_cast<unsigned>(size2), first, last, Read, &run, nullptr, nullptr,
                         Done))
        return 0;
    PushMenuByName("Stabilizer");
    return 1;
}

StabTrackerRecord* Tracker(void* engine, int k) {
    return engine ? stabTracker(static_cast<StabRecord*>(engine), k) : nullptr;
}

int Active(void* engine, int k) {
    const StabTrackerRecord* r = Tracker(engine, k);
    return r && r->active != 0;
}

// The reference is taken at frame 1. Without a tracker ref keeps the caller's values.
void Reference(void* engine, int k, float ref[2]) {
    if (const StabTrackerRecord* r = Tracker(engine, k)) {
        ref[0] = ChGetInterpolatedValue(r->refX, 1);
        ref[1] = ChGetInterpolatedValue(r->refY, 1);
    }
}

void Shift(void* engine, int k, int frame, float shift[2]) {
    if (const StabTrackerRecord* r = Tracker(engine, k)) {
        shift[0] = ChGetInterpolatedValue(r->shiftX, float(frame));
        shift[1] = ChGetInterpolatedValue(r->shiftY, float(frame));
    }
}

// The frame of the shift's last key: every tracked frame has one.
int LastFrame(void* engine, int k) {
    const StabTrackerRecord* r = Tracker(engine, k);
    // 0 stands for nothing tracked; back() on an empty key list would be undefined.
    if (!r || !r->active || !r->shiftX || r->shiftX->keys.empty()) return 0;
    // Adding a half before truncating rounds to the nearest frame: 5.9998 gives 6, not 5.
    return int(r->shiftX->keys.back().frame + 0.5f);
}

} // namespace action3dtrack

void Action3DTrackJoin() {
    using namespace action3dtrack;
    // The table is filled by position, so this order has to match the order of its fields.
    ActionTrackHooks = {Open, Track, Stabilise, Active, Reference, Shift, LastFrame};
}
