// The keyer library's files beyond the setup itself: the proxy picture saved with a setup, and
// removing a setup with its companions (front correction, mask shapes) and its proxy.
#include "base/error.h"
#include "base/library.h"
#include "colour/colourindirect.h"
#include "files/libraryproxy.h"
#include "keyer/keypage.h"
#include "keyer/keypipeline.h"
#include "keyer/keyrecord.h"
#include "keyer/keystate.h"

#include <cerrno>
#include <string>
#include <unistd.h>

void KeySaveProxy(const char* path) {
    if (!KeyBuf.display || !KeyCurrent) return;
    KeyRefreshMatte();
    LibrarySaveProxy(path, KeyBuf.display);
}

int KeyRemoveSetup(const char* path) {
    LibraryCheckRemove(path);
    const std::string files[4] = {path, std::string(path) + ".Front." + ColourExtension,
                                  std::string(path) + ".Mask",
                                  std::string(path) + ProxyFileExtension};
    int removed = 0;
    for (const std::string& f : files) {
        // A companion or proxy that is not there counts as removed: setups saved without the
        // page have no proxy, and the files after it must still go.
        if (unlink(f.c_str()) == 0 || errno == ENOENT)
            removed++;
        else if (&f == &files[0])
            ErrorUnix("%s", path);
    }
    if (LibraryHooks.scanFiles && Library)
        LibraryHooks.scanFiles(Library->directory, Library->extension);
    return removed;
}
