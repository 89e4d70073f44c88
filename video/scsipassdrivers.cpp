// The two recorders driven through the SCSI pass-through: the block recorder (A66: its frames
// on consecutive logical blocks at a stride of whole blocks) and the field recorder (QF: each
// field moved through a command block at block 10 and data at blocks 1000 and 1512, with a
// command channel for its controller's text lines, and the whole device locked while a
// transfer or the channel has it).
#include "base/error.h"
#include "base/log.h"
#include "platform/devclock.h"
#include "platform/scsipass.h"
#include "video/scsicommon.h"
#include "video/scsidrivers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace scsipass {
using namespace scsidriver;
using platform::ScsiDir;
using platform::ScsiPass;
using platform::ScsiRequest;

// The request's result code as the errors report it: the target's status when it answered
// with one other than GOOD (a CHECK CONDITION moves no data), else the transport's code.
int ResultCode(const ScsiRequest& r) {
    const bool answered = r.ret == platform::kScsiOk || r.ret == platform::kScsiShort;
    return answered && r.status != 0 ? r.status : r.ret;
}
bool Failed(ScsiPass* h, ScsiRequest& r) {
    return h->Issue(r) != 0 || r.ret != platform::kScsiOk || r.status != 0;
}
void NoteSense(const char* path, const ScsiRequest& r) {
    if (r.senseLength >= 14)
        Log("SCSI       : %s: sense key %d, code %02x/%02x\n", path, r.sense[2] & 0x0F, r.sense[12],
            r.sense[13]);
}

void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

ScsiRequest Command10(uint8_t opcode, uint32_t block, uint16_t blocks, ScsiDir dir, void* data,
                      uint32_t length, uint32_t timeoutMs) {
    ScsiRequest r;
    r.cdb[0] = opcode;
    Put32(r.cdb + 2, block);
    r.cdb[7] = uint8_t(blocks >> 8);
    r.cdb[8] = uint8_t(blocks);
    r.cdbLength = 10;
    r.dir = dir;
    r.data = data;
    r.length = length;
    r.timeoutMs = timeoutMs;
    return r;
}
ScsiRequest TestUnitReady(uint32_t timeoutMs) {
    ScsiRequest r;
    r.cdbLength = 6;
    r.timeoutMs = timeoutMs;
    return r;
}

// ---- The block recorder ----

struct A66 : Device {
    int start = 0;
    ScsiPass* handle = nullptr;
    // From the device's READ CAPACITY: frames start every stride blocks and move transfer
    // blocks (the last partial block of a frame is not moved).
    uint32_t blockLength = 0, stride = 0, transfer = 0;
    ~A66() override { delete handle; }
};
A66* PrivA66(TransferDriver* d) {
    return static_cast<A66*>(d->priv);
}

[[noreturn]] void A66Failed(A66* p, const ScsiRequest& r) {
    NoteSense(p->path.c_str(), r);
    Error(271, ResultCode(r), p->path.c_str());
}

int A66Close(TransferDriver* d) {
    A66* p = PrivA66(d);
    delete p->handle;
    p->handle = nullptr;
    return 0;
}

