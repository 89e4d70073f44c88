// The keyer hook of the paint page (see strokekeyer.h). The names and calling points are fixed
// here so that geometry files, paint sets and the page agree on them; no buffer is keyed.
#include "strokes/strokekeyer.h"

#include "base/library.h"
#include "keyer/keysetup.h"
#include "paint/paintstate.h"

void PaintKeyBuffers(int) {}
void p_key() {}
void p_resetKey() {}
void p_callKeyBuffers() {}
void p_keyLoad(const char*) {}

LibraryFileRecord* PaintKeyLibrary() {
    static LibraryFileRecord record{paintKeyName, PAINT_NAME_SIZE, 0,
                                    p_keyLoad,    KeyDirectory,    KeyExtension};
    return &record;
}
