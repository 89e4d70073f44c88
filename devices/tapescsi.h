// The SCSI sequential-access library: data tape drives driven with SCSI-2 sequential-access
// commands through the pass-through of platform/. Four layers, lowest first:
//   ScsiDs*   command builders, one command block each, issued with up to three attempts;
//   ScsiReq*  one request per command, REQUEST SENSE after CHECK CONDITION, every outcome
//             composed into one 32-bit result code (ScsiStatus*);
//   ScsiLib*  operations: open and close, retried operations, transfers split into commands
//             the drive takes, buffer and file copies, the format list, the log walk;
//   ScsiIf*   the device interface by block address that the data-tape store uses.
// Nothing here raises: every operation returns 0 or a result code, built as
//   bits 0-7 the failing step (the kScsiS* values), bits 8-15 the additional sense (or the
//   status-byte class after a failed request), bits 16-23 the drive's own result code.
#pragma once

#include <cstdint>
#include <sys/time.h>

namespace platform {
class ScsiPass;
}

// Library status, bits 0-7 of a result code.
enum : uint32_t {
    kScsiSOk = 0x00,
    kScsiSCmdUnimplemented = 0x04,
    kScsiSWriteFileOpen = 0x05,
    kScsiSWriteFileRead = 0x06,
    kScsiSReadFileOpen = 0x07,
    kScsiSReadFileWrite = 0x08,
    kScsiSConfigError = 0x09,
    kScsiSOpenError = 0x0A,
    kScsiSInquiryError = 0x10,
    kScsiSLoadError = 0x11,
    kScsiSLocateError = 0x12,
    kScsiSReadError = 0x13,
    kScsiSReadPositionError = 0x14,
    kScsiSRemovalAllowError = 0x15,
    kScsiSRemovalPreventError = 0x16,
    kScsiSRewindError = 0x17,
    kScsiSRequestSenseError = 0x18,
    kScsiSTestUnitReadyError = 0x19,
    kScsiSWriteError = 0x1A,
    kScsiSSpaceError = 0x1B,
    kScsiSLogSelectError = 0x1C,
    kScsiSUnloadError = 0x1D,
    kScsiSModeSenseError = 0x1E,
    kScsiSBlockLength0 = 0x1F,
    kScsiSReleaseUnitError = 0x21,
    kScsiSReserveUnitError = 0x22,
    kScsiSLogSenseError = 0x23,
    kScsiSSendDiagError = 0x24,
    kScsiSReceiveDiagError = 0x25,
    kScsiSUnsupportedDeviceType = 0x26,
    kScsiSModeSelectError = 0x26,
    kScsiSSetFlagError = 0x28,
    kScsiSClrFlagError = 0x29,
    kScsiSMallocError = 0x2A,
    kScsiSWriteLength0 = 0x2B,
    kScsiSReadLength0 = 0x2C,
    kScsiSReadBlockLimitError = 0x2D,
};

// Direction flag words of a request: read or write, synchronous, automatic sense.
constexpr uint32_t kScsiDirIn = 0x122;
constexpr uint32_t kScsiDirOut = 0x222;
// Every command waits at least this long for its answer.
constexpr uint32_t kScsiTimeoutMs = 180000;
constexpr int kScsiAttempts = 3;
constexpr unsigned kScsiBusyWaitMs = 2000;

// The request record: one per open handle, reused by every command.
struct ScsiDsReq {
    platform::ScsiPass* pass = nullptr;
    uint8_t cmd[16] = {};
    uint8_t cmdLength = 0;
    uint32_t flags = 0;
    void* data = nullptr;
    uint32_t dataLength = 0;
    uint32_t timeoutMs = 10000;
    uint8_t ret = 0;    // the pass-through's return code
    uint8_t status = 0; // the status byte
    uint8_t sense[32] = {};
    uint32_t senseSent = 0;
    uint32_t dataSent = 0;
};

struct ScsiDevice {
    uint32_t deviceType;
    char devicePath[80];
    int fixedBlock;
    int blocksPerCommand;
    uint8_t positionFlags;
    uint32_t partition;
    int currentBlock; // -1: the tape interface has lost the position
    int lastBlock;
    int blocksInBuffer;
    int bytesInBuffer;
    int extPosition1, extPosition2, extPosition3;
    int blockLength;
    int numberOfBlocks;
    int densityCode;
    int maxBlockLength;
    int minBlockLength;
    ScsiDsReq* request;
    uint8_t senseData[24];
    uint8_t inquiryData[36];
    uint8_t positionData[28];
    uint8_t modeData[108];
    uint8_t blockLimits[6];
    uint8_t logPage[84];
    uint8_t supportedLogPages[10];
    uint8_t diagnosticResults[12];
    uint8_t deviceConfig[20];
};

