// The two lower layers of the tape library: command blocks built byte for byte and issued with
// up to three attempts, and one request per command whose status is interpreted into a result
// code, with REQUEST SENSE after a CHECK CONDITION.
#include "devices/tapescsi.h"

#include "platform/devclock.h"
#include "platform/scsipass.h"

#include <cstring>

namespace {

void Put24(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 16);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v);
}

uint32_t Get24(const uint8_t* p) {
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | Get24(p + 1);
}

// Fills the request with a command block of length bytes (opcode first, the rest 0), the data
// and the direction, and issues it.
struct Command {
    ScsiDsReq* r;
    uint8_t scratch[16] = {}; // where a closed handle's command is built, to go nowhere
    Command(ScsiDevice* d, int length, uint8_t opcode) : r(d->request) {
        if (!r) return;
        std::memset(r->cmd, 0, sizeof r->cmd);
        r->cmdLength = uint8_t(length);
        r->cmd[0] = opcode;
        r->data = nullptr;
        r->dataLength = 0;
        r->flags = kScsiDirIn;
    }
    uint8_t& operator[](int i) { return r ? r->cmd[i] : scratch[i]; }
    int Issue(uint32_t flags, const void* data, uint32_t length) {
        if (!r) return -1;
        r->flags = flags;
        r->data = const_cast<void*>(data);
        r->dataLength = data ? length : 0;
        return ScsiDsDoScsiReq(r);
    }
};

bool Good(int status) {
    return status == 0x00 || status == 0x10 || status == 0x22;
}

// The interpretation every request but REQUEST SENSE shares.
uint32_t Interpret(ScsiDevice* d, int status, uint32_t unexpected, const char* name,
                   int (*decode)(ScsiDevice*) = nullptr) {
    if (Good(status)) {
        if (decode) decode(d);
        return 0;
    }
    if (status == 0x02) {
        const uint32_t code = ScsiReqRequestSense(d);
        ScsiError(d, code, "%s: ScsiReqRequestSense.", name);
        return code;
    }
    if (status == 0xFF || status == -1) {
        const ScsiDsReq* r = d->request;
        const uint32_t code = r ? ScsiStatusReturn(r->ret, r->status) : ScsiStatusReturn(0x47, 0);
        ScsiError(d, code, "%s: ScsiStatusReturn.", name);
        return code;
    }
    ScsiError(d, unexpected, "%s: return(0x%x)", name, unsigned(status));
    return unexpected;
}

} // namespace

int ScsiDsDoScsiReq(ScsiDsReq* r) {
    if (r->timeoutMs < kScsiTimeoutMs) r->timeoutMs = kScsiTimeoutMs;
    platform::ScsiRequest q;
    std::memcpy(q.cdb, r->cmd, sizeof q.cdb);
    q.cdbLength = r->cmdLength;
    // A command without data goes as no transfer, whichever flag word it carries.
    q.dir = r->dataLength == 0        ? platform::ScsiDir::None
            : r->flags == kScsiDirOut ? platform::ScsiDir::Out
                                      : platform::ScsiDir::In;
    q.data = r->data;
    q.length = r->dataLength;
    q.timeoutMs = r->timeoutMs;
    for (int attempt = 0; attempt < kScsiAttempts; ++attempt) {
        r->ret = 0;
        r->status = 0;
        r->senseSent = 0;
        r->dataSent = 0;
        if (!r->pass || r->pass->Issue(q) != 0) {
            r->ret = platform::kScsiError;
            return -1;
        }
        r->ret = q.ret;
        r->status = q.status;
        r->senseSent = q.senseLength;
        r->dataSent = q.transferred;
        std::memset(r->sense, 0, sizeof r->sense);
        std::memcpy(r->sense, q.sense, q.senseLength);
        if (r->ret == platform::kScsiNoSelect) continue;
        if (r->status == 0x08 || r->status == 0x18) {
            DevClockSleepTicks(long(kScsiBusyWaitMs) * DevClockTicksPerSecond / 1000);
            continue;
        }
        return r->status;
    }
    return -1;
}

int ScsiDsTestUnitReady(ScsiDevice* d) {
    return Command(d, 6, 0x00).Issue(kScsiDirIn, nullptr, 0);
}

int ScsiDsRewind(ScsiDevice* d) {
    return Command(d, 6, 0x01).Issue(kScsiDirIn, nullptr, 0);
}

int ScsiDsRequestSense(ScsiDevice* d, void* buffer, int length) {
    Command c(d, 6, 0x03);
    c[4] = uint8_t(length);
    return c.Issue(kScsiDirIn, buffer, uint32_t(length));
}

