// The 3D page's tracker link: the stabilizer's tracking engine follows features of the back or
// of a layer's front, and what it tracked becomes animation of the designated surface (corner
// pin as shape keys, or corner offsets) or of the designated axis (position, and rotation and
// scale from a second tracker). The page reaches the engine through this hook table, which the
// program fills at start-up; without it the tracker button says it is not available.
#pragma once

struct ActionTrackHookTable {
    // An engine of n trackers, kept for the run of the program; null on failure.
    void* (*open)(int trackers);
    // A track-only run and a stabilise run over first..last on the engine's page; the reader
    // fills buffer with frame (1 when it read one), done is called when the operator leaves.
    // 0 when the engine refuses the buffers (nothing is run then).
    int (*track)(void* engine, void* image, int width, void* viewer, void* work1, long size1,
                 void* work2, long size2, int first, int last,
                 int (*reader)(int frame, void* buffer), void (*done)());
    int (*stabilise)(void* engine, void* image, int width, void* output, void* third, void* viewer,
                     void* work1, long size1, void* work2, long size2, int first, int last,
                     int (*reader)(int frame, void* buffer), void (*done)());
    // What tracker k (from 0) holds: active or not, its reference at frame 1, its shift at a
    // frame, and its last tracked frame (0 for none).
    int (*active)(void* engine, int k);
    void (*reference)(void* engine, int k, float ref[2]);
    void (*shift)(void* engine, int k, int frame, float shift[2]);
    int (*lastFrame)(void* engine, int k);
};
extern ActionTrackHookTable ActionTrackHooks;

// The tracker button: checks by the sub-page shown, then a run of the engine from the current
// frame to the last; its end transfers the result and comes back to the page.
void ActionStabilizer();
// The transfers of what an engine tracked into the surface and the axis found at the press
// (also called by the run's end). Nothing without tracked frames.
void ActionTrackSurfaceTransfer(void* engine);
void ActionTrackAxisTransfer(void* engine);
// The targets as a press finds them: the designated surface and axis nodes and the surface's
// layer in its first slot.
void ActionTrackFindTargets();
