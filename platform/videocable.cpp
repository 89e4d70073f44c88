// The cable file: a header, then kSlots frames, filled in turn. Each slot has its own sequence word
// (odd while the sender writes it) and stamp, so a receiver copying a frame that the sender
// overwrites meanwhile sees it and reports the frame gone, never a torn picture. A word bumped
// with every frame sent is what waiting receivers sleep on (a shared futex: the file is mapped by
// several processes).
#include "platform/videocable.h"
#include "platform/userfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

struct VideoCableSlot {
    std::atomic<uint32_t> gen;  // odd while the frame is written
    std::atomic<uint32_t> code; // the timecode word the frame came with, plus 1; 0 for none
    std::atomic<uint64_t> stamp;
};

struct VideoCableHeader {
    uint32_t magic;
    uint32_t version;
    int32_t width, height;
    std::atomic<uint64_t> sent; // frames sent so far
    std::atomic<uint64_t> last; // the last frame's stamp
    VideoCableSlot slots[VideoCable::kSlots];
    std::atomic<uint32_t> sends; // bumped with every frame sent: what receivers wait on
    uint32_t pad;
    // The receiver holding the cable (its process in the high half, a hold of that process in
    // the low; 0 for none), the stamps it has taken (those below taken) and a word bumped with
    // every frame it takes: what a sender in step waits on.
    std::atomic<uint64_t> holder;
    std::atomic<uint64_t> taken;
    std::atomic<uint32_t> takes;
    uint32_t pad2;
};
static_assert(sizeof(VideoCableSlot) == 16 && sizeof(VideoCableHeader) == 32 + 16 * 8 + 8 + 24,
              "the cable file's layout is shared");
static_assert(std::atomic<uint32_t>::is_always_lock_free, "shared between processes");

namespace {

constexpr uint32_t kCableMagic = 0x5a564342; // "ZVCB"
constexpr uint32_t kCableVersion = 3;

size_t CableFileBytes(int width, int height) {
    return sizeof(VideoCableHeader) + size_t(VideoCable::kSlots) * size_t(width) * height * 2;
}

// Bumps a shared word and wakes every process sleeping on it.
void Wake(std::atomic<uint32_t>& word) {
    word.fetch_add(1, std::memory_order_release);
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE, INT_MAX, nullptr, nullptr,
            0);
}

// Until done() holds, at most timeoutSeconds, sleeping on a word that is bumped whenever what
// done() looks at may have changed: whether it held. The word is read before done() looks, so a
// change between the two ends the sleep.
template <typename Done>
bool WaitOn(std::atomic<uint32_t>& word, double timeoutSeconds, Done done) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point limit =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(std::max(timeoutSeconds, 0.0)));
    for (;;) {
        const uint32_t seen = word.load(std::memory_order_acquire);
        if (done()) return true;
        const Clock::duration left = limit - Clock::now();
        if (left <= Clock::duration::zero()) return false;
        const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec ts{time_t(ns / 1000000000), long(ns % 1000000000)};
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT, seen, &ts, nullptr, 0);
    }
}

unsigned char Clamp(int v) {
    return static_cast<unsigned char>(std::clamp(v, 0, 255));
}

} // namespace

VideoCable::~VideoCable() {
    Close();
}

void VideoCable::Close() {
    Release();
    if (header_) munmap(header_, mapped_);
    header_ = nullptr;
    frames_ = nullptr;
    mapped_ = 0;
    width_ = height_ = 0;
}

bool VideoCable::Open(const std::string& path, int width, int height, std::string* why) {
    auto fail = [&](const std::string& what) {
        if (why) *why = path + ": " + what;
        return false;
    };
    if (width <= 0 || height <= 0 || (width & 1)) return fail("no frame size for a cable");
    const size_t bytes = CableFileBytes(width, height);
    VideoCableHeader fresh;
    std::memset(static_cast<void*>(&fresh), 0, sizeof fresh);
    fresh.magic = kCableMagic;
    fresh.version = kCableVersion;
    fresh.width = width;
    fresh.height = height;
    off_t size = 0;
    const int fd = OpenUserFile(path, &fresh, sizeof fresh, bytes, &size, why);
    if (fd < 0) return false;
    std::string wrong;
    void* map = MAP_FAILED;
    if (size_t(size) < sizeof(VideoCableHeader)) {
        wrong = "not a video cable";
    } else {
        map = mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) wrong = std::strerror(errno);
    }
    close(fd);
    if (!wrong.empty()) return fail(wrong);
    auto* h = static_cast<VideoCableHeader*>(map);
    if (h->magic != kCableMagic || h->version != kCableVersion)
        wrong = "not a video cable";
    else if (h->width != width || h->height != height || size_t(size) != bytes)
        wrong = "a cable of " + std::to_string(h->width) + "x" + std::to_string(h->height) +
                " frames, not " + std::to_string(width) + "x" + std::to_string(height);
    if (!wrong.empty()) {
        munmap(map, size_t(size));
        return fail(wrong);
    }
    Close();
    header_ = h;
    frames_ = static_cast<unsigned char*>(map) + sizeof(VideoCableHeader);
    mapped_ = bytes;
    width_ = width;
    height_ = height;
    return true;
}