int A66Open(TransferDriver* d, int start) {
    A66* p = PrivA66(d);
    p->start = start;
    if (p->handle) {
        std::printf("scsi device %s already open. Closing it first\n", p->path.c_str());
        A66Close(d);
    }
    p->handle = platform::ScsiPassOpen(p->path.c_str());
    if (!p->handle) {
        const int e = errno;
        std::perror("dsopen");
        errno = e;
        ErrorUnix("%s", p->path.c_str());
    }
    p->handle->SetFlags(0x12);
    ScsiRequest tur = TestUnitReady(uint32_t(p->timeout));
    if (Failed(p->handle, tur)) A66Failed(p, tur);
    // Width 720 and the standard's height, no page-format or save bits.
    uint8_t list[16] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x02, 0xD0};
    list[14] = uint8_t(p->height >> 8);
    list[15] = uint8_t(p->height);
    ScsiRequest select;
    select.cdb[0] = 0x15;
    select.cdb[4] = sizeof list;
    select.cdbLength = 6;
    select.dir = ScsiDir::Out;
    select.data = list;
    select.length = sizeof list;
    select.timeoutMs = uint32_t(p->timeout);
    if (Failed(p->handle, select)) A66Failed(p, select);
    uint8_t capacity[8] = {};
    ScsiRequest cap = Command10(0x25, 0, 0, ScsiDir::In, capacity, 8, uint32_t(p->timeout));
    if (Failed(p->handle, cap)) A66Failed(p, cap);
    const uint32_t length = uint32_t(capacity[4]) << 24 | uint32_t(capacity[5]) << 16 |
                            uint32_t(capacity[6]) << 8 | capacity[7];
    // A block length of 0 or one larger than a frame leaves nothing to move.
    if (length == 0 || length > uint32_t(p->frameBytes)) {
        Log("SCSI       : %s: block length %u cannot carry a frame\n", p->path.c_str(), length);
        A66Failed(p, cap);
    }
    p->blockLength = length;
    p->stride = (uint32_t(p->frameBytes) + length - 1) / length;
    p->transfer = uint32_t(p->frameBytes) / length;
    return 0;
}

int A66Move(TransferDriver* d, int index, void* buffer, bool reading) {
    A66* p = PrivA66(d);
    if (!p->handle) Error(272, p->path.c_str());
    ScsiRequest tur = TestUnitReady(uint32_t(p->timeout));
    if (Failed(p->handle, tur)) {
        NoteSense(p->path.c_str(), tur);
        Error(272, p->path.c_str());
    }
    const uint32_t block = p->stride * uint32_t(p->start + index);
    ScsiRequest r = Command10(reading ? 0x28 : 0x2A, block, uint16_t(p->transfer),
                              reading ? ScsiDir::In : ScsiDir::Out, buffer,
                              p->transfer * p->blockLength, uint32_t(p->timeout));
    p->handle->ClearFlags(0x302);
    p->handle->SetFlags(reading ? 0x102 : 0x200);
    if (Failed(p->handle, r)) A66Failed(p, r);
    return 0;
}
int A66Read(TransferDriver* d, int index, void* buffer) {
    return A66Move(d, index, buffer, true);
}
int A66Write(TransferDriver* d, int index, void* buffer) {
    return A66Move(d, index, buffer, false);
}

const TransferDriver kA66Functions = {nullptr, nullptr, 0,        0,       nullptr,  Nothing,
                                      A66Open, A66Read, A66Close, A66Open, A66Write, A66Close};

// ---- The field recorder ----

constexpr uint32_t kQfTimeoutMs = 1000;
constexpr uint32_t kFirstPart = 262144; // 512 blocks at block 1000

struct Qf : Device {
    int start = 0;
    ScsiPass* handle = nullptr;
    std::vector<uint8_t> fields; // both fields of a frame, with room for NTSC's last block
    ~Qf() override;
};
Qf* PrivQf(TransferDriver* d) {
    return static_cast<Qf*>(d->priv);
}

// The command channel, shared by the transfers and the controller.
struct {
    std::string path; // the first field recorder's device
    ScsiPass* handle = nullptr;
    int standard = 0;
    uint8_t block[512] = {};
} channel;

void QfRelease(ScsiPass*& h);

Qf::~Qf() {
    if (channel.handle == handle) channel.handle = nullptr;
    QfRelease(handle);
}

uint16_t SecondPartBlocks(int standard) {
    return standard == 1 ? 172 : 298;
}

[[noreturn]] void QfFailed(const char* text, const ScsiRequest& r) {
    NoteSense(channel.path.c_str(), r);
    errno = EIO;
    ErrorUnix("%s", text);
}