// Command builders: fill the request, issue it; the status byte, or -1.
int ScsiDsDoScsiReq(ScsiDsReq* r);
int ScsiDsTestUnitReady(ScsiDevice* d);
int ScsiDsRewind(ScsiDevice* d);
int ScsiDsRequestSense(ScsiDevice* d, void* buffer, int length);
int ScsiDsReadBlockLimit(ScsiDevice* d);
int ScsiDsRead(ScsiDevice* d, void* buffer, int blocks, int bytes, int fixed);
int ScsiDsWrite(ScsiDevice* d, const void* buffer, int blocks, int bytes, int fixed);
int ScsiDsWriteFilemark(ScsiDevice* d, int count);
int ScsiDsSpace(ScsiDevice* d, int code, int count);
int ScsiDsInquiry(ScsiDevice* d, void* buffer, int length);
int ScsiDsModeSelect(ScsiDevice* d, const void* buffer, int length);
int ScsiDsReserveUnit(ScsiDevice* d);
int ScsiDsReleaseUnit(ScsiDevice* d);
int ScsiDsModeSense(ScsiDevice* d, void* buffer, int length, int control, int page,
                    int noDescriptors);
int ScsiDsLoad(ScsiDevice* d, int load);
int ScsiDsReceiveDiagnostic(ScsiDevice* d, void* buffer, int length);
int ScsiDsSendDiagnostic(ScsiDevice* d);
int ScsiDsRemoval(ScsiDevice* d, int allow);
int ScsiDsLocate(ScsiDevice* d, int changePartition, int partition, int block);
int ScsiDsReadPosition(ScsiDevice* d, int blockAddressType, int vendorReport, void* buffer,
                       int length);
int ScsiDsLogSelect(ScsiDevice* d);
int ScsiDsLogSense(ScsiDevice* d, void* buffer, int length, int control, int page);

// Requests: one command, its status interpreted; a result code.
uint32_t ScsiReqTestUnitReady(ScsiDevice* d);
uint32_t ScsiReqRewind(ScsiDevice* d);
uint32_t ScsiReqRequestSense(ScsiDevice* d);
uint32_t ScsiReqInquiry(ScsiDevice* d);
uint32_t ScsiReqModeSense(ScsiDevice* d, int control, int page, int noDescriptors);
uint32_t ScsiReqModeSelect(ScsiDevice* d, const void* buffer, int length);
uint32_t ScsiReqReadBlockLimit(ScsiDevice* d);
uint32_t ScsiReqReadPosition(ScsiDevice* d, int blockAddressType, int vendorReport);
uint32_t ScsiReqLocate(ScsiDevice* d, int changePartition, int partition, int block);
uint32_t ScsiReqSpace(ScsiDevice* d, int code, int count);
uint32_t ScsiReqReadBlock(ScsiDevice* d, void* buffer, int blocks, int bytes, int fixed, int* sent);
uint32_t ScsiReqWriteBlock(ScsiDevice* d, const void* buffer, int blocks, int bytes, int fixed);
uint32_t ScsiReqWriteFilemark(ScsiDevice* d, int count);
uint32_t ScsiReqLoad(ScsiDevice* d);
uint32_t ScsiReqUnload(ScsiDevice* d);
uint32_t ScsiReqRemovalAllow(ScsiDevice* d);
uint32_t ScsiReqRemovalPrevent(ScsiDevice* d);
uint32_t ScsiReqReserveUnit(ScsiDevice* d);
uint32_t ScsiReqReleaseUnit(ScsiDevice* d);
uint32_t ScsiReqSendDiagnostic(ScsiDevice* d);
uint32_t ScsiReqReceiveDiagnostic(ScsiDevice* d);
uint32_t ScsiReqLogSelect(ScsiDevice* d);
uint32_t ScsiReqLogSensePage(ScsiDevice* d, void* buffer, int length, int control, int page);
// The decode steps, also run on their own.
int ScsiReqModeSenseDefine(ScsiDevice* d);
int ScsiReqReadBlockLimitDefine(ScsiDevice* d);
int ScsiReqReadPositionDefine(ScsiDevice* d);

// Decoding into a result code.
uint32_t ScsiStatusReturn(int ret, int statusByte);
uint32_t ScsiStatusSbyteAppend(int statusByte);
uint32_t ScsiStatusSenseKey(int senseKey, int asc, int ascq, int deviceCode);
uint32_t ScsiStatusSenseAddn(int asc, int ascq);
uint32_t ScsiStatusResultCode(int deviceCode);
uint32_t Scsi16BitTo8BitRC(int deviceCode);
uint32_t ScsiStatusIfReturn(uint32_t code);
bool ScsiStatusRetry(ScsiDevice* d, uint32_t code, int retryClass);
// The names of the fields set in code, one per line as the trace prints them.
const char* ScsiStatusName(uint32_t mask, uint32_t value);

