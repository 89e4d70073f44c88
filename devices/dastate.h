// The data-archive library's device state: one record per process, shared by the caller and
// the DMA transfer threads, and the library's statics. Words the transfer threads and the
// caller hand each other (buffer states, stop request, process state) are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct dvDeviceState_t {
    int32_t cardAddress = 0;              // bus address of the card
    volatile uint8_t* cardBase = nullptr; // host address of the card's memory window
    int32_t driverDescriptor = -1;        // open bus device
    char devicePath[52] = {};             // bus device path, at most 50 characters
    int32_t busAdapter = 0;               // 0 VME, 1 through the bus adapter
    void* windowHandle = nullptr;         // what the mapping gave, to unmap it again
    int32_t windowLength = 0;
    int32_t cardMode = 0;      // 0 video, 1 data, 2 third mode
    int32_t deviceHandle = -1; // mounted volume; -1 when none
    int32_t mountMode = 0;
    int32_t mountFlags = 0;
    int32_t format = 0;            // volume's format, 0 to 7
    int32_t cardFrameCapacity = 0; // frames the card memory holds
    int32_t transferHandle = -1;
    int32_t openFlags = 0;
    int32_t currentFrame = 0;
    int32_t blockFrames = 0;
    int32_t editFlags = 0;
    // The twelve card window pointers, in this order.
    volatile uint8_t* cardCommandBlockP = nullptr;
    volatile uint8_t* cardControlBlockP = nullptr;
    volatile uint8_t* cardHandshake0P = nullptr;
    volatile uint8_t* cardReplyBlockP = nullptr;
    volatile uint8_t* cardTransferAreaP = nullptr;
    volatile uint8_t* cardDoorbellP = nullptr;
    volatile uint8_t* deckCommandBlockP = nullptr;
    volatile uint8_t* deckParameterBlockP = nullptr;
    volatile uint8_t* cardHandshake1P = nullptr;
    volatile uint8_t* deckReplyBlockP = nullptr;
    volatile uint8_t* bitmapAreaP = nullptr;
    volatile uint8_t* deckDoorbellP = nullptr;
    int32_t frameSize = 0;             // bytes per frame of the configured format
    std::atomic<int32_t> dmaWord{0};   // 0 running, 2 a transfer failed, 3 ended
    std::atomic<int32_t> dmaChild{-1}; // the transfer thread's id; -1 when none
    std::string zuzHome;               // the installation directory taken at the opening
    int32_t framesWritten = 0;
    int32_t errorListIndex = 0;
    int32_t hardwareOpen = 0; // 1 once the card was opened by a mount
    int32_t dmaAllocated = 0;
    int32_t blockOpen = 0;
    int32_t cardRevision = 0; // 0 or 1
    int32_t timecodeType = 0; // 10 or 11 once a format is configured; 0 before
};

extern dvDeviceState_t dvState;
extern dvDeviceState_t* gp; // points at dvState once the card is opened or mapped

// Card offsets of the memory map (from the card base).
constexpr uint32_t kCardControlRegister = 0x00013;
constexpr uint32_t kCardCommandBlock = 0x20000;
constexpr uint32_t kCardReplyBlock = 0x20100;
constexpr uint32_t kCardControlBlock = 0x20200;
constexpr uint32_t kCardTransferArea = 0x20400;
constexpr uint32_t kCardDoorbell = 0x22003;
constexpr uint32_t kDeckCommandBlock = 0x24000;
constexpr uint32_t kDeckReplyBlock = 0x24100;
constexpr uint32_t kDeckParameterBlock = 0x24200;
constexpr uint32_t kBitmapArea = 0x24400;
constexpr uint32_t kDeckDoorbell = 0x26003;
constexpr uint32_t kCardDataPort = 0x200000;
constexpr uint32_t kCardWindowBytes = 0x400000;
constexpr uint32_t kCardErrorRecords = 128;

// A word of the card window (int32 at a byte offset from the card base).
inline volatile int32_t& CardWord(uint32_t offset) {
    return *reinterpret_cast<volatile int32_t*>(dvState.cardBase + offset);
}

// Puts the record back as at the start of a process (closing the bus device): for the tests,
// which open the card many times in one process.
void dvStateReset();
