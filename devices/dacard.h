// The hardware layer's direct access to the data-archive card: the bus device, the memory
// window, the reset and its bus-error guard, the memory controller's mailbox, the parameter
// block and the FIFO programming, the readiness tests and the executive loader.
#pragma once

#include <cstdint>

// The parameter block: 76 words, positions and sizes in 8-byte units unless named in bytes.
// Indexes are the words' byte offsets divided by 4.
enum ParamWord : int {
    kPrmVmePtr = 0,
    kPrmSdiPtrShared = 1,
    kPrmSdiPtrLocal = 2,
    kPrmSdiPtrLocalBase = 3,
    kPrmTopOfMem = 4,
    kPrmNumFrames = 5,
    kPrmVmeIncr = 6,
    kPrmVmeXfer = 7,
    kPrmSdiIncr = 8,
    kPrmSdiXfer = 9,
    kPrmFrameLen = 11,
    kPrmFieldLen = 12,
    kPrmField1Offset = 13,
    kPrmSuspendThreshPlay = 14,
    kPrmSuspendThreshRec = 15,
    kPrmLineBytes = 16,
    kPrmNumLines = 17,
    kPrmEserStart = 18,
    kPrmEserEnd = 19,
    kPrmEserPhase = 20,
    kPrmDserStart = 21,
    kPrmDserEnd = 22,
    kPrmDserPhase = 23,
    kPrmMemSize = 24,
    kPrmState = 25,
    kPrmStartFrame = 26,
    kPrmCurrentFrame = 27,
    kPrmLogicFrame = 28,
    kPrmSuspendEnabled = 29,
    kPrmFrameDiff = 30,
    kPrmEofMessageType = 31,
    kPrmTriggered = 32,
    kPrmVmeIntEnabled = 33,
    kPrmVmeUpldEnabled = 34,
    kPrmPrintCrcFlag = 35,
    kPrmMode = 36,
    kPrmVmeSuspendThreshRead = 37,
    kPrmVmeSuspendThreshWrite = 38,
    kPrmWord160 = 40,
    kPrmCrcSkew = 43,
    kPrmCrcSkewFound = 44,
    kPrmCrcSkewFixed = 45,
    kPrmCrcInIndex = 47,
    kPrmCrcOutIndex = 48,
    kPrmTransferDirection = 59,
    kPrmVtrType = 60,
    kPrmCurrentFormat = 63,
    kPrmWord260 = 65,
    kPrmWord264 = 66,
    kPrmWord268 = 67,
    kPrmWord276 = 69,
    kPrmReadRetryCount = 72,
    kParamWords = 76
};
struct Params {
    int32_t w[kParamWords];
};
static_assert(sizeof(Params) == 304);
extern Params hlParams;
extern int hlTimeOut; // 10 ms polls before a mailbox command times out

int hlOpenDeviceDriver(int* fd, const char* path);
int hlCloseDeviceDriver(int fd);
// 0 mapped; 1 refused (crosses an 8 MB boundary, or the mapping failed); with the adapter
// flag the adapter's status is checked first (-1 when it is bad).
int hlGetPointerToBaseAddress(int fd, uint32_t cardAddress, int adapter, int32_t length,
                              volatile uint8_t** card, void** handle, int32_t* windowLength);
int hlResetZuz(int adapter); // 0, or -1 when a bus error hits the reset
int hlResetBit3Zuz();        // 0, or -1 when the adapter cannot reset the card
int hlProbeVmeSpace();       // 0, or -1 when a bus error arrives
int hlProbeWindow();         // 0, or -1 when the window mapped is shorter than the card's
int hlSetTimeOut(int polls);
int hlSendCommand(int command, int count, int p1 = 0, int p2 = 0, int p3 = 0, int p4 = 0,
                  int p5 = 0, int p6 = 0, int p7 = 0, int p8 = 0, int p9 = 0, int p10 = 0,
                  int p11 = 0, int p12 = 0, int p13 = 0, int p14 = 0);
int hlStop();
int hlResume();
int hlPause();
int hlTrigger(int value);
int hlAdvanceVme();
int hlCommandProcessParameters();
int hlSetCurPhisicFrame(int frame);
int hlGetBitmap(int start, int length, void* destination);
int hlSetBitmap(int start, int length, const void* source);
int hlProcessParameters(int format);
int hlComputeParams();
int hlDownloadParameters();
int hlClearDwnldBuffer();
int hlIsUpldEnabled();
int hlIsDwnldEnabled();
// Whether the card's memory has room for that many frames more above its write threshold.
int hlDwnldRoomFor(int frames);
// 0 once the executive runs; -1 (-992 in the record) when the file is missing, the boot
// program is silent or refuses a record, or a bus error hits the load.
int hlLoadExecutive(const char* path, int executive);
void hlPrintMemShared();
void checkEmb();

// Runs body under the bus-error guard: 0, or -1 when SIGBUS or SIGSEGV arrived meanwhile.
int hlGuarded(void (*body)(void*), void* arg);
