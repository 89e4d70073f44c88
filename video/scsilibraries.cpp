// The two SCSI devices driven through client libraries: the data-tape store (DST: each
// framestore frame in whole 8192-byte tape blocks from frame × blocks per frame on) and the
// motion-JPEG recorder (PRONTO: a frame moved as two fields in the recorder's buffer layout).
// The libraries are reached through ScsiLibraryHooks; a device whose hooks are empty is refused
// at its open.
#include "base/error.h"
#include "frames/framesinit.h"
#include "platform/devclock.h"
#include "video/scsicommon.h"
#include "video/scsidrivers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Moves frames to and from two devices through a table of library calls that starts empty. Each
// initialiser pairs a constant function table with a private record, and the driver's open stores
// the start frame that later reads and writes add their index to. The tape side keeps its own
// library handle between open and close, while the recorder side asks for the shared handle at
// each transfer and reorders rows through a buffer of its own. Missing hooks and library failures
// are raised as errors.
ScsiLibraryHookTable ScsiLibraryHooks = {};

namespace scsilibrary {
using namespace scsidriver;

// ---- The data-tape store ----

struct Dst : Private {
    std::string device; // the tape device itself: no bar
    int blocksPerFrame = 0;
    int start = 0;
    void* tape = nullptr;
    // Runs when ScsiDriverFree deletes the private record, so a tape left open by a failed
    // transfer is still closed.
    ~Dst() override {
        if (tape && ScsiLibraryHooks.tapeClose) ScsiLibraryHooks.tapeClose(tape);
    }
};
Dst* PrivDst(TransferDriver* d) {
    return static_cast<Dst*>(d->priv);
}

// Sets errno first because ErrorUnix reports it; callers go straight on to use the hooks or the
// handle, so this must not return.
[[noreturn]] void NotAvailable(const char* device, const char* library) {
    errno = ENOTSUP;
    ErrorUnix("%s: the %s is not available", device, library);
}

int DstClose(TransferDriver* d) {
    Dst* p = PrivDst(d);
    if (p->tape && ScsiLibraryHooks.tapeClose) ScsiLibraryHooks.tapeClose(p->tape);
    // Cleared so that a second close, the next open or the destructor does not close the same
    // handle again.
    p->tape = nullptr;
    return 0;
}

int DstOpen(TransferDriver* d, int start) {
    Dst* p = PrivDst(d);
    p->start = start;
    const ScsiLibraryHookTable& h = ScsiLibraryHooks;
    if (!h.tapeOpen || !h.tapeLoad || !h.tapeRead || !h.tapeWrite || !h.tapeClose)
        NotAvailable(p->device.c_str(), "SCSI data-tape library");
    // The record holds one handle, so one left from an earlier open is closed before it is
    // overwritten.
    DstClose(d);
    p->tape = h.tapeOpen(p->device.c_str(), 2);
    if (!p->tape) ErrorUnix("%s", p->device.c_str());
    // A failed load leaves the handle in the record, where the next open, a close or the
    // destructor releases it.
    if (const int rc = h.tapeLoad(p->tape, 0, 0)) Error(271, rc, p->device.c_str());
    return 0;
}

int DstMove(TransferDriver* d, int index, void* buffer, bool reading) {
    Dst* p = PrivDst(d);
    if (!p->tape) NotAvailable(p->device.c_str(), "SCSI data-tape library");
    // Frames lie back to back in whole blocks: with 152 blocks a frame, start 10 and index 5 give
    // block 15 × 152 = 2280. The product is taken in long.
    const long block = long(p->start + index) * p->blocksPerFrame;
    const int rc = reading ? ScsiLibraryHooks.tapeRead(p->tape, block, buffer, p->blocksPerFrame)
                           : ScsiLibraryHooks.tapeWrite(p->tape, block, buffer, p->blocksPerFrame);
    if (rc != 0) Error(271, rc, p->device.c_str());
    return 0;
}
int DstRead(TransferDriver* d, int index, void* buffer) {
    return DstMove(d, index, buffer, true);
}
int DstWrite(TransferDriver* d, int index, void* buffer) {
    return DstMove(d, index, buffer, false);
}

// Reading and writing share DstOpen and DstClose; only the move between them differs.
const TransferDriver kDstFunctions = {nullptr, nullptr, 0,        0,       nullptr,  Nothing,
                                      DstOpen, DstRead, DstClose, DstOpen, DstWrite, DstClose};

// ---- The motion-JPEG recorder ----

struct Pv : Device {
    int start = 0;
    // Holds one page in the recorder's field layout, reused by each read and write of this driver.
    std::vector<unsigned char> fields;
};
Pv* PrivPv(TransferDriver* d) {
    return static_cast<Pv*>(d->priv);
}

// Also asks for the handle, so a recorder that gives none is refused just like an empty hook. The
// transfers check again because the handle can be closed after the open.
bool PvHooks() {
    const ScsiLibraryHookTable& h = ScsiLibraryHooks;
    return h.recorderHandle && h.sv2host && h.host2sv && h.errorPrint && h.recorderHandle();
}

int PvOpen(TransferDriver* d, int start) {
    Pv* p = PrivPv(d);
    if (!PvHooks()) NotAvailable(p->path.c_str(), "motion-JPEG recorder's client");
    p->start = start;
    return 0;
}

// The library's failures are printed, and end the transfer: a frame the recorder did not give
// or take is never reported as moved.
int PvRead(TransferDriver* d, int index, void* buffer) {
    Pv* p = PrivPv(d);
    if (!PvHooks()) NotAvailable(p->path.c_str(), "motion-JPEG recorder's client");
    void* sv = ScsiLibraryHooks.recorderHandle();
    const int rc = ScsiLibraryHooks.sv2host(sv, p->fields.data(), p->frameBytes, p->width,
                                            p->height, p->start + index);
    if (rc != 0) std::printf("error: sv2host\n");
    ScsiLibraryHooks.errorPrint(sv, rc);
    // Raised after the library has printed its code, and before the rows are interlaced, so a
    // failed read leaves the caller's buffer untouched.
    if (rc != 0) Error(271, rc, p->path.c_str());
    DevClockSleepTicks(30);
    CheapInterlaceFields(p->fields.data(), buffer, p->standard);
    return 0;
}

int PvWrite(TransferDriver* d, int index, void* buffer) {
    Pv* p = PrivPv(d);
    if (!PvHooks()) NotAvailable(p->path.c_str(), "motion-JPEG recorder's client");
    // The rows are put in field order in the driver's own page first; the caller's frame is only
    // read.
    CheapDeInterlaceFrame(buffer, p->fields.data(), p->standard);
    void* sv = ScsiLibraryHooks.recorderHandle();
    const int rc = ScsiLibraryHooks.host2sv(sv, p->fields.data(), p->frameBytes, p->width,
                                            p->height, p->start + index);
    if (rc != 0) std::printf("error: host2sv\n");
    ScsiLibraryHooks.errorPrint(sv, rc);
    if (rc != 0) Error(271, rc, p->path.c_str());
    DevClockSleepTicks(30);
    return 0;
}

// Both closes are Nothing: the handle is shared with the recorder's controller and is not this
// driver's to close.
const TransferDriver kPvFunctions = {nullptr, nullptr, 0,       0,      nullptr, Nothing,
                                     PvOpen,  PvRead,  Nothing, PvOpen, PvWrite, Nothing};

// One row is 720 pixels of 2 bytes.
constexpr size_t kRowBytes = 1440;

int RowsPerField(int standard) {
    return standard == 1 ? 243 : 288;
}

// Where row i of the second field lies in the page: from the second field's offset down to the
// page's end, then on in the rows between the two fields.
size_t SecondFieldRow(int i, int standard) {
    const int rows = RowsPerField(standard);
    // The rows between the first field's end and the second's offset: 421920 / 1440 - 288 = 5 for
    // PAL, 349920 / 1440 - 243 = 0 for NTSC.
    const int shift = int(PvSecondField(standard) / kRowBytes) - rows;
    // In PAL, row 0 goes to page row 293 and row 282 to 575, the last; row 283 wraps to 288 and
    // row 287 ends at 292. Each row gets a place of its own, past the first field.
    return size_t(rows + (shift + i) % rows) * kRowBytes;
}

} // namespace scsilibrary