void VideoCable::Send(uint64_t count, const void* uyvy, int code) {
    if (!header_) return;
    // Slots in turn (one sender a cable), so the ring holds the last kSlots frames however
    // their stamps are spaced.
    const size_t slot = size_t(header_->sent.load(std::memory_order_relaxed) % kSlots);
    VideoCableSlot& s = header_->slots[slot];
    s.gen.fetch_add(1, std::memory_order_acq_rel);
    std::atomic_thread_fence(std::memory_order_release);
    std::memcpy(frames_ + slot * FrameBytes(), uyvy, FrameBytes());
    s.stamp.store(count, std::memory_order_relaxed);
    s.code.store(code >= 0 ? uint32_t(code) + 1 : 0, std::memory_order_relaxed);
    s.gen.fetch_add(1, std::memory_order_release);
    header_->last.store(count, std::memory_order_relaxed);
    header_->sent.fetch_add(1, std::memory_order_release);
    Wake(header_->sends);
}

bool VideoCable::CopySlot(int slot, uint64_t want, void* uyvy, int* code) const {
    const VideoCableSlot& s = header_->slots[slot];
    const uint32_t g = s.gen.load(std::memory_order_acquire);
    if (g == 0 || (g & 1) || s.stamp.load(std::memory_order_relaxed) != want) return false;
    std::memcpy(uyvy, frames_ + size_t(slot) * FrameBytes(), FrameBytes());
    const uint32_t carried = s.code.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (s.gen.load(std::memory_order_relaxed) != g ||
        s.stamp.load(std::memory_order_relaxed) != want)
        return false;
    if (code) *code = int(carried) - 1;
    return true;
}

bool VideoCable::Receive(uint64_t count, void* uyvy, int* code) const {
    if (!header_ || header_->sent.load(std::memory_order_acquire) == 0) return false;
    // Newest slot first: a frame sent again with the same stamp replaces the one before it.
    const uint64_t sent = header_->sent.load(std::memory_order_acquire);
    for (int k = 1; k <= kSlots; k++) {
        const int i = int((sent + kSlots * 2 - uint64_t(k)) % kSlots);
        if (header_->slots[i].stamp.load(std::memory_order_relaxed) == count)
            return CopySlot(i, count, uyvy, code);
    }
    return false;
}

bool VideoCable::ReceiveAtOrBefore(uint64_t count, void* uyvy, uint64_t* stamp, int* code) const {
    if (!header_ || header_->sent.load(std::memory_order_acquire) == 0) return false;
    // The newest slot whose stamp is at or below count (of two with one stamp, the one sent
    // later), tried again in case the sender overwrites it meanwhile.
    for (int tries = 0; tries < kSlots; tries++) {
        int best = -1;
        uint64_t bestStamp = 0;
        const uint64_t sent = header_->sent.load(std::memory_order_acquire);
        for (int k = 1; k <= kSlots; k++) {
            const int i = int((sent + kSlots * 2 - uint64_t(k)) % kSlots);
            const VideoCableSlot& s = header_->slots[i];
            if (s.gen.load(std::memory_order_acquire) == 0) continue; // never written
            const uint64_t st = s.stamp.load(std::memory_order_relaxed);
            if (st <= count && (best < 0 || st > bestStamp)) {
                best = i;
                bestStamp = st;
            }
        }
        if (best < 0) return false;
        if (CopySlot(best, bestStamp, uyvy, code)) {
            if (stamp) *stamp = bestStamp;
            return true;
        }
    }
    return false;
}

bool VideoCable::LastStamp(uint64_t* stamp) const {
    if (!header_ || header_->sent.load(std::memory_order_acquire) == 0) return false;
    if (stamp) *stamp = header_->last.load(std::memory_order_relaxed);
    return true;
}

bool VideoCable::WaitForStamp(uint64_t stamp, double timeoutSeconds) const {
    if (!header_) return false;
    return WaitOn(header_->sends, timeoutSeconds, [&] {
        uint64_t last = 0;
        return LastStamp(&last) && last >= stamp;
    });
}

