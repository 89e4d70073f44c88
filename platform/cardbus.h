// The bus under the data-archive card. Linux has no VME bus driver, no mapped card window and
// no bus adapter, so this layer stands in for them: a bus device path names a card link in the
// card bus directory ($ZINTH_CARDBUS_DIR, else the run directory's "cardbus"), where the card
// (a real one would need a VME bridge backend, which is not built) keeps two things:
//   NAME.window  the card's memory window, a file mapped shared by both sides;
//   NAME.sock    a socket for what is not memory: register stores, doorbells, the data port and
//                the adapter's requests. They travel in order and each is answered, so that
//                successive stores to one FIFO word all arrive, a reset pulse is never missed
//                and a doorbell rung with the value it already holds still rings.
// NAME is the last part of the device path ("/dev/vme/vme0a32s" -> "vme0a32s").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What crosses the socket: a request, its payload, then the card's answer and its payload.
enum CardBusOp : uint32_t {
    kCardBusHello = 1,          // answer: value = the card's bus address, length = window bytes
    kCardBusStore8 = 2,         // a register byte at offset (control register, doorbells)
    kCardBusPortWrite = 3,      // DMA host to card through the data port (payload = bytes)
    kCardBusPortRead = 4,       // DMA card to host (length asked; answer payload = bytes)
    kCardBusPortStore32 = 5,    // programmed word store to the data port (FIFO programming)
    kCardBusPortLoad32 = 6,     // programmed word load from the data port at offset
    kCardBusAdapterStatus = 7,  // answer: value = the adapter's status word
    kCardBusAdapterReset = 8,   // the adapter's remote reset of the card
    kCardBusAdapterSetting = 9, // payload: the adapter's transfer setting or parameters
    // The host's transfer memory, shared: a descriptor of it travels with the request (value =
    // its bytes). Then a data-port transfer names a place in it instead of carrying the bytes:
    // the card moves them by DMA from or to host memory, as a real card does.
    kCardBusShareMemory = 10,
    kCardBusPortWriteShared = 11, // DMA host to card from the shared memory at value (length)
    kCardBusPortReadShared = 12,  // DMA card to host into the shared memory at value (length)
};

struct CardBusRequest {
    uint32_t op;
    uint32_t offset; // from the card base (register) or the card's bus address (data port)
    uint32_t value;
    uint32_t length; // payload bytes that follow, or bytes asked for
    uint32_t path;   // 0 the VME path, 1 through the bus adapter (recorded by the card)
    uint32_t spare;
};
struct CardBusAnswer {
    int32_t status; // 0 done; negative: the card refused or failed the request
    uint32_t value;
    uint32_t length; // payload bytes that follow
    uint32_t spare;
};
static_assert(sizeof(CardBusRequest) == 24 && sizeof(CardBusAnswer) == 16);

// The card bus directory and a device's file in it (suffix ".window" or ".sock").
std::string CardBusDir();
std::string CardBusFile(const std::string& devicePath, const char* suffix);

// Opens a bus device path: a descriptor (>= 0), or -1 with errno set.
int CardBusOpen(const char* devicePath);
int CardBusClose(int fd);

// Every request waits for its answer at most as long as the card may stay silent: the device
// clock's ticks given (5 s unless set, within the ten seconds a transfer thread is given to
// end; a clock sped up for tests shortens it to no less than a second of real time). A request
// that goes unanswered, or half answered, fails with ETIMEDOUT and breaks the link: every later
// request on it fails at once with ETIMEDOUT, until the link is opened again.
constexpr long kCardBusDefaultSilenceTicks = 500;
void CardBusSetSilenceTicks(long ticks); // 0 or less: the default
bool CardBusBroken(int fd);              // also true for a descriptor that is not a link

// Maps a window of the card's memory at a card bus address. The window starts at the address
// rounded down to a page and covers length plus the part of the page before the address,
// rounded up to whole pages; a window may not cross an 8 MB boundary of the bus.
enum CardBusMapResult { kCardBusMapped = 0, kCardBusCrossesBoundary = 1, kCardBusMapFailed = 2 };
struct CardBusWindow {
    void* mapping = nullptr; // what munmap takes
    size_t length = 0;
    volatile uint8_t* card = nullptr; // the byte at the card address asked for
};
CardBusMapResult CardBusMap(int fd, uint32_t cardAddress, size_t length, CardBusWindow* w);
int CardBusUnmap(CardBusWindow* w); // 0, or -1 with errno

// Register and data-port traffic; each returns 0 or -1 (errno set, or EIO when the card
// refused). path: 0 VME, 1 through the bus adapter.
int CardBusStore8(int fd, uint32_t offset, uint8_t value);
int CardBusPortWrite(int fd, uint32_t busAddress, const void* data, size_t bytes, int path);
int CardBusPortRead(int fd, uint32_t busAddress, void* data, size_t bytes, int path);
int CardBusPortStore32(int fd, uint32_t busAddress, uint32_t word);
int CardBusPortLoad32(int fd, uint32_t busAddress, uint32_t* word);
int CardBusAdapterStatus(int fd, uint32_t* status);
int CardBusAdapterReset(int fd);
int CardBusAdapterSetting(int fd, uint32_t request, const int32_t* words, int count);

// Transfer memory of the given bytes shared with the card over the link: a frame moved through
// it crosses with one copy on the card's side and two small messages, not through the socket.
// The caller owns the mapping (CardBusUnshareMemory) and may use it as ordinary memory after
// the link is gone. Null with errno set when it cannot be had or the card refuses it; the
// transfers then go through the socket.
void* CardBusShareMemory(int fd, size_t bytes);
void CardBusUnshareMemory(void* memory, size_t bytes);
// Whether the memory is what this link's card took (a link opened anew has none).
bool CardBusSharing(int fd, const void* memory);
// Data-port transfers of the bytes at offset in the memory shared over this link.
int CardBusPortWriteShared(int fd, uint32_t busAddress, size_t offset, size_t bytes, int path);
int CardBusPortReadShared(int fd, uint32_t busAddress, size_t offset, size_t bytes, int path);