size_t PvSecondField(int standard) {
    // Both offsets are whole multiples of 1440, which the division in SecondFieldRow relies on.
    // Standards other than 1 count as PAL.
    return standard == 1 ? 349920 : 421920;
}

void CheapInterlaceFields(const void* fields, void* frame, int standard) {
    using namespace scsilibrary;
    const auto* f = static_cast<const unsigned char*>(fields);
    auto* o = static_cast<unsigned char*>(frame);
    // First-field rows become the even frame rows and second-field rows the odd ones, counted from
    // 0.
    for (int i = 0; i < RowsPerField(standard); ++i) {
        std::memcpy(o + size_t(2 * i) * kRowBytes, f + size_t(i) * kRowBytes, kRowBytes);
        std::memcpy(o + size_t(2 * i + 1) * kRowBytes, f + SecondFieldRow(i, standard), kRowBytes);
    }
}

void CheapDeInterlaceFrame(const void* frame, void* fields, int standard) {
    using namespace scsilibrary;
    const auto* s = static_cast<const unsigned char*>(frame);
    auto* f = static_cast<unsigned char*>(fields);
    // The exact inverse of CheapInterlaceFields, through the same SecondFieldRow; a change to one
    // side alone would misplace rows.
    for (int i = 0; i < RowsPerField(standard); ++i) {
        std::memcpy(f + size_t(i) * kRowBytes, s + size_t(2 * i) * kRowBytes, kRowBytes);
        std::memcpy(f + SecondFieldRow(i, standard), s + size_t(2 * i + 1) * kRowBytes, kRowBytes);
    }
}

void ScsiDSTInit(const char* name, float, int, TransferDriver** driver) {
    using namespace scsilibrary;
    auto* p = new Dst;
    p->device = name ? name : "";
    // Fixed here from the current FrameByteSize; a later change of frame size does not reach this
    // driver.
    p->blocksPerFrame = DstBlocksPerFrame(FrameByteSize);
    TransferDriver* d = NewDriver(kDstFunctions, "Ampex DST600", p);
    // Rounded up to whole blocks, since the library moves nothing smaller: a frame of 1244160
    // bytes takes 152 blocks, so 1245184 bytes.
    d->frameBytes = size_t(p->blocksPerFrame) * kDstBlockBytes;
    *driver = d;
}

void ScsiPVInit(const char* name, float, int standard, TransferDriver** driver) {
    using namespace scsilibrary;
    // A name without a bar ends in error 273, and NewDevice frees the record on the way out.
    auto* p = NewDevice<Pv>(name, standard, 273);
    // A full PAL page whatever the standard; an NTSC frame of 699840 bytes uses only its first
    // part.
    p->fields.assign(kPvFieldBufferBytes, 0);
    *driver = NewDriver(kPvFunctions, "ProntoVideo", p);
}
