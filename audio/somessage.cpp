// The message object: cells in and out of its buffers, and one exchange over TCP or the block.
#include "audio/somessage.h"

#include "audio/exchangeblock.h"
#include "base/settings.h"
#include "platform/byteorder.h"

using platform::GetBE16;
using platform::GetBE32;
using platform::GetBEDouble;
using platform::PutBE16;
using platform::PutBE32;
using platform::PutBEDouble;

#include <cassert>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// One object carries the client's side of a request/reply exchange: add() calls fill the request,
// send() passes it on and empties it, receive() loads the reply, and the getters walk through that
// reply cell by cell. Cell 0 of each buffer is the header, so both positions start at 1. TCP and
// the exchange block share the same cell layout and differ only in how bytes travel. The first
// failure is remembered for the object's whole life, and from then on send() and receive() return
// -1 without touching the transport.
int zozuvReplyTimeoutMs = 10000;
SoMessage* p_zozuv_msg = nullptr;

// A failed attach does not stop construction; it is recorded as the failure, so the creator has to
// look at failed() before using the object.
SoMessage::SoMessage(int channel, int arena) : arena_(arena) {
    std::memset(request_, 0, sizeof request_);
    std::memset(reply_, 0, sizeof reply_);
    if (arena_) {
        hold_ = new ZozuvBlockHold;
        std::string why;
        channel_ = hold_->Attach(&why);
        if (channel_ != 0) fail("the shared exchange block cannot be attached: " + why);
    } else {
        channel_ = channel;
    }
}

SoMessage::~SoMessage() {
    if (!arena_ && channel_ > 0) close(channel_);
    delete hold_;
}

ZozuvExchangeBlock* SoMessage::block() const {
    return hold_ ? hold_->block() : nullptr;
}

// An empty reason is replaced because failed() only tests whether the text is empty. Setting the
// channel to -1 keeps the destructor from closing the same descriptor twice. A block stays
// attached until destruction.
void SoMessage::fail(const std::string& why) {
    if (failure_.empty()) failure_ = why.empty() ? "the connection failed" : why;
    if (!arena_ && channel_ > 0) {
        close(channel_);
        channel_ = -1;
    }
}

// Checks before anything is written, and the overflow mark persists until the next send(). With
// 127 cells used, one more fits (128) but two do not.
bool SoMessage::room(int cells) {
    if (requestCells_ + cells <= SO_MESSAGE_CELLS) return true;
    overflow_ = true; // refused at send; nothing is written past the buffer
    return false;
}

void SoMessage::add(short v) {
    if (!room(1)) return;
    PutBE16(request_ + 8 * requestCells_++, uint16_t(v));
}

// Only the low 32 bits travel, in the first half of the cell; the other half is still zero from
// the last clearing.
void SoMessage::add(long v) {
    if (!room(1)) return;
    PutBE32(request_ + 8 * requestCells_++, uint32_t(int32_t(v)));
}

void SoMessage::add(double v) {
    if (!room(1)) return;
    PutBEDouble(request_ + 8 * requestCells_++, v);
}

void SoMessage::add(const char* text) {
    if (!text) text = "";
    const size_t length = std::strlen(text);
    // The extra cell guarantees a terminating zero: 7 characters take 1 cell, 8 take 2, and an
    // empty text still takes 1.
    const size_t cells = length / 8 + 1;
    // Room is asked for the count and the text together, so a string that does not fit leaves no
    // lone count behind.
    if (!room(int(cells) + 1)) return;
    add(short(cells));
    std::memcpy(request_ + 8 * requestCells_, text, length); // the rest stays zero
    requestCells_ += int(cells);
}

// Reading past the reply yields 0 but still advances the position, so replyPosition() going beyond
// replyCells() shows that too much was read.
short SoMessage::get_short() {
    if (replyPosition_ >= replyCells_) {
        ++replyPosition_;
        return 0;
    }
    return short(GetBE16(reply_ + 8 * replyPosition_++));
}

long SoMessage::get_long() {
    if (replyPosition_ >= replyCells_) {
        ++replyPosition_;
        return 0;
    }
    // Going through int32_t restores the sign: a cell starting FF FF FF FF reads as -1, not
    // 4294967295.
    return long(int32_t(GetBE32(reply_ + 8 * replyPosition_++)));
}

double SoMessage::get_double() {
    if (replyPosition_ >= replyCells_) {
        ++replyPosition_;
        return 0.0;
    }
    return GetBEDouble(reply_ + 8 * replyPosition_++);
}

const char* SoMessage::get_string() {
    const int cells = get_short();
    // The position already stands behind the count here. In a reply of 4 cells with the count in
    // cell 1, a count of 2 just fits (2 + 2 = 4) and 3 is refused. A count read past the end is 0
    // and is refused as well.
    if (cells <= 0 || replyPosition_ + cells > replyCells_) {
        fail("a string of " + std::to_string(cells) + " cells runs past the reply of " +
             std::to_string(replyCells_) + " cells");
        replyPosition_ = replyCells_;
        return "";
    }
    const char* text = reinterpret_cast<const char*>(reply_ + 8 * replyPosition_);
    // Callers treat the result as a C string, so a zero must lie within the counted cells or they
    // would read on into whatever follows.
    if (!std::memchr(text, 0, size_t(cells) * 8)) {
        fail("a string of the reply has no end");
        replyPosition_ = replyCells_;
        return "";
    }
    replyPosition_ += cells;
    return text;
}

