// What the SCSI and page-bus drivers share: the device name cut at its bar, the geometry of a
// UYVY frame by standard, a driver record built from its template.
#pragma once

#include "video/transfer.h"

#include <sys/types.h>

#include <string>

namespace platform {
struct DevFile;
}

namespace scsidriver {

constexpr int kWidth = 720;
inline int Height(int standard) {
    return standard == 1 ? 486 : 576;
}
inline int FrameBytes(int standard) {
    return kWidth * Height(standard) * 2;
}

// The path after the vertical bar; the module's name buffer keeps the part before it. A name
// without a bar is the fatal error given.
std::string CutName(const char* name, int fatal);

// Every driver's private record: freed with the driver.
struct Private {
    virtual ~Private() = default;
};

// A device's path (cut from its name: a name without the bar is the fatal error given) and the
// standard's frame.
struct Device : Private {
    std::string path;
    int standard = 0, width = kWidth, height = 0, frameBytes = 0;
    int timeout = 0; // the standard's request time-out in milliseconds
    void Name(const char* name, int standardWord, int fatal) {
        path = CutName(name, fatal);
        standard = standardWord;
        height = Height(standardWord);
        frameBytes = FrameBytes(standardWord);
        timeout = standardWord == 1 ? 10000 : 2000;
    }
};

// A new private record of a device named name, freed again when the name is refused.
template <class T>
T* NewDevice(const char* name, int standard, int fatal) {
    T* p = new T;
    try {
        p->Name(name, standard, fatal);
    } catch (...) {
        delete p;
        throw;
    }
    return p;
}

// A driver record from its template with a fresh copy of the kind word and the private record.
TransferDriver* NewDriver(const TransferDriver& functions, const char* kind, Private* priv);
int Nothing(TransferDriver*);

// A device-file read of n bytes into buffer (DevFileRead's result); when the reading thread
// watches that buffer (TransferReadWatch), it is told what has come while the rest is awaited.
ssize_t WatchedFileRead(platform::DevFile* f, void* buffer, size_t n);

} // namespace scsidriver
