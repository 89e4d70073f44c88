// The procedural frame-reference interface over the current partition's map.
#include "framestore/framerefs.h"

#include <atomic>

#include "framestore/framerefmap.h"
#include "framestore/ioerror.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"

using libio::FrameRefMapSA;

namespace {
// Forwards plain function calls to one map, whose pointer is held per process. initFrameRefMap has
// to run first, once a current partition manager with a map exists; after that the calls reach the
// map through Map(), which asserts that it is set. The two counter queries answer -1 instead when
// there is no map, and handlers can be installed at any time.
std::atomic<FrameRefMapSA*> gMap{nullptr};
std::atomic<FrameRefNoFrameHandler> gNoFrame{nullptr};

FrameRefMapSA* Map() {
    FrameRefMapSA* m = gMap.load();
    IO_ASSERT(m);
    return m;
}
} // namespace

void initFrameRefMap() {
    libio::PartitionManager* pm = getCurrentPartitionManager();
    IO_ASSERT(pm);
    IO_ASSERT(pm->getFrameRefMapSA());
    gMap.store(pm->getFrameRefMapSA());
}

// Only forgets the pointer; the map itself stays in place.
void resetFrameRefMap() {
    gMap.store(nullptr);
}

FrameRefMapSA* getCurrentFrameRefMap() {
    return gMap.load();
}

void updateFrameRefMap(const int* list, int count) {
    Map()->incRef(list, count);
}

void instFrameRefMapNoFrameHandler(FrameRefNoFrameHandler handler) {
    gNoFrame.store(handler);
}

void instFrameRefMapFrameFreedHandler(FrameRefFreedHandler handler) {
    FrameRefMapSA::installFrameFreedHandler(handler);
}

int getNbFreeFrames() {
    FrameRefMapSA* m = gMap.load();
    return m ? m->getNbFreeFrames() : -1;
}

int getNbAvailableFrames() {
    FrameRefMapSA* m = gMap.load();
    return m ? m->getNbAvailableFrames() : -1;
}

int allocFreeFrame() {
    int frame = Map()->allocFreeFrame();
    if (frame == -1) {
        // The handler runs after the map has released its lock. There is no second attempt, so the
        // caller still receives -1.
        if (FrameRefNoFrameHandler h = gNoFrame.load()) h();
    }
    return frame;
}

int getFrameRef(int frame) {
    return Map()->getRef(frame);
}

int incFrameRef(int frame) {
    Map()->incRef(frame);
    // Answers the frame number, not the new count that decFrameRef returns.
    return frame;
}

int decFrameRef(int frame) {
    return Map()->decRef(frame);
}

void shieldFrame(int frame) {
    Map()->shield(frame);
}

void shieldFrames(const int* list, int count) {
    Map()->shield(list, count);
}

void unshieldAllFrames() {
    Map()->unshieldAll();
}

void replaceFrameShields(const int* list, int count) {
    Map()->replaceShields(list, count);
}