int ScsiDsReadBlockLimit(ScsiDevice* d) {
    return Command(d, 6, 0x05).Issue(kScsiDirIn, d->blockLimits, sizeof d->blockLimits);
}

int ScsiDsRead(ScsiDevice* d, void* buffer, int blocks, int bytes, int fixed) {
    Command c(d, 6, 0x08);
    c[1] = fixed ? 0x01 : 0x02;
    Put24(&c[2], uint32_t(fixed ? blocks : bytes));
    return c.Issue(kScsiDirIn, buffer, uint32_t(bytes));
}

int ScsiDsWrite(ScsiDevice* d, const void* buffer, int blocks, int bytes, int fixed) {
    Command c(d, 6, 0x0A);
    c[1] = fixed ? 0x01 : 0x00;
    Put24(&c[2], uint32_t(fixed ? blocks : bytes));
    return c.Issue(kScsiDirOut, buffer, uint32_t(bytes));
}

int ScsiDsWriteFilemark(ScsiDevice* d, int count) {
    Command c(d, 6, 0x10);
    Put24(&c[2], uint32_t(count));
    return c.Issue(kScsiDirOut, nullptr, 0);
}

int ScsiDsSpace(ScsiDevice* d, int code, int count) {
    Command c(d, 6, 0x11);
    c[1] = uint8_t(code);
    Put24(&c[2], uint32_t(count) & 0xFFFFFF); // two's complement in 24 bits
    return c.Issue(kScsiDirIn, nullptr, 0);
}

int ScsiDsInquiry(ScsiDevice* d, void* buffer, int length) {
    Command c(d, 6, 0x12);
    c[4] = uint8_t(length);
    return c.Issue(kScsiDirIn, buffer, uint32_t(length));
}

int ScsiDsModeSelect(ScsiDevice* d, const void* buffer, int length) {
    Command c(d, 6, 0x15);
    c[1] = 0x10;
    c[4] = uint8_t(length);
    return c.Issue(kScsiDirOut, buffer, uint32_t(length));
}

int ScsiDsReserveUnit(ScsiDevice* d) {
    return Command(d, 6, 0x16).Issue(kScsiDirIn, nullptr, 0);
}

int ScsiDsReleaseUnit(ScsiDevice* d) {
    return Command(d, 6, 0x17).Issue(kScsiDirIn, nullptr, 0);
}

int ScsiDsModeSense(ScsiDevice* d, void* buffer, int length, int control, int page,
                    int noDescriptors) {
    if (length > 255) length = 255; // the allocation is one byte
    Command c(d, 6, 0x1A);
    c[1] = noDescriptors ? 0x08 : 0;
    c[2] = uint8_t((control & 3) << 6 | (page & 0x3F));
    c[4] = uint8_t(length);
    return c.Issue(kScsiDirIn, buffer, uint32_t(length));
}

int ScsiDsLoad(ScsiDevice* d, int load) {
    Command c(d, 6, 0x1B);
    c[4] = load ? 1 : 0;
    return c.Issue(kScsiDirIn, nullptr, 0);
}

int ScsiDsReceiveDiagnostic(ScsiDevice* d, void* buffer, int length) {
    Command c(d, 6, 0x1C);
    c[3] = uint8_t(length >> 8);
    c[4] = uint8_t(length);
    return c.Issue(kScsiDirIn, buffer, uint32_t(length));
}

int ScsiDsSendDiagnostic(ScsiDevice* d) {
    Command c(d, 6, 0x1D);
    c[1] = 0x04;
    return c.Issue(kScsiDirIn, nullptr, 0);
}

int ScsiDsRemoval(ScsiDevice* d, int allow) {
    Command c(d, 6, 0x1E);
    c[4] = allow ? 0 : 1;
    return c.Issue(kScsiDirIn, nullptr, 0);
}

int ScsiDsLocate(ScsiDevice* d, int changePartition, int partition, int block) {
    Command c(d, 10, 0x2B);
    c[1] = changePartition ? 0x02 : 0;
    const uint32_t b = uint32_t(block);
    c[3] = uint8_t(b >> 24);
    c[4] = uint8_t(b >> 16);
    c[5] = uint8_t(b >> 8);
    c[6] = uint8_t(b);
    c[8] = uint8_t(partition);
    return c.Issue(kScsiDirIn, nullptr, 0);
}

int ScsiDsReadPosition(ScsiDevice* d, int blockAddressType, int vendorReport, void* buffer,
                       int length) {
    Command c(d, 10, 0x34);
    c[1] = blockAddressType ? 0x01 : 0;
    c[9] = vendorReport ? 0x80 : 0;
    return c.Issue(kScsiDirIn, buffer, uint32_t(length));
}

