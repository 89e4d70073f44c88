// Frame references of the current partition, as the pages of the program use them: allocate a
// free frame, add and drop references, shield the frames of the saved desktop. The current map
// is the one of the partition last opened through the storage interface.
#pragma once

namespace libio {
class FrameRefMapSA;
}

typedef void (*FrameRefNoFrameHandler)();
typedef void (*FrameRefFreedHandler)(int frame);

// Takes the map of the current partition manager as the current map.
void initFrameRefMap();
// Forgets the current map (the partition was closed).
void resetFrameRefMap();
libio::FrameRefMapSA* getCurrentFrameRefMap();

void updateFrameRefMap(const int* list, int count);
void instFrameRefMapNoFrameHandler(FrameRefNoFrameHandler handler);
void instFrameRefMapFrameFreedHandler(FrameRefFreedHandler handler);
int getNbFreeFrames();
int getNbAvailableFrames();
// A free frame with one reference, or -1 (after running the no-frame handler).
int allocFreeFrame();
int getFrameRef(int frame);
int incFrameRef(int frame);
int decFrameRef(int frame);
void shieldFrame(int frame);
void shieldFrames(const int* list, int count);
void unshieldAllFrames();
// Exactly the listed frames shielded, in one step (FrameRefMapSA::replaceShields).
void replaceFrameShields(const int* list, int count);
