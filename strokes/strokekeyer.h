// The keyer hook of the paint page: a key setup name and a key source that are kept, shown and
// written to geometry and paint set files, two buttons, a library row, and PaintKeyBuffers at
// every point where the frames of a frame are loaded. Keying the paint buffers is not part of
// this system: every operation here returns without touching a buffer.
#pragma once

struct LibraryFileRecord;

// Would key the loaded buffers of the current frame (reload 1 after a geometry load).
void PaintKeyBuffers(int reload);
void p_key();                     // "PaintKey"
void p_resetKey();                // "PaintResetKey"
void p_callKeyBuffers();          // after "PaintKeySource" changes
void p_keyLoad(const char* name); // load handler of the key library row

// The key library row: {paintKeyName, load handler p_keyLoad, KeyDirectory, "key"}.
LibraryFileRecord* PaintKeyLibrary();
