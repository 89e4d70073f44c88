// The recorder's transport: the command path and the data path on one tape device in
// variable-block mode, so that each write goes as one block and each read returns the one block
// received. Commands and data are told apart by their length (the divider); the device is
// rewound when the direction of traffic changes; transient results (no bytes, or EINTR, EIO or
// EACCES, which is what the tape device gives for a CHECK CONDITION) are tried again. A transfer
// still transient after the last retry marks the path failed and returns -1: the block layer
// turns that into error 20 instead of ending the caller's process.
#include "devices/mjrec.h"

#include "platform/tapedevice.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace mjr {

uint32_t sv_debug = 0;

namespace {

void SystemError(const char* prefix) {
    std::fprintf(stderr, "%s: %s\n", prefix, std::strerror(errno));
}

bool Transient(long result) {
    return result == 0 || (result < 0 && (errno == EINTR || errno == EIO || errno == EACCES));
}

void Rewind(Path* p) {
    if (p->device->Rewind() != 0) SystemError("dtm_scsi_rewind: ioctl failure");
    if (sv_debug & 0x08) std::fprintf(stderr, "dtm_scsi_rewind (%d): done (ioctl)\n", p->mode);
}

// One transfer with its retries; write or read by the flag.
long Transfer(Path* p, bool write, void* data, int bytes) {
    const char* name = write ? "dtm_scsi_host2isp" : "dtm_scsi_isp2host";
    ++p->transferId;
    const int direction = write ? 1 : 2;
    if (p->dirchange && p->lastDirection != direction) {
        Rewind(p);
        p->lastDirection = direction;
    }
    if (sv_debug & 0x08)
        std::fprintf(stderr, "%s (%d): id %d at %p (%d)\n", name, p->mode, p->transferId, data,
                     bytes);
    errno = 0;
    long result = 0;
    int attempts = 0;
    bool transient = true;
    while (transient && attempts <= p->retries) {
        if (attempts > 0) Rewind(p);
        ++attempts;
        errno = 0;
        result = write ? long(p->device->Write(data, size_t(bytes)))
                       : long(p->device->Read(data, size_t(bytes)));
        transient = Transient(result);
    }
    const int saved = errno;
    if ((sv_debug & 0x04) && attempts >= 2)
        std::fprintf(stderr, "%s (%d): id %d, retries %d \n", name, p->mode, p->transferId,
                     attempts);
    if (sv_debug & 0x08)
        std::fprintf(stderr, "%s(%d): id %d retries %d res %ld errno %d\n", name, p->mode,
                     p->transferId, attempts, result, saved);
    if (saved) {
        errno = saved;
        SystemError(name);
    }
    if (transient) {
        std::fprintf(stderr, write ? "%s (%d): Could not send\n" : "%s (%d): Could not recieve\n",
                     name, p->mode);
        p->failed = true;
        errno = saved ? saved : EIO;
        return -1;
    }
    return result;
}

} // namespace

void dtm_setup(Path* c, const char* optionText) {
    if (!optionText) return;
    const std::string options = optionText;
    size_t at = 0;
    while (at <= options.size()) {
        size_t end = options.find(',', at);
        if (end == std::string::npos) end = options.size();
        const std::string item = options.substr(at, end - at);
        at = end + 1;
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
        auto starts = [&](const char* w) { return item.compare(0, std::strlen(w), w) == 0; };
        if (starts("dev=")) {
            if (!value.empty()) {
                std::strncpy(c->device_name, value.c_str(), 80);
                c->device_name[80] = 0;
            }
        } else if (starts("dirchange=")) {
            if (!value.empty()) c->dirchange = value[0] == '1';
        } else if (starts("level=")) {
            if (!value.empty()) c->divider = std::atoi(value.c_str());
        } else if (starts("retr")) {
            if (!value.empty()) c->retries = std::atoi(value.c_str());
        } else {
            std::fprintf(stderr, "dtm_scsi_open: Error in setup string: %s %s\n\n", options.c_str(),
                         item.c_str());
            std::fprintf(stderr, "Available options for SCSI are:\n");
            std::fprintf(stderr, "device=/dev/nrst1 : Set number of retries\n");
            std::fprintf(stderr, "retries=N         : Set number of retries\n");
            std::fprintf(stderr, "dirchange=1/0     : Set if driver requires rewind\n");
            std::fprintf(stderr, "level=N           : Set cmd/data divider\n");
        }
    }
}

int dtm_open(Path** cmd, Path** data, const char* setup) {
    *cmd = *data = nullptr;
    if (!setup || std::strncmp(setup, "SCSI", 4) != 0) {
        std::fprintf(stderr, "dtm_open: Setup incorrect, check in manual\n");
        std::fprintf(stderr, "dtm_open: Was     : %s\n", setup ? setup : "(null)");
        std::fprintf(stderr, "dtm_open: Example : SCSI,dev=/dev/nrst1\n");
        return -1;
    }
    Path* c = new Path;
    Path* d = new Path;
    c->mode = 0;
    d->mode = 1;
    const char* comma = std::strchr(setup, ',');
    dtm_setup(c, comma ? comma + 1 : nullptr);
    c->device = platform::TapeDevice::Open(c->device_name);
    if (sv_debug & 0x08) {
        std::fprintf(stderr, "dtm_scsi_open: device    %s\n", c->device_name);
        std::fprintf(stderr, "dtm_scsi_open: dirchange %d\n", c->dirchange);
        std::fprintf(stderr, "dtm_scsi_open: level     %d\n", c->divider);
        std::fprintf(stderr, "dtm_scsi_open: retries   %d\n", c->retries);
        std::fprintf(stderr, "dtm_scsi_open: file      %d\n", c->device ? 0 : -1);
    }
    if (!c->device) {
        std::fprintf(stderr, "dtm_scsi_open: Failure to open SCSI device %s\n", c->device_name);
        SystemError("dtm_scsi_open");
        delete c;
        delete d;
        return -1;
    }
    c->owner = true;
    const int mode = d->mode;
    *d = *c;
    d->mode = mode;
    d->owner = false;
    *cmd = c;
    *data = d;
    return 0;
}

void dtm_close(Path* p, int) {
    if (!p) return;
    if (sv_debug & 0x08) std::fprintf(stderr, "dtm_scsi_close (%d): closing device\n", p->mode);
    if (p->owner) delete p->device;
    p->device = nullptr;
    delete p;
}

int dtm_host2isp(Path* p, const void* data, int bytes) {
    if (p->mode == 0 && bytes > p->divider) {
        std::fprintf(stderr, "dtm_scsi_host2isp (%d): Size for SCSI cmd illegal %d\n", p->mode,
                     bytes);
        errno = EINVAL;
        return -1;
    }
    if (p->mode == 1 && bytes <= p->divider) {
        std::fprintf(stderr, "dtm_scsi_host2isp (%d): Size for SCSI data illegal %d\n", p->mode,
                     bytes);
        errno = EINVAL;
        return -1;
    }
    return int(Transfer(p, true, const_cast<void*>(data), bytes));
}

int dtm_isp2host(Path* p, void* buffer, int bytes, int* received) {
    const long n = Transfer(p, false, buffer, bytes);
    if (received) *received = int(n);
    return n > p->divider ? 1 : 0;
}

int dtm_info(Path* p, int code) {
    if (!p) {
        std::fprintf(stderr, "dtm_info(): Called with NULL handle\n");
        return -1;
    }
    if (code == 1) return 2048;
    std::fprintf(stderr, "dtm_info(): Illegal code %d\n", code);
    return -1;
}

} // namespace mjr