// The trace, printed only while ScsiIfDebugEnableFlag is set.
extern int ScsiIfDebugEnableFlag;
int ScsiError(ScsiDevice* d, uint32_t code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int ScsiDebugPrintBlkDescr(ScsiDevice* d);
int ScsiDebugPrintBlockLimit(ScsiDevice* d);
int ScsiDebugPrintConfigData(ScsiDevice* d);
int ScsiDebugPrintDsreq(ScsiDsReq* r);
int ScsiDebugPrintHexBuffer(const void* buffer, int length);
int ScsiDebugPrintInquiry(ScsiDevice* d);
void ScsiDebugPrintLogPage(ScsiDevice* d);
void ScsiDebugPrintModePage(ScsiDevice* d);
int ScsiDebugPrintModeSense(ScsiDevice* d);
int ScsiDebugPrintPosition(ScsiDevice* d);
int ScsiDebugPrintSense(ScsiDevice* d);
timeval* TimestampNow(timeval* t);
long TimestampDiffMsec(const timeval* a, const timeval* b);

// Operations.
uint32_t ScsiLibInit(ScsiDevice* d, uint32_t type, const char* path, void* context);
uint32_t ScsiLibOpen(ScsiDevice* d, const char* path);
uint32_t ScsiLibClose(ScsiDevice* d);
uint32_t ScsiLibDataInit(ScsiDevice* d);
uint32_t ScsiLibReset(ScsiDevice* d);
uint32_t ScsiLibSetBlockSize(ScsiDevice* d, int size);
uint32_t ScsiLibTestUnitReady(ScsiDevice* d);
uint32_t ScsiLibInquiry(ScsiDevice* d);
uint32_t ScsiLibLoad(ScsiDevice* d);
uint32_t ScsiLibUnload(ScsiDevice* d);
uint32_t ScsiLibModeSense(ScsiDevice* d, int control, int page, int noDescriptors);
uint32_t ScsiLibModeSelect(ScsiDevice* d, const void* list, int length);
uint32_t ScsiLibReadBlockLimit(ScsiDevice* d);
uint32_t ScsiLibRequestSense(ScsiDevice* d);
uint32_t ScsiLibReserveUnit(ScsiDevice* d);
uint32_t ScsiLibReleaseUnit(ScsiDevice* d);
uint32_t ScsiLibRemovalAllow(ScsiDevice* d);
uint32_t ScsiLibRemovalPrevent(ScsiDevice* d);
uint32_t ScsiLibLogSelect(ScsiDevice* d);
uint32_t ScsiLibLogSensePage(ScsiDevice* d, void* buffer, int length, int control, int page);
uint32_t ScsiLibReceiveDiagnostic(ScsiDevice* d);
uint32_t ScsiLibLocate(ScsiDevice* d, int changePartition, int partition, int block);
uint32_t ScsiLibReadPosition(ScsiDevice* d, int blockAddressType, int vendorReport);
uint32_t ScsiLibRewind(ScsiDevice* d);
uint32_t ScsiLibSpace(ScsiDevice* d, int code, int count);
uint32_t ScsiLibSendDiagnostic(ScsiDevice* d);
uint32_t ScsiLibWriteFilemark(ScsiDevice* d, int count);
uint32_t ScsiLibReadBlock(ScsiDevice* d, void* buffer, int blocks, int bytes, int fixed,
                          int* received);
uint32_t ScsiLibWriteBlock(ScsiDevice* d, const void* buffer, int blocks, int bytes, int fixed);
int ScsiReadPtrUpd(ScsiDevice* d, int blocks, int bytes, int fixed, int done, int* chunkBlocks,
                   int* chunkBytes, int* offset, int* remaining);
int ScsiWritePtrUpd(ScsiDevice* d, int blocks, int bytes, int fixed, int done, int* chunkBlocks,
                    int* chunkBytes, int* offset, int* remaining);
uint32_t ScsiLibReadBuffer(ScsiDevice* d, void* buffer, int bytes, int* received);
uint32_t ScsiLibWriteBuffer(ScsiDevice* d, const void* buffer, int bytes, int capacity);
uint32_t ScsiLibReadFile(ScsiDevice* d, const char* path, void* buffer, int bufferBytes);
uint32_t ScsiLibWriteFile(ScsiDevice* d, const char* path, void* buffer, int bufferBytes);
uint32_t ScsiLibFormat(ScsiDevice* d, const char* identifier);
uint32_t ScsiLibLogSenseAll(ScsiDevice* d, int control);
uint32_t ScsiLibDsSetFlag(ScsiDevice* d, uint32_t flags);
uint32_t ScsiLibDsClrFlag(ScsiDevice* d, uint32_t flags);
uint32_t ScsiDsConfigDataGet(ScsiDevice* d);
// The 80-byte format parameter list with the identifier (at most 6 characters).
void ScsiLibFormatList(uint8_t list[80], const char* identifier);

// The device interface by block address.
uint32_t ScsiIfOpen(ScsiDevice* d, const char* path, uint32_t type, void* context);
uint32_t ScsiIfLoad(ScsiDevice* d, int, int, int);
uint32_t ScsiIfFormat(ScsiDevice* d, const char* identifier);
uint32_t ScsiIfRead(ScsiDevice* d, int block, void* buffer, int blocks);
uint32_t ScsiIfWrite(ScsiDevice* d, int block, const void* buffer, int blocks);
uint32_t ScsiIfClose(ScsiDevice* d, void* context);
int ScsiIfDebugOn();
int ScsiIfDebugOff();
