// Opening and closing the archives of the clip-management contexts.
#include "clipmgt/clipmgtcontext.h"

#include <cerrno>
#include <cstring>

#include "archive/cliplibdevice.h"
#include "archive/filedevice.h"
#include "archive/unixtapedevice.h"
#include "archive/vazedadudevice.h"
#include "base/library.h"
#include "base/log.h"
#include "clipmgt/clipmgtmsg.h"
#include "clipmgt/collectionentry.h"
#include "clipmgt/displaymanager.h"
#include "clipmgt/videotapedevice.h"
#include "framestore/framerefs.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"
#include "menu/cursor.h"
#include "menu/menu.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Exists(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0;
}

void FrameFormat(long* w, long* h, long* d) {
    *w = *h = *d = 0;
    if (libio::PartitionManager* pm = getCurrentPartitionManager()) {
        *w = pm->getFrameWidth();
        *h = pm->getFrameHeight();
        *d = pm->getFrameDepth();
    }
}

// Writes the catalogue back before the manager goes. Closing cannot be refused, so a failure
// is shown on the context's message line: the entries added since the last write are not in
// the archive, and the operator must know it.
void WriteBack(ClipMgtContext& c) {
    KqStatus st = c.manager->updateCatalog();
    if (!st.ok() && c.message) c.message("%s", (const char*)st.info());
}

} // namespace

int checkDevice(ClipMgtContext& c, int create, int size) {
    bool created = false;
    if (!c.device) {
        c.ready = 0;
        const char* path = c.getPath ? c.getPath(c, create, size) : nullptr;
        switch (c.deviceKind) {
        case CLIPMGT_DEVICE_FILE:
            if (path && *path) {
                c.device = FileDevice::open(path);
                if (!c.device) jumpError("CANNOT OPEN %s: %s.", path, std::strerror(errno));
            }
            break;
        case CLIPMGT_DEVICE_LIBRARY:
        case CLIPMGT_DEVICE_DESKTOP:
            created = !Exists(path);
            if (!getCurrentFrameRefMap())
                jumpError("CANNOT OPEN %s: NO FRAMESTORE.", path ? path : "");
            c.device = ClipLibDevice::open(path, 1, getCurrentFrameRefMap(),
                                           c.deviceKind == CLIPMGT_DEVICE_DESKTOP);
            if (!c.device) jumpError("CANNOT OPEN %s: %s.", path ? path : "", std::strerror(errno));
            break;
        case CLIPMGT_DEVICE_TAPE:
            if (!path || !*path) jumpError("NO TAPE DEVICE CHOSEN.");
            c.device = UnixTapeDevice::open(path);
            if (!c.device) jumpError("%s", ArchivingDevice::errorStr);
            break;
        case CLIPMGT_DEVICE_REPOSITORY:
            // A volume of the tape data repository, created with the length item's minutes.
            c.device = VazedaduDevice::open(path, create, size);
            if (!c.device)
                jumpError("%s", ArchivingDevice::errorStr[0] ? ArchivingDevice::errorStr
                                                             : "CANNOT OPEN ARCHIVE.");
            break;
        case CLIPMGT_DEVICE_VTR: {
            // The tape in the current VTR: no path; the device error says why it failed. Its
            // opening winds the tape on the VTR page, and the page drawn again as that is left
            // asks for this archive's catalogue: while the tape opens there is none to show.
            static bool opening = false;
            if (opening) return 1;
            opening = true;
            struct Opened {
                ~Opened() { opening = false; }
            } opened;
            c.device = VideoTapeDevice::open();
            if (!c.device) jumpError("CANNOT OPEN %s.", "VTR");
            break;
        }
        default:
            jumpError("CANNOT OPEN %s.", path ? path : "");
        }
    }
    c.ready = 1;
    if (!c.manager && c.device) {
        long w, h, d;
        FrameFormat(&w, &h, &d);
        c.manager = new ArchiveManager(c.message, *c.device, w, h, d);
    }
    if (created && c.onNewFile) c.onNewFile(c);
    return 0;
}

int checkCatalog(ClipMgtContext& c) {
    if (checkDevice(c, 0, 34) != 0) return 1;
    if (!c.manager) jumpError("NO ARCHIVE DEVICE CHOSEN.");
    const bool read = c.manager->getCatalog() != nullptr;
    KqStatus st = c.manager->loadCatalog();
    if (!st.ok()) jumpError("%s", (const char*)st.info());
    // A tape's catalogue takes seconds of captures: the log says when it has come.
    if (!read && c.deviceKind == CLIPMGT_DEVICE_VTR) Log("ClipMgt : catalogue read from the VTR\n");
    return 0;
}

int checkDisplay(ClipMgtContext& c, int& displayMode) {
    if (!c.listDisplay) {
        if (checkCatalog(c) != 0) return 1;
        c.listDisplay = c.manager->getCatalog()->getDisplay();
        c.listDisplay->ref();
    }
    if (c.listDisplay->getDisplayMode() != displayMode) {
        displayMode = c.listDisplay->getDisplayMode();
        MenuUpdate(&displayMode, 1);
    }
    return 0;
}

void resetDevice(ClipMgtContext& c) {
    const bool busy = c.device && c.message && CursorCurrent != 0;
    if (busy) CursorChange(0);
    if (c.manager) {
        WriteBack(c);
        delete c.manager;
        c.manager = nullptr;
    }
    if (c.listDisplay) {
        c.listDisplay->unref();
        c.listDisplay = nullptr;
    }
    delete c.device;
    c.device = nullptr;
    c.ready = 0;
    c.unreadable = 0;
    if (busy) CursorChange(-3);
}

void resetFastDevice(ClipMgtContext& c) {
    if (c.device && c.device->getSpeed() == 3) resetDevice(c);
}

void resetArchive(ClipMgtContext& c) {
    if (!c.manager) return;
    WriteBack(c);
    delete c.manager;
    c.manager = nullptr;
}

void formatNewFile(ClipMgtContext& c, const char* name, const char* description,
                   const char* comment) {
    KqStatus st = c.manager->format(name, description, comment, 0);
    if (st.ok()) st = c.manager->updateCatalog();
    if (!st.ok()) {
        const std::string path = c.device ? c.device->getName() : "";
        delete c.manager;
        c.manager = nullptr;
        delete c.device;
        c.device = nullptr;
        c.ready = 0;
        unlink(path.c_str());
        jumpError("%s", (const char*)st.info());
    }
}