// Opens, locks without waiting and tests the device; the handle is closed on any failure.
ScsiPass* QfOpenDevice(const char* path) {
    ScsiPass* h = platform::ScsiPassOpen(path);
    if (!h) ErrorUnix("failed to open device %s", path);
    if (h->Lock() != 0) {
        const int e = errno;
        delete h;
        errno = e;
        ErrorUnix("%s", "failed to lock access to QuickFrame");
    }
    ScsiRequest tur = TestUnitReady(kQfTimeoutMs);
    h->SetFlags(0x102);
    if (Failed(h, tur)) {
        h->Unlock();
        delete h;
        QfFailed("QuickFrame not ready", tur);
    }
    return h;
}

void QfRelease(ScsiPass*& h) {
    if (!h) return;
    h->Unlock();
    delete h;
    h = nullptr;
}

int QfClose(TransferDriver* d) {
    Qf* p = PrivQf(d);
    if (!p->handle) return 0;
    if (channel.handle == p->handle) channel.handle = nullptr;
    QfRelease(p->handle);
    return 0;
}

int QfOpen(TransferDriver* d, int start) {
    Qf* p = PrivQf(d);
    p->start = start;
    if (p->handle) return 0;
    // The channel's handle holds the lock already: the transfer shares it.
    p->handle = channel.handle ? channel.handle : QfOpenDevice(p->path.c_str());
    return 0;
}

void QfCommandBlock(ScsiPass* h, int operation, int field) {
    std::memset(channel.block, 0, sizeof channel.block);
    channel.block[0] = uint8_t(operation);
    Put32(channel.block + 1, uint32_t(field));
    ScsiRequest r = Command10(0x2A, 10, 1, ScsiDir::Out, channel.block, 512, kQfTimeoutMs);
    if (Failed(h, r))
        QfFailed(operation == 1 ? "problems communicating with QuickFrame"
                                : "failed to write command to QuickFrame",
                 r);
}

// Reads a field straight into its rows of the frame (every other row from the first given):
// the parts' bytes go where the field's rows lie, NTSC's last block's tail past them dropped.
void QfReadField(Qf* p, int field, uint8_t* rows) {
    QfCommandBlock(p->handle, 1, field);
    const uint32_t row = uint32_t(kWidth) * 2, half = uint32_t(p->frameBytes) / 2;
    ScsiRequest first = Command10(0x28, 1000, 512, ScsiDir::In, rows, kFirstPart, kQfTimeoutMs);
    first.rows = {row, 2 * row, 0, half};
    if (Failed(p->handle, first)) QfFailed("failed to read from QuickFrame", first);
    const uint16_t blocks = SecondPartBlocks(p->standard);
    ScsiRequest second =
        Command10(0x28, 1512, blocks, ScsiDir::In, rows, uint32_t(blocks) * 512, kQfTimeoutMs);
    second.rows = {row, 2 * row, kFirstPart, half};
    if (Failed(p->handle, second)) QfFailed("failed to read from QuickFrame", second);
}

void WriteFieldOn(ScsiPass* h, int standard, int field, const void* data) {
    auto* area = static_cast<uint8_t*>(const_cast<void*>(data));
    ScsiRequest first = Command10(0x2A, 1000, 512, ScsiDir::Out, area, kFirstPart, kQfTimeoutMs);
    if (Failed(h, first)) QfFailed("failed to write to QuickFrame", first);
    const uint16_t blocks = SecondPartBlocks(standard);
    ScsiRequest second = Command10(0x2A, 1512, blocks, ScsiDir::Out, area + kFirstPart,
                                   uint32_t(blocks) * 512, kQfTimeoutMs);
    if (Failed(h, second)) QfFailed("failed to save the second field to QuickFrame", second);
    QfCommandBlock(h, 2, field);
}