namespace {

bool ServerAlive(void* context) {
    auto* b = static_cast<ZozuvExchangeBlock*>(context);
    const uint32_t pid = b->server.load();
    if (pid == 0) return true; // not come yet: the time limit decides
    // Signal 0 delivers nothing and only tests that the process exists; EPERM means it exists but
    // belongs to another user.
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Called once a wait on the block has failed; it tests the process again to choose between a
// vanished server and a plain timeout.
std::string Gone(ZozuvExchangeBlock* b, const char* waiting) {
    if (!ServerAlive(b))
        return "the audio server (process " + std::to_string(b->server.load()) +
               ") has gone while " + waiting;
    return std::string("no answer within ") + std::to_string(zozuvReplyTimeoutMs) + " ms while " +
           waiting;
}

} // namespace

int SoMessage::writeAll(const uint8_t* bytes, int count) {
    int done = 0;
    while (done < count) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE would by
        // default end the client. A short write is normal, and the loop goes on from where it
        // stopped.
        const ssize_t n = ::send(channel_, bytes + done, size_t(count - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p = {channel_, POLLOUT, 0};
            if (poll(&p, 1, zozuvReplyTimeoutMs) <= 0) {
                fail("the request could not be written within the time limit");
                return -1;
            }
            continue;
        }
        if (n <= 0) {
            fail(std::string("writing the request: ") + std::strerror(errno));
            return -1;
        }
        done += int(n);
    }
    return 0;
}

int SoMessage::readAll(uint8_t* bytes, int count, const char* what) {
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole count, so a server trickling single bytes cannot stretch the
    // wait. A count of 0, the body of a one-cell reply, returns at once without calling recv,
    // whose 0 would look like a closed connection.
    const auto end = Clock::now() + std::chrono::milliseconds(zozuvReplyTimeoutMs);
    int done = 0;
    bool waited = false; // what has come already is taken without a wait
    while (done < count) {
        if (waited) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            pollfd p = {channel_, POLLIN, 0};
            const int ready = left > 0 ? poll(&p, 1, int(left)) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) {
                fail(std::string("no ") + what + " within " + std::to_string(zozuvReplyTimeoutMs) +
                     " ms");
                return -1;
            }
        }
        const ssize_t n = ::recv(channel_, bytes + done, size_t(count - done), MSG_DONTWAIT);
        waited = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        if (n < 0 && (errno == EINTR || waited)) {
            waited = true;
            continue;
        }
        if (n == 0) {
            fail(std::string("the server ended the connection in the middle of ") + what);
            return -1;
        }
        if (n < 0) {
            fail(std::string("reading ") + what + ": " + std::strerror(errno));
            return -1;
        }
        done += int(n);
    }
    return 0;
}

int SoMessage::send() {
    const int cells = requestCells_;
    const bool overflow = overflow_;
    // The byte count wraps at 256: 31 cells give 248, 32 give 0. That is why the TCP path below
    // refuses more than 31, while the block takes up to 128.
    request_[0] = uint8_t((cells * 8) % 256);
    int rc = 0;
    if (failed()) {
        rc = -1;
    } else if (overflow) {
        fail("a request of more than " + std::to_string(SO_MESSAGE_CELLS) +
             " cells does not fit its buffer");
        rc = -1;
    } else if (arena_) {
        ZozuvExchangeBlock* b = block();
        if (!b) {
            fail("no exchange block is attached");
            rc = -1;
        } else if (!ZozuvWaitWord(&b->sleepers, &b->requestState, ZOZUV_SLOT_FREE,
                                  zozuvReplyTimeoutMs, ServerAlive, b)) {
            fail(Gone(b, "waiting for the request slot"));
            rc = -1;
        } else {
            // The slot reads as a whole 1024-byte buffer: the request, then zeros up to what
            // an earlier request may have left there.
            const int bytes = cells * 8;
            std::memcpy(b->request, request_, size_t(bytes));
            // If the last request had 40 bytes and this one has 24, bytes 24 to 39 are cleared.
            // The first request clears the whole rest of the slot, since slotBytes_ starts at the
            // full size.
            if (slotBytes_ > bytes) std::memset(b->request + bytes, 0, size_t(slotBytes_ - bytes));
            slotBytes_ = bytes;
            // Posted only after the copy and the clearing, because the state word is what hands
            // the slot over.
            ZozuvPostWord(&b->sleepers, &b->requestState, ZOZUV_SLOT_POSTED);
        }
    } else if (channel_ > 0) {
        if (cells > SO_TCP_REQUEST_CELLS) {
            fail("a request of " + std::to_string(cells) + " cells is longer than the " +
                 std::to_string(SO_TCP_REQUEST_CELLS) + " a TCP request can carry");
            rc = -1;
        } else {
            rc = writeAll(request_, cells * 8);
        }
    }
    // Emptied on failure too, so the next request never starts with cells of a refused one.
    requestCells_ = 1;
    overflow_ = false;
    std::memset(request_, 0, sizeof request_);
    return rc;
}