int ScsiDsLogSelect(ScsiDevice* d) {
    Command c(d, 10, 0x4C);
    c[1] = 0x02;
    return c.Issue(kScsiDirOut, nullptr, 0);
}

int ScsiDsLogSense(ScsiDevice* d, void* buffer, int length, int control, int page) {
    Command c(d, 10, 0x4D);
    c[2] = uint8_t((control & 3) << 6 | (page & 0x3F));
    c[7] = uint8_t(length >> 8);
    c[8] = uint8_t(length);
    return c.Issue(kScsiDirIn, buffer, uint32_t(length));
}

// Requests.

uint32_t ScsiReqRequestSense(ScsiDevice* d) {
    // Bytes the target does not send read as zero: a short sense never keeps an older code.
    std::memset(d->senseData, 0, sizeof d->senseData);
    const int status = ScsiDsRequestSense(d, d->senseData, sizeof d->senseData);
    if (Good(status)) {
        const uint32_t sent = d->request ? d->request->dataSent : 0;
        if (sent < sizeof d->senseData)
            std::memset(d->senseData + sent, 0, sizeof d->senseData - sent);
        const uint8_t* s = d->senseData;
        return ScsiStatusSenseKey(s[2] & 0x0F, s[12], s[13], int(s[22]) << 8 | s[23]);
    }
    if (status == 0x02 || status == 0xFF || status == -1) {
        const uint32_t code = d->request ? ScsiStatusReturn(d->request->ret, d->request->status)
                                         : ScsiStatusReturn(0x47, 0);
        ScsiError(d, code, "ScsiReqRequestSense: ScsiStatusReturn.");
        return code;
    }
    ScsiError(d, kScsiSRequestSenseError, "ScsiReqRequestSense: requestsense03 return(0x%x)",
              unsigned(status));
    return kScsiSRequestSenseError;
}

uint32_t ScsiReqTestUnitReady(ScsiDevice* d) {
    return Interpret(d, ScsiDsTestUnitReady(d), kScsiSTestUnitReadyError, "ScsiReqTestUnitReady");
}

uint32_t ScsiReqRewind(ScsiDevice* d) {
    return Interpret(d, ScsiDsRewind(d), kScsiSRewindError, "ScsiReqRewind");
}

uint32_t ScsiReqInquiry(ScsiDevice* d) {
    return Interpret(d, ScsiDsInquiry(d, d->inquiryData, sizeof d->inquiryData), kScsiSInquiryError,
                     "ScsiReqInquiry");
}

uint32_t ScsiReqModeSense(ScsiDevice* d, int control, int page, int noDescriptors) {
    return Interpret(
        d, ScsiDsModeSense(d, d->modeData, sizeof d->modeData, control, page, noDescriptors),
        kScsiSModeSenseError, "ScsiReqModeSense", ScsiReqModeSenseDefine);
}

uint32_t ScsiReqModeSelect(ScsiDevice* d, const void* buffer, int length) {
    return Interpret(d, ScsiDsModeSelect(d, buffer, length), kScsiSModeSelectError,
                     "ScsiReqModeSelect");
}

uint32_t ScsiReqReadBlockLimit(ScsiDevice* d) {
    return Interpret(d, ScsiDsReadBlockLimit(d), kScsiSReadBlockLimitError, "ScsiReqReadBlockLimit",
                     ScsiReqReadBlockLimitDefine);
}

uint32_t ScsiReqReadPosition(ScsiDevice* d, int blockAddressType, int vendorReport) {
    std::memset(d->positionData, 0, sizeof d->positionData);
    const int status = ScsiDsReadPosition(d, blockAddressType, vendorReport, d->positionData,
                                          sizeof d->positionData);
    if (status == 0x02) ScsiReqReadPositionDefine(d); // the drive's position, before the sense
    return Interpret(d, status, kScsiSReadPositionError, "ScsiReqReadPosition",
                     ScsiReqReadPositionDefine);
}

uint32_t ScsiReqLocate(ScsiDevice* d, int changePartition, int partition, int block) {
    return Interpret(d, ScsiDsLocate(d, changePartition, partition, block), kScsiSLocateError,
                     "ScsiReqLocate");
}

uint32_t ScsiReqSpace(ScsiDevice* d, int code, int count) {
    return Interpret(d, ScsiDsSpace(d, code, count), kScsiSSpaceError, "ScsiReqSpace");
}