// The frame's rows in the fields: the first field from the even rows.
void Split(const uint8_t* frame, uint8_t* fields, size_t half, int height) {
    const size_t row = size_t(kWidth) * 2;
    for (int i = 0; i < height / 2; ++i) {
        std::memcpy(fields + size_t(i) * row, frame + size_t(2 * i) * row, row);
        std::memcpy(fields + half + size_t(i) * row, frame + size_t(2 * i + 1) * row, row);
    }
}

// The first field on the even rows.
int QfRead(TransferDriver* d, int index, void* buffer) {
    Qf* p = PrivQf(d);
    if (!p->handle) QfOpen(d, p->start);
    auto* frame = static_cast<uint8_t*>(buffer);
    QfReadField(p, p->start + 2 * index, frame);
    QfReadField(p, p->start + 2 * index + 1, frame + size_t(kWidth) * 2);
    return 0;
}

int QfWrite(TransferDriver* d, int index, void* buffer) {
    Qf* p = PrivQf(d);
    if (!p->handle) QfOpen(d, p->start);
    const size_t half = size_t(p->frameBytes) / 2;
    Split(static_cast<const uint8_t*>(buffer), p->fields.data(), half, p->height);
    WriteFieldOn(p->handle, p->standard, p->start + 2 * index, p->fields.data());
    WriteFieldOn(p->handle, p->standard, p->start + 2 * index + 1, p->fields.data() + half);
    return 0;
}

const TransferDriver kQfFunctions = {nullptr, nullptr, 0,       0,      nullptr, QfClose,
                                     QfOpen,  QfRead,  QfClose, QfOpen, QfWrite, QfClose};

} // namespace scsipass

void ScsiA66Init(const char* name, float, int standard, TransferDriver** driver) {
    using namespace scsipass;
    *driver = NewDriver(kA66Functions, "Abekas A66", NewDevice<A66>(name, standard, 273));
}

void ScsiQfInit(const char* name, float, int standard, TransferDriver** driver) {
    using namespace scsipass;
    auto* p = NewDevice<Qf>(name, standard, 273);
    p->timeout = int(kQfTimeoutMs);
    p->fields.assign(size_t(p->frameBytes) + 4096, 0);
    if (channel.path.empty()) {
        channel.path = p->path;
        channel.standard = standard;
    }
    *driver = NewDriver(kQfFunctions, "QuickFrame", p);
}

void qfScsiOpenDdr(const char* path) {
    using namespace scsipass;
    if (channel.path.empty() && path) channel.path = path;
    if (channel.path.empty()) {
        errno = ENODEV;
        ErrorUnix("%s", "qfScsiOpenDdr: no QuickFrame SCSI transfer device is configured");
    }
    if (channel.handle) return;
    channel.handle = QfOpenDevice(channel.path.c_str());
}

void qfScsiCloseDdr() {
    scsipass::QfRelease(scsipass::channel.handle);
}

void qfScsiWrCmd(const char* text) {
    using namespace scsipass;
    if (!channel.handle) qfScsiOpenDdr(nullptr);
    std::memset(channel.block, 0, sizeof channel.block);
    // The block is 512 bytes with its NUL: a longer text is cut.
    std::snprintf(reinterpret_cast<char*>(channel.block), sizeof channel.block, "%s",
                  text ? text : "");
    ScsiRequest r = Command10(0x2A, 30, 1, ScsiDir::Out, channel.block, 512, kQfTimeoutMs);
    if (Failed(channel.handle, r)) QfFailed("failed to write command to QuickFrame", r);
}

void qfScsiWriteField(int field, const void* data) {
    using namespace scsipass;
    if (!channel.handle) qfScsiOpenDdr(nullptr);
    WriteFieldOn(channel.handle, channel.standard, field, data);
}

const char* qfScsiCommandPath() {
    return scsipass::channel.path.c_str();
}
void qfScsiForgetPath() {
    qfScsiCloseDdr();
    scsipass::channel.path.clear();
}