void VideoCable::HoldFrom(uint64_t count) {
    if (!header_) return;
    static std::atomic<uint32_t> holds{0};
    hold_ = uint64_t(uint32_t(getpid())) << 32 | (holds.fetch_add(1) + 1);
    header_->taken.store(count, std::memory_order_relaxed);
    header_->holder.store(hold_, std::memory_order_release);
    Wake(header_->takes);
}

void VideoCable::Took(uint64_t count) {
    if (!hold_ || header_->holder.load(std::memory_order_acquire) != hold_) return;
    uint64_t was = header_->taken.load(std::memory_order_relaxed);
    while (was < count + 1 &&
           !header_->taken.compare_exchange_weak(was, count + 1, std::memory_order_release))
        ;
    Wake(header_->takes);
}

void VideoCable::Release() {
    if (!hold_) return;
    uint64_t mine = hold_;
    hold_ = 0;
    header_->holder.compare_exchange_strong(mine, 0, std::memory_order_acq_rel);
    Wake(header_->takes);
}

bool VideoCable::WaitForReceiver(uint64_t count, double timeoutSeconds) const {
    if (!header_) return false;
    return WaitOn(header_->takes, timeoutSeconds, [&] {
        // A holder whose process is gone holds nothing.
        const uint64_t holder = header_->holder.load(std::memory_order_acquire);
        if (holder == 0 || (kill(pid_t(holder >> 32), 0) != 0 && errno == ESRCH)) return true;
        // Sending count overwrites the slot of the frame sent kSlots frames before: one the
        // holder has taken once count lies less than kSlots past the first it has not.
        return count < header_->taken.load(std::memory_order_acquire) + uint64_t(kSlots);
    });
}

void RgbToUyvy(const unsigned char* rgb, int width, int height, unsigned char* uyvy) {
    for (long p = 0; p < long(width) * height; p += 2) {
        const unsigned char* a = rgb + p * 3;
        const unsigned char* b = a + 3;
        auto luma = [](const unsigned char* c) {
            return (66 * c[0] + 129 * c[1] + 25 * c[2] + 128) / 256 + 16;
        };
        const int r = a[0] + b[0], g = a[1] + b[1], bl = a[2] + b[2]; // sums of the pair
        const int u = (-38 * r - 74 * g + 112 * bl + 256) / 512 + 128;
        const int v = (112 * r - 94 * g - 18 * bl + 256) / 512 + 128;
        unsigned char* o = uyvy + p * 2;
        o[0] = Clamp(u);
        o[1] = Clamp(luma(a));
        o[2] = Clamp(v);
        o[3] = Clamp(luma(b));
    }
}

// Named, not anonymous: the folder's sources are compiled in batches that share one namespace.
namespace uyvytables {

// The terms of the conversion to RGB for every 8-bit sample, and the clamp to 0-255 of every sum
// they make (shifted down: -277 to 534), looked up: every frame a board shows or captures goes
// through here, and the table is nearly twice as fast as the arithmetic.
struct ToRgbTables {
    int luma[256], redV[256], greenU[256], greenV[256], blueU[256];
    unsigned char clamp[1024];
};
constexpr int kClampOffset = 384;

constexpr ToRgbTables MakeToRgbTables() {
    ToRgbTables t{};
    for (int i = 0; i < 256; i++) {
        t.luma[i] = 298 * (i - 16) + 128;
        t.redV[i] = 409 * (i - 128);
        t.greenU[i] = -100 * (i - 128);
        t.greenV[i] = -208 * (i - 128);
        t.blueU[i] = 516 * (i - 128);
    }
    for (int i = 0; i < 1024; i++)
        t.clamp[i] = static_cast<unsigned char>(std::clamp(i - kClampOffset, 0, 255));
    return t;
}
constexpr ToRgbTables kToRgb = MakeToRgbTables();

} // namespace uyvytables

void UyvyToRgb(const unsigned char* uyvy, int width, int height, unsigned char* rgb) {
    const uyvytables::ToRgbTables& t = uyvytables::kToRgb;
    const unsigned char* clamp = t.clamp + uyvytables::kClampOffset;
    for (long p = 0; p < long(width) * height; p += 2) {
        const unsigned char* i = uyvy + p * 2;
        // The pair's colour terms, shared by both pixels.
        const int red = t.redV[i[2]], green = t.greenU[i[0]] + t.greenV[i[2]], blue = t.blueU[i[0]];
        unsigned char* o = rgb + p * 3;
        for (int k = 0; k < 2; k++, o += 3) {
            const int y = t.luma[i[1 + 2 * k]];
            o[0] = clamp[(y + red) >> 8];
            o[1] = clamp[(y + green) >> 8];
            o[2] = clamp[(y + blue) >> 8];
        }
    }
}

} // namespace platform