uint32_t ScsiReqReadBlock(ScsiDevice* d, void* buffer, int blocks, int bytes, int fixed,
                          int* sent) {
    if (sent) *sent = 0;
    if (blocks == 0 || bytes == 0) return kScsiSReadLength0;
    const int status = ScsiDsRead(d, buffer, blocks, bytes, fixed);
    if (sent && d->request) *sent = int(d->request->dataSent);
    return Interpret(d, status, kScsiSReadError, "ScsiReqReadBlock");
}

uint32_t ScsiReqWriteBlock(ScsiDevice* d, const void* buffer, int blocks, int bytes, int fixed) {
    if (blocks == 0 || bytes == 0) return kScsiSWriteLength0;
    return Interpret(d, ScsiDsWrite(d, buffer, blocks, bytes, fixed), kScsiSWriteError,
                     "ScsiReqWriteBlock");
}

uint32_t ScsiReqWriteFilemark(ScsiDevice* d, int count) {
    return Interpret(d, ScsiDsWriteFilemark(d, count), kScsiSWriteError, "ScsiReqWriteFilemark");
}

uint32_t ScsiReqLoad(ScsiDevice* d) {
    return Interpret(d, ScsiDsLoad(d, 1), kScsiSLoadError, "ScsiReqLoad");
}

uint32_t ScsiReqUnload(ScsiDevice* d) {
    return Interpret(d, ScsiDsLoad(d, 0), kScsiSUnloadError, "ScsiReqUnload");
}

uint32_t ScsiReqRemovalAllow(ScsiDevice* d) {
    return Interpret(d, ScsiDsRemoval(d, 1), kScsiSRemovalAllowError, "ScsiReqRemovalAllow");
}

uint32_t ScsiReqRemovalPrevent(ScsiDevice* d) {
    return Interpret(d, ScsiDsRemoval(d, 0), kScsiSRemovalPreventError, "ScsiReqRemovalPrevent");
}

uint32_t ScsiReqReserveUnit(ScsiDevice* d) {
    return Interpret(d, ScsiDsReserveUnit(d), kScsiSReserveUnitError, "ScsiReqReserveUnit");
}

uint32_t ScsiReqReleaseUnit(ScsiDevice* d) {
    return Interpret(d, ScsiDsReleaseUnit(d), kScsiSReleaseUnitError, "ScsiReqReleaseUnit");
}

uint32_t ScsiReqSendDiagnostic(ScsiDevice* d) {
    return Interpret(d, ScsiDsSendDiagnostic(d), kScsiSSendDiagError, "ScsiReqSendDiagnostic");
}

uint32_t ScsiReqReceiveDiagnostic(ScsiDevice* d) {
    return Interpret(d,
                     ScsiDsReceiveDiagnostic(d, d->diagnosticResults, sizeof d->diagnosticResults),
                     kScsiSReceiveDiagError, "ScsiReqReceiveDiagnostic");
}

uint32_t ScsiReqLogSelect(ScsiDevice* d) {
    return Interpret(d, ScsiDsLogSelect(d), kScsiSLogSelectError, "ScsiReqLogSelect");
}

uint32_t ScsiReqLogSensePage(ScsiDevice* d, void* buffer, int length, int control, int page) {
    return Interpret(d, ScsiDsLogSense(d, buffer, length, control, page), kScsiSLogSenseError,
                     "ScsiReqLogSensePage");
}

int ScsiReqModeSenseDefine(ScsiDevice* d) {
    const uint8_t* m = d->modeData;
    if (m[3] != 0) {
        d->densityCode = m[4];
        d->numberOfBlocks = int(Get24(m + 5));
        d->blockLength = int(Get24(m + 9));
    }
    return 0;
}

int ScsiReqReadBlockLimitDefine(ScsiDevice* d) {
    const uint8_t* b = d->blockLimits;
    d->maxBlockLength = int(Get24(b + 1));
    d->minBlockLength = int(b[4]) << 8 | b[5];
    return 0;
}

int ScsiReqReadPositionDefine(ScsiDevice* d) {
    const uint8_t* p = d->positionData;
    d->positionFlags = p[0];
    d->partition = p[1];
    d->currentBlock = int(Get32(p + 4));
    d->lastBlock = int(Get32(p + 8));
    d->blocksInBuffer = int(Get24(p + 13));
    d->bytesInBuffer = int(Get32(p + 16));
    d->extPosition1 = int(p[20]) << 8 | p[21];
    d->extPosition2 = int(p[22]) << 8 | p[23];
    d->extPosition3 = int(Get32(p + 24));
    return 0;
}
