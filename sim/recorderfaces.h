// sim-recorder's SCSI and page-bus faces (recorderfaces.cpp): the block recorder's and the
// field recorder's SCSI targets on the link of platform/scsilink.h, the raw-window recorders'
// device files and the page bus's on the wire of platform/devfilelink.h. Each face keeps its
// frames in the recorder's store, so that a frame written through one face is the one the
// others read back.
#pragma once

#include <string>

namespace recorderfaces {

struct Store {
    std::string personality; // a66, wsd, accom, qf
    int fd = -1;             // the recorder's store: UYVY frames (qf: field by field)
    int frames = 0;
    int height = 576;
    int frameBytes = 0;
    void (*log)(int connection, const char* text) = nullptr;
    int (*nextConnection)() = nullptr;
    // The field recorder's command texts (block 30): true when the recorder acted on one.
    bool (*command)(const std::string& text) = nullptr;
    // The page bus reads and writes the store itself (its pixels converted) rather than a
    // page store of its own.
    bool pageShared = false;
};

// Starts the faces asked for (an empty path: none); false with a message on failure.
bool StartScsiTarget(const Store& store, const std::string& link, int blockLength,
                     const std::string& disk);
bool StartWindowFile(const Store& store, const std::string& path);
bool StartPageBus(const Store& store, const std::string& path, const std::string& pageStore);

// A fault line of the control socket meant for the faces (true when it was one):
//   check AT KEY ASC  CHECK CONDITION with that sense on the AT-th frame command from now
//   not-ready AT      the unit not ready once AT frame commands have passed
//   silence AT        no reply to the AT-th frame command
//   drop AT           the link or file closed in the middle of the AT-th frame command
//   short AT          half the bytes of the AT-th frame command, with a good status
//   vanish AT         the device file gone at the AT-th frame command
//   reserved          the whole device held by another connection
//   clear             every fault off
bool Control(const std::string& line);

} // namespace recorderfaces
