// The exchange block shared by the program and the audio server when both run on this machine:
// one request slot and one reply slot handed back and forth by two state words, the trim and
// master meters the server keeps up to date, and a waveform buffer. It lives in a user-private
// arena file in the run directory, made by whichever side comes first; the words are in the
// host's order (both sides run here), the cells in the slots stay big-endian.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
class ArenaFile;
}

constexpr int ZOZUV_SLOT_BYTES = 1024;
constexpr int ZOZUV_WAVEFORM_SAMPLES = 8192;
constexpr int MAX_WAVEFORM_CHANNEL = 1;
// A state word: 1 the slot is free, 2 something is posted in it.
constexpr uint32_t ZOZUV_SLOT_FREE = 1;
constexpr uint32_t ZOZUV_SLOT_POSTED = 2;

struct ZozuvExchangeBlock {
    uint32_t maker; // process id of the side that made the block
    // Sides asleep on a state word, so that a post wakes only when somebody sleeps (the arena
    // file makes the attach handshake the original lock guarded).
    std::atomic<uint32_t> sleepers;
    std::atomic<uint32_t> busy; // 0 when the block may be used
    std::atomic<uint32_t> requestState;
    std::atomic<uint32_t> replyState;
    std::atomic<uint32_t> server; // process id of the serving side, 0 when none
    uint8_t request[ZOZUV_SLOT_BYTES];
    uint8_t reply[ZOZUV_SLOT_BYTES];
    std::atomic<uint32_t> trimWord; // the client writes 0 each time it reads the trim meters
    int32_t trim[8];
    std::atomic<uint32_t> masterWord;
    int32_t master[8];
    float waveform[ZOZUV_WAVEFORM_SAMPLES];
};
static_assert(sizeof(std::atomic<uint32_t>) == 4);
static_assert(offsetof(ZozuvExchangeBlock, sleepers) == 4);
static_assert(offsetof(ZozuvExchangeBlock, busy) == 8);
static_assert(offsetof(ZozuvExchangeBlock, requestState) == 12);
static_assert(offsetof(ZozuvExchangeBlock, replyState) == 16);
static_assert(offsetof(ZozuvExchangeBlock, request) == 24);
static_assert(offsetof(ZozuvExchangeBlock, reply) == 1048);
static_assert(offsetof(ZozuvExchangeBlock, trimWord) == 2072);
static_assert(offsetof(ZozuvExchangeBlock, trim) == 2076);
static_assert(offsetof(ZozuvExchangeBlock, masterWord) == 2108);
static_assert(offsetof(ZozuvExchangeBlock, master) == 2112);
static_assert(offsetof(ZozuvExchangeBlock, waveform) == 2144);
static_assert(sizeof(ZozuvExchangeBlock) == 34912);

// One side's hold on the block. Attach finds the published block or makes and publishes it;
// Detach lets it go and removes the arena file when no other side holds it any more.
class ZozuvBlockHold {
public:
    ZozuvBlockHold();
    ~ZozuvBlockHold();
    ZozuvBlockHold(const ZozuvBlockHold&) = delete;
    ZozuvBlockHold& operator=(const ZozuvBlockHold&) = delete;

    // The block's file in the private run directory (empty with *why when there is none).
    static std::string Path(std::string* why);
    // 0 on success; -1 with *why (run directory refused, a block that is not one, state words
    // holding values other than 1 and 2, no room).
    int Attach(std::string* why);
    void Detach();
    ZozuvExchangeBlock* block() const { return block_; }

private:
    platform::ArenaFile* arena_;
    ZozuvExchangeBlock* block_ = nullptr;
};

// Waits until *word holds want, sleeping on it between looks (counted in *sleepers): true when
// it does, false after timeoutMs, or as soon as alive() (looked at every few milliseconds)
// answers false. A null alive waits the whole time.
bool ZozuvWaitWord(std::atomic<uint32_t>* sleepers, std::atomic<uint32_t>* word, uint32_t want,
                   int timeoutMs, bool (*alive)(void*) = nullptr, void* context = nullptr);
// Stores value and wakes whoever sleeps on the word, in either process.
void ZozuvPostWord(std::atomic<uint32_t>* sleepers, std::atomic<uint32_t>* word, uint32_t value);