int SoMessage::receive() {
    // Reset before the failure check, so that after a failed exchange the getters return zeros
    // instead of cells from the previous reply.
    replyPosition_ = 1;
    replyCells_ = 0;
    std::memset(reply_, 0, sizeof reply_);
    if (failed()) return -1;
    if (arena_) {
        ZozuvExchangeBlock* b = block();
        if (!b) {
            fail("no exchange block is attached");
            return -1;
        }
        if (!ZozuvWaitWord(&b->sleepers, &b->replyState, ZOZUV_SLOT_POSTED, zozuvReplyTimeoutMs,
                           ServerAlive, b)) {
            fail(Gone(b, "waiting for the reply"));
            return -1;
        }
        // Only the cells the header counts (never more than the buffer holds).
        std::memcpy(reply_, b->reply, 8);
        if (reply_[0] > 1 && reply_[0] <= SO_MESSAGE_CELLS)
            std::memcpy(reply_ + 8, b->reply + 8, size_t(reply_[0]) * 8 - 8);
        // The slot is given back before the header is judged, so a bad header does not leave it
        // occupied; the later checks use only the private copy.
        ZozuvPostWord(&b->sleepers, &b->replyState, ZOZUV_SLOT_FREE);
    } else if (channel_ > 0) {
        if (readAll(reply_, 8, "reply header") != 0) return -1;
    } else {
        return 0;
    }
    const int cells = reply_[0];
    // The header is one byte and can say up to 255, but the buffer holds 128 cells; 0 and 200 are
    // both refused before any body is read.
    if (cells < 1 || cells > SO_MESSAGE_CELLS) {
        fail("a reply header of " + std::to_string(cells) + " cells (1 to " +
             std::to_string(SO_MESSAGE_CELLS) + " fit the reply buffer)");
        std::memset(reply_, 0, sizeof reply_);
        return -1;
    }
    if (!arena_ && readAll(reply_ + 8, cells * 8 - 8, "reply") != 0) {
        std::memset(reply_, 0, sizeof reply_);
        return -1;
    }
    // Set last: until the whole reply is in, the getters see no cells.
    replyCells_ = cells;
    return 0;
}

// Consumes one cell, so call it once after receive(), before reading results. Refusal and lost
// step both return 0; failed() tells them apart. After a failed receive the cell reads as 0, which
// lands in the out-of-step branch, where the earlier reason is kept.
int checkAck() {
    if (!p_zozuv_msg) return 0;
    const short ack = p_zozuv_msg->get_short();
    if (ack == SO_ACK) return 1;
    if (ack == SO_NULLACK) {
        if (Debug) {
            std::fputs("received NULLACK from remote\n", stdout);
            std::fflush(stdout);
        }
        return 0;
    }
    std::fputs("unsynchronysed protocol\n", stdout);
    std::fflush(stdout);
    if (!p_zozuv_msg->failed())
        p_zozuv_msg->fail("the server answered " + std::to_string(ack) +
                          " where an acknowledgement belongs: the two sides are out of step");
    return 0;
}

namespace {
// Shared by both meter getters and cleared on every use, since callers receive a writable pointer
// and may have changed it.
int32_t noMeters[8];
} // namespace

int32_t* GetTrimValues() {
    ZozuvExchangeBlock* b = p_zozuv_msg ? p_zozuv_msg->block() : nullptr;
    if (!b) {
        std::memset(noMeters, 0, sizeof noMeters);
        return noMeters;
    }
    // Asking for the meters has a side effect on the block: the word beside them is set to zero at
    // each call.
    b->trimWord.store(0);
    return b->trim;
}

int32_t* GetMasterValues() {
    ZozuvExchangeBlock* b = p_zozuv_msg ? p_zozuv_msg->block() : nullptr;
    if (!b) {
        std::memset(noMeters, 0, sizeof noMeters);
        return noMeters;
    }
    b->masterWord.store(0);
    return b->master;
}

// Channels lie one after another, so index 2 starts 2 * ZOZUV_WAVEFORM_SAMPLES floats in. The
// pointer leads into the block itself and must not be used once the message object is deleted.
float* getSampleBuffer(unsigned int index) {
    assert(index < MAX_WAVEFORM_CHANNEL && "zozuvMessage: idx < MAX_WAVEFORM_CHANNEL");
    ZozuvExchangeBlock* b = p_zozuv_msg ? p_zozuv_msg->block() : nullptr;
    return b ? b->waveform + size_t(index) * ZOZUV_WAVEFORM_SAMPLES : nullptr;
}
