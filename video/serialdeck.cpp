// The serial deck driver and its location task (see serialdeck.h).
#include "video/serialdeck.h"

#include "base/settings.h"
#include "platform/serial.h"
#include "tasks/mp.h"
#include "video/vtrtimecode.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>

#include <poll.h>

// The exchange lock: taken by the writer of a command, let go by the reader of its reply (or
// by whatever path ends the exchange). Letting go of a free lock does nothing.
struct VtrLineLock {
    std::mutex m;
    std::condition_variable cv;
    bool held = false;
    void Take() {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return !held; });
        held = true;
    }
    void Release() {
        {
            std::lock_guard<std::mutex> l(m);
            held = false;
        }
        cv.notify_all();
    }
    bool Held() {
        std::lock_guard<std::mutex> l(m);
        return held;
    }
    // Take with a limit: false (the lock left as it is) when it is still held after the limit,
    // as by an exchange that never ended.
    bool TakeWithin(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> l(m);
        if (!cv.wait_for(l, limit, [&] { return !held; })) return false;
        held = true;
        return true;
    }
};

namespace deck {

uint8_t Checksum(const uint8_t* bytes, size_t n) {
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += bytes[i];
    return uint8_t(sum & 0xff);
}

std::string Block(std::initializer_list<uint8_t> bytes) {
    std::string b(bytes.begin(), bytes.end());
    b.push_back(char(Checksum(reinterpret_cast<const uint8_t*>(b.data()), b.size())));
    return b;
}

uint32_t DecodeStatus(const uint8_t d[13]) {
    auto bit = [&](int byte, int n) { return (d[byte] >> n) & 1; };
    uint32_t s = 0;
    struct {
        int byte, bit;
        uint32_t flag;
    } const map[] = {
        {0, 0, VTR_LOCAL},       {0, 5, VTR_NO_CASSETTE},
        {1, 0, VTR_PLAY},        {1, 1, VTR_REC},
        {1, 2, VTR_FASTFORWARD}, {1, 3, VTR_REWIND},
        {1, 4, VTR_EJECT},       {1, 5, VTR_STOP},
        {1, 7, VTR_STANDBY_ON},  {2, 0, VTR_CUEUP_COMPLETE},
        {2, 1, VTR_STILL},       {2, 3, VTR_VARISPEED},
        {2, 4, VTR_JOG},         {2, 5, VTR_SHUTTLE},
        {4, 0, VTR_PREROLL},     {4, 1, VTR_PREVIEW},
        {4, 2, VTR_AUTOEDIT},    {4, 3, VTR_REVIEW},
        {4, 4, VTR_EDIT},        {4, 6, VTR_EE},
        {5, 4, VTR_INSERT},      {5, 5, VTR_ASSEMBLE},
        {5, 6, VTR_VIDEO},       {8, 0, VTR_REC_INHIBIT},
        {8, 4, VTR_EOT},         {3, 7, VTR_AUTO_MODE},
    };
    for (const auto& m : map)
        if (bit(m.byte, m.bit)) s |= m.flag;
    s |= bit(2, 2) ? VTR_DIRECTION_NEG : VTR_DIRECTION_POS;
    return s;
}

bool DecodeTime(const uint8_t r[7], int* h, int* m, int* s, int* f, int* field, bool* drop) {
    if (r[0] != 0x74) return false;
    *f = FromBcd(r[2], 0x3);
    *s = FromBcd(r[3], 0x7);
    *m = FromBcd(r[4], 0x7);
    *h = FromBcd(r[5], 0x3);
    *field = ((r[3] & 0x80) || (r[5] & 0x80)) ? 1 : 0;
    *drop = (r[2] & 0x40) != 0;
    return true;
}

std::string Hex(const uint8_t* bytes, size_t n) {
    std::string out;
    char pair[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(pair, sizeof pair, i ? " %02X" : "%02X", bytes[i]);
        out += pair;
    }
    return out;
}

namespace {

// A BCD field under its tens mask (the bits above it are the deck's flags).
bool Digits(uint8_t b, uint8_t tensMask, int below) {
    return (b & 0x0f) <= 9 && FromBcd(b, tensMask) < below;
}

bool ChecksumRight(const uint8_t* r, size_t n, std::string* why) {
    const uint8_t want = Checksum(r, n - 1);
    if (r[n - 1] == want) return true;
    char text[40];
    std::snprintf(text, sizeof text, "checksum %02X, not %02X", r[n - 1], want);
    *why = text;
    return false;
}

} // namespace

bool StatusReplyRight(const uint8_t r[16], std::string* why) {
    if (r[0] != 0x7D || r[1] != 0x20) {
        *why = "not a status reply";
        return false;
    }
    return ChecksumRight(r, 16, why);
}

bool TimeReplyRight(const uint8_t r[7], int framesPerSecond, std::string* why) {
    if (r[0] != 0x74 || (r[1] != 0x04 && r[1] != 0x06)) {
        *why = "not a time reply";
        return false;
    }
    if (!ChecksumRight(r, 7, why)) return false;
    if (!Digits(r[2], 0x3, framesPerSecond) || !Digits(r[3], 0x7, 60) || !Digits(r[4], 0x7, 60) ||
        !Digits(r[5], 0x3, 24)) {
        *why = "not a timecode";
        return false;
    }
    return true;
}

uint8_t ShuttleData(float speed) {
    const float a = std::fabs(speed);
    const int n = int(a * 128.0f);
    return uint8_t(n > 0x80 ? 0x80 : n);
}

double ShuttleSpeed(uint8_t data) {
    return data ? std::pow(10.0, double(data) / 32.0 - 2.0) : 0.0;
}

} // namespace deck

namespace {

double MonotonicSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// The saved automatic-edit mode of each record, put back when the deck is closed.
uint32_t SavedAutoMode[VTR_TABLE] = {VTR_AUTO_MODE, VTR_AUTO_MODE, VTR_AUTO_MODE, VTR_AUTO_MODE,
                                     VTR_AUTO_MODE, VTR_AUTO_MODE, VTR_AUTO_MODE, VTR_AUTO_MODE,
                                     VTR_AUTO_MODE, VTR_AUTO_MODE};

struct SerialDeck : VtrDriver {
    VtrDriver& d = *this;
    platform::SerialLine line;
    VtrLineLock lock;
    SerialDeckState st{};
    std::atomic<bool> kill{false};
    bool openInProgress = false;
    bool childDrop = false;
    std::string sent; // the block of the exchange under way
    std::mutex pollMutex;
    std::condition_variable polled;
};

SerialDeck* Deck(VtrDriver* d) {
    return static_cast<SerialDeck*>(d);
}

// Ticks of the system clock: a hundredth of a second.
void SleepTicks(int ticks) {
    timespec ts{ticks / 100, long(ticks % 100) * 10000000L};
    // An interrupted sleep ends early: a stop request must not wait for it.
    nanosleep(&ts, nullptr);
}

// The line as the deck wants it. Any failure closes the line: 198.
int OpenLine(SerialDeck& k) {
    platform::SerialSettings s;
    s.baud = 38400;
    s.timeoutTenths = 10;
    s.parity = platform::SerialParity::Odd;
    s.stopBits = 1;
    s.receiver = true;
    s.ignoreModem = true;
    s.interruptible = true;
    if (k.line.Open(k.d.port, s) != 0) {
        VtrSetDriverFault(": %s: %s", k.d.port, std::strerror(errno));
        k.d.fd = -1;
        return DECK_ERR_PORT;
    }
    k.d.fd = k.line.fd();
    return 0;
}

// Closes and opens the port again, the exchange lock untouched.
int Reopen(SerialDeck& k) {
    if (k.line.IsOpen()) {
        k.line.Close();
        k.d.fd = -1;
        SleepTicks(10);
    }
    return OpenLine(k);
}

int CheckStatus(SerialDeck& k, uint32_t* status);

int SonyOpen(VtrDriver* d) {
    SerialDeck& k = *Deck(d);
    // A deck opened again while another thread exchanges with it (the location task, a status
    // asked for at once): the line is closed and opened between exchanges, never under one, so
    // neither side finds it shut. An exchange that never ended does not hold the open up.
    if (k.d.lock) k.lock.TakeWithin(std::chrono::milliseconds(2000));
    const int code = Reopen(k);
    if (code) {
        k.lock.Release();
        return code;
    }
    if (!k.d.lock) k.d.lock = &k.lock;
    k.lock.Release();
    if (!k.openInProgress) {
        k.openInProgress = true;
        uint32_t status = VtrStatus;
        if (CheckStatus(k, &status) == 0) {
            VtrStatus = status;
            if (VtrCurrent >= 0 && VtrCurrent < VTR_TABLE)
                SavedAutoMode[VtrCurrent] = status & VTR_AUTO_MODE;
        }
        k.openInProgress = false;
    }
    return 0;
}

// ---- The exchange primitives ----

// The block last sent, named in what a failed exchange says.
std::string SentHex(const SerialDeck& k) {
    return deck::Hex(reinterpret_cast<const uint8_t*>(k.sent.data()), k.sent.size());
}

// Sends a block (its checksum already appended). On success the lock stays taken until the
// reply has been read.
int Write(SerialDeck& k, const std::string& block) {
    if (!k.d.lock) return 0; // never opened: nothing is sent
    k.lock.Take();
    k.sent = block;
    k.line.FlushInput();
    const long n = k.line.Write(block.data(), block.size());
    if (n != long(block.size())) {
        VtrSetDriverFault(": %s, writing %s: %s", k.d.port, SentHex(k).c_str(),
                          n < 0 ? std::strerror(errno) : "cut short");
        SleepTicks(10);
        Reopen(k);
        k.lock.Release();
        return DECK_ERR_PORT;
    }
    return 0;
}

// Reads exactly n bytes (never more), *got counting those that came. 0, 199 on a read error,
// 200 on a second's silence; the port is reopened after either, and the lock let go. On success
// the lock stays taken.
int ReadBytes(SerialDeck& k, uint8_t* buffer, int n, int* got) {
    while (*got < n) {
        const long r = k.line.Read(buffer + *got, size_t(n - *got));
        if (r > 0) {
            *got += int(r);
            continue;
        }
        const int error = errno;
        const bool stopping = r < 0 && error == EINTR;
        if (stopping) {
            // The task is being stopped: out at once, the line left as it is.
            k.lock.Release();
            return DECK_ERR_READ;
        }
        if (r < 0)
            VtrSetDriverFault(": %s, after %s: %s", k.d.port, SentHex(k).c_str(),
                              std::strerror(error));
        else
            VtrSetDriverFault(" to %s within a second", SentHex(k).c_str());
        // The location task's light goes on as soon as the deck is known to be silent, not
        // after the pauses of the reopening.
        if (k.d.task && MpAmITask(k.d.task)) k.st.childStatus |= VTR_LOCAL;
        SleepTicks(10);
        Reopen(k);
        k.lock.Release();
        return r < 0 ? DECK_ERR_READ : DECK_ERR_SILENT;
    }
    return 0;
}

// After a reply that is none: what else the deck sends of it is waited out (until the line has
// been quiet for a few bytes' time, a tenth of a second at most) and dropped, so that it cannot
// pass for the next exchange's reply; the lock is let go.
void DropTheRest(SerialDeck& k) {
    uint8_t junk[64];
    for (int i = 0; i < 10; ++i) {
        pollfd p{k.line.fd(), POLLIN, 0};
        if (poll(&p, 1, 10) <= 0 || k.line.Read(junk, sizeof junk) <= 0) break;
    }
    k.line.FlushInput();
    k.lock.Release();
}

// A reply that is none (invalid: the code for its kind): said with the bytes that came, the
// rest dropped.
int Invalid(SerialDeck& k, int invalid, const uint8_t* r, int got, const std::string& why) {
    VtrSetDriverFault(": %s answered %s: %s", SentHex(k).c_str(), deck::Hex(r, size_t(got)).c_str(),
                      why.c_str());
    DropTheRest(k);
    return invalid;
}

int ReadAck(SerialDeck& k) {
    if (!k.d.lock) return 0;
    uint8_t a[4];
    int got = 0;
    auto cut = [&] {
        VtrSetDriverFault(": %s answered %s: cut short, %d of 3 bytes", SentHex(k).c_str(),
                          deck::Hex(a, size_t(got)).c_str(), got);
        return DECK_ERR_REPLY;
    };
    int code = ReadBytes(k, a, 3, &got);
    if (code == DECK_ERR_SILENT && got > 0) return cut();
    if (code) return code;
    if (a[0] != 0x10 && a[1] == 0x10) {
        // One stray byte before the acknowledgement.
        a[0] = a[1];
        a[1] = a[2];
        got = 2;
        if ((code = ReadBytes(k, a, 3, &got)) != 0) return code == DECK_ERR_SILENT ? cut() : code;
    }
    if (a[0] == 0x10 && a[1] == 0x01 && a[2] == 0x11) {
        k.lock.Release();
        return 0;
    }
    if (a[0] == 0x11 && a[1] == 0x12) {
        // A refusal is four bytes (its error bits, its checksum): the last one is read too, or
        // it would arrive after the flush and spoil the next exchange's reply.
        if (ReadBytes(k, a, 4, &got) != 0) return DECK_ERR_REFUSED;
        VtrSetDriverFault(" %s: %s", SentHex(k).c_str(), deck::Hex(a, 4).c_str());
        k.line.FlushInput();
        k.lock.Release();
        return DECK_ERR_REFUSED;
    }
    return Invalid(k, DECK_ERR_REPLY, a, got, "no acknowledgement");
}

// The reply of n bytes to a sense request, checked by right (its first bytes, its checksum, its
// data): 0 when it is one; 201 for a refusal, the silence and line codes, else invalid.
template <class Right>
int ReadReply(SerialDeck& k, uint8_t* r, int n, int invalid, Right right) {
    if (!k.d.lock) return 0;
    int got = 0;
    if (const int code = ReadBytes(k, r, 1, &got)) return code;
    if (r[0] == 0x11) {
        // Refused: the refusal's four bytes, not the reply's length, are what comes.
        const int code = ReadBytes(k, r, 4, &got);
        VtrSetDriverFault(" %s: %s", SentHex(k).c_str(), deck::Hex(r, size_t(got)).c_str());
        if (code) return DECK_ERR_REFUSED;
        k.line.FlushInput();
        k.lock.Release();
        return DECK_ERR_REFUSED;
    }
    if (ReadBytes(k, r, n, &got) != 0) {
        // Cut short: the reader has said the silence, the bytes that came say more.
        VtrSetDriverFault(": %s answered %s: cut short, %d of %d bytes", SentHex(k).c_str(),
                          deck::Hex(r, size_t(got)).c_str(), got, n);
        return invalid;
    }
    std::string why;
    if (!right(r, &why)) return Invalid(k, invalid, r, n, why);
    k.lock.Release();
    return 0;
}

// A command answered by an acknowledgement.
int Command(SerialDeck& k, std::initializer_list<uint8_t> bytes) {
    if (const int code = Write(k, deck::Block(bytes))) return code;
    return ReadAck(k);
}

// The status reply, checked: 0, or the exchange's code.
int SenseStatus(SerialDeck& k, uint8_t r[16]) {
    if (const int code = Write(k, deck::Block({0x61, 0x20, 0x0D}))) return code;
    return ReadReply(k, r, 16, DECK_ERR_STATUS, [](const uint8_t* reply, std::string* why) {
        return deck::StatusReplyRight(reply, why);
    });
}

int CheckStatus(SerialDeck& k, uint32_t* status) {
    uint8_t r[16];
    if (const int code = SenseStatus(k, r)) return code;
    if (!k.d.lock) return 0;
    *status = deck::DecodeStatus(r + 2);
    return 0;
}

uint8_t TimeSense(int type) {
    return type == VTR_TC_VITC ? 2 : type == VTR_TC_LTC ? 1 : 3;
}

// The time reply, checked: 0, or the exchange's code.
int TimeRequest(SerialDeck& k, uint8_t r[7]) {
    if (const int code = Write(k, deck::Block({0x61, 0x0C, TimeSense(k.d.timeCodeType)})))
        return code;
    const int rate = k.d.standard == 1 ? 30 : 25;
    return ReadReply(k, r, 7, DECK_ERR_TIME, [rate](const uint8_t* reply, std::string* why) {
        return deck::TimeReplyRight(reply, rate, why);
    });
}

bool ChildRunsUnpaused(SerialDeck& k) {
    return k.d.task && MpIsTaskRunning(k.d.task) && !MpIsTaskBlocked(k.d.task);
}

// ---- The slots ----

int SonyUnInit(VtrDriver* d) {
    SerialDeck* k = Deck(d);
    if (k->d.task && MpIsTaskRunning(k->d.task)) MpDestroyTask(k->d.task);
    if (k->d.task) MpFreeTaskHandle(k->d.task);
    std::free(k->d.port);
    k->line.Close();
    delete k;
    return 0;
}

int SonyLocationProcess(VtrDriver* d, int mode);

int SonyClose(VtrDriver* d) {
    SerialDeck& k = *Deck(d);
    SonyLocationProcess(d, 2);
    const uint32_t saved =
        VtrCurrent >= 0 && VtrCurrent < VTR_TABLE ? SavedAutoMode[VtrCurrent] : 0;
    Command(k, {0x40, uint8_t(saved == VTR_AUTO_MODE ? 0x41 : 0x40)});
    if (!k.line.IsOpen()) return 0;
    k.d.lock = nullptr;
    k.lock.Release();
    k.line.Close();
    k.d.fd = -1;
    return 0;
}

int SonyStop(VtrDriver* d) {
    return Command(*Deck(d), {0x20, 0x00});
}
int SonyPlay(VtrDriver* d, float speed) {
    if (speed > 0) return Command(*Deck(d), {0x20, 0x01});
    return Command(*Deck(d), {0x21, 0x22, 0x40});
}
int SonyPause(VtrDriver* d) {
    return Command(*Deck(d), {0x21, 0x13, 0x00});
}
int SonyShuttle(VtrDriver* d, float speed) {
    SerialDeck& k = *Deck(d);
    if (speed > 1.0f) speed = 1.0f;
    if (speed < -1.0f) speed = -1.0f;
    if (speed == k.st.lastShuttle) return 0;
    k.st.lastShuttle = speed;
    const uint8_t n = deck::ShuttleData(speed);
    return Command(k, {0x21, uint8_t(speed > 0 ? 0x13 : 0x23), n});
}
int SonyFastForward(VtrDriver* d) {
    return Command(*Deck(d), {0x20, 0x10});
}
int SonyRewind(VtrDriver* d) {
    return Command(*Deck(d), {0x20, 0x20});
}
int SonyJog(VtrDriver* d, int direction) {
    return Command(*Deck(d), {0x21, uint8_t(direction > 0 ? 0x11 : 0x21), 0x20});
}
int SonySetTimeCodeType(VtrDriver* d, int type) {
    d->timeCodeType = type;
    return 0;
}
int SonyTapeEE(VtrDriver* d, int on) {
    return Command(*Deck(d), {0x20, uint8_t(on ? 0x61 : 0x60)});
}
int SonyStandby(VtrDriver* d, int on) {
    if (VtrStatus & (VTR_LOCAL | VTR_NO_CASSETTE)) return 0;
    SonyStop(d);
    return Command(*Deck(d), {0x20, uint8_t(on ? 0x05 : 0x04)});
}

// The four timecode bytes, frames first; the field flag rides on the seconds (NTSC) or the
// hours (PAL).
void TimeBytes(const VtrDriver* d, int h, int m, int s, int f, int field, uint8_t out[4]) {
    out[0] = deck::Bcd(f);
    out[1] = deck::Bcd(s);
    out[2] = deck::Bcd(m);
    out[3] = deck::Bcd(h);
    if (field) out[d->standard == 1 ? 1 : 3] |= 0x80;
}

int SonyCueTo(VtrDriver* d, int h, int m, int s, int f, int) {
    uint8_t t[4];
    TimeBytes(d, h, m, s, f, 0, t);
    return Command(*Deck(d), {0x24, 0x31, t[0], t[1], t[2], t[3]});
}
int SonySetInOut(VtrDriver* d, uint8_t cmd, int h, int m, int s, int f, int field) {
    uint8_t t[4];
    TimeBytes(d, h, m, s, f, field, t);
    return Command(*Deck(d), {0x44, cmd, t[0], t[1], t[2], t[3]});
}
int SonySetIn(VtrDriver* d, int h, int m, int s, int f, int field) {
    return SonySetInOut(d, 0x14, h, m, s, f, field);
}
int SonySetOut(VtrDriver* d, int h, int m, int s, int f, int field) {
    return SonySetInOut(d, 0x15, h, m, s, f, field);
}
int SonyResetInOut(VtrDriver* d) {
    if (const int code = Command(*Deck(d), {0x40, 0x20})) return code;
    return Command(*Deck(d), {0x40, 0x21});
}
int SonyEditOn(VtrDriver* d) {
    return Command(*Deck(d), {0x20, 0x65});
}
int SonyEditOff(VtrDriver* d) {
    return Command(*Deck(d), {0x20, 0x64});
}
int SonyAutoEdit(VtrDriver* d) {
    return Command(*Deck(d), {0x20, 0x42});
}
int SonyAuto(VtrDriver* d, int on) {
    return Command(*Deck(d), {0x40, uint8_t(on ? 0x41 : 0x40)});
}
int SonyEditAbort(VtrDriver* d) {
    SonyEditOff(d);
    return SonyStop(d);
}
int SonyOutOnFly(VtrDriver* d) {
    return SonyStop(d);
}
int SonyEditVideo(VtrDriver* d, int flags) {
    uint8_t data = 0;
    if (flags & 1) data |= 0x50;
    if (flags & 2) data |= 0x01;
    if (flags & 4) data |= 0x02;
    return Command(*Deck(d), {0x41, 0x30, data});
}
int SonyPreview(VtrDriver* d) {
    return Command(*Deck(d), {0x20, 0x40});
}
int SonyPrerollSet(VtrDriver* d, int frames) {
    const int rate = d->standard == 1 ? 30 : 25;
    const int seconds = frames / rate;
    return Command(*Deck(d), {0x44, 0x31, deck::Bcd(frames % rate), deck::Bcd(seconds % 60),
                              deck::Bcd(seconds / 60), 0x00});
}
int SonyPreroll(VtrDriver* d, int frames) {
    SonyPrerollSet(d, frames);
    return Command(*Deck(d), {0x20, 0x30});
}

int SonyStatusRequest(VtrDriver* d, uint32_t* status) {
    return CheckStatus(*Deck(d), status);
}

int SonyLocationRequest(VtrDriver* d, int* h, int* m, int* s, int* f, int* field, uint32_t* status,
                        int withStatus) {
    SerialDeck& k = *Deck(d);
    if (ChildRunsUnpaused(k)) {
        *h = k.st.childH;
        *m = k.st.childM;
        *s = k.st.childS;
        *f = k.st.childF;
        *field = k.st.childField;
        *status = k.st.childStatus;
        return 0;
    }
    if (withStatus)
        if (const int code = CheckStatus(k, status)) return code;
    uint8_t r[7];
    if (const int code = TimeRequest(k, r)) return code;
    if (!k.d.lock) return 0;
    int th, tm, ts, tf, tfield;
    bool drop;
    if (!deck::DecodeTime(r, &th, &tm, &ts, &tf, &tfield, &drop)) return DECK_ERR_TIME;
    if (drop) *status |= VTR_DROP_FRAME;
    *h = th;
    *m = tm;
    *s = ts;
    *f = tf;
    *field = tfield;
    return 0;
}

int SonyQuickLocationRequest(VtrDriver* d, int* s, int* f) {
    SerialDeck& k = *Deck(d);
    if (ChildRunsUnpaused(k)) {
        *s = k.st.childS;
        *f = k.st.childF;
        return 0;
    }
    uint8_t r[7];
    if (const int code = TimeRequest(k, r)) return code;
    if (!k.d.lock) return 0;
    if (r[0] != 0x74) return DECK_ERR_TIME;
    *f = deck::FromBcd(r[2], 0x3);
    *s = deck::FromBcd(r[3], 0x7);
    return 0;
}

// ---- The location task ----

void FlushUnderLock(SerialDeck& k) {
    k.lock.Take();
    k.line.Flush();
    SleepTicks(5);
    k.lock.Release();
}

bool Stopping(SerialDeck& k) {
    return k.kill.load() || MpTaskStopRequested();
}

// Between polls while the deck shuttles: the timecode moves by the speed the shuttle data
// gives, one frame period at a time.
void EstimateShuttle(SerialDeck& k) {
    const bool ntsc = k.d.standard == 1;
    double carry = 0;
    if (Debug) std::fprintf(stderr, "Speed :Delta,     DF,  F,  NF\n");
    for (int step = 0; step < 15 && !Stopping(k); ++step) {
        const float s = k.st.lastShuttle;
        if (s == 0.0f) break;
        const double hundredths = std::trunc(std::fabs(double(s)) * 100.0) / 100.0;
        const double delta = std::pow(10.0, 4.0 * hundredths - 2.0);
        SleepTicks(ntsc ? 3 + (step % 5 ? 1 : 0) : 4);
        const int n = int(delta + carry);
        while (carry > 1)
            carry -= 1;
        carry += delta - n;
        int h = k.st.childH, m = k.st.childM, sec = k.st.childS, f = k.st.childF;
        VtrTimeCodeAdd(&h, &m, &sec, &f, h, m, sec, f, 0, 0, 0, s > 0 ? n : -n);
        k.st.childH = h;
        k.st.childM = m;
        k.st.childS = sec;
        k.st.childF = f;
        k.st.updated = MonotonicSeconds();
        if (Debug) std::fprintf(stderr, "Speed : %f, %d, %d\n", delta, n, f);
    }
}

// A time reply's position as the task's values, read at this moment.
void KeepChildTime(SerialDeck& k, int h, int m, int s, int f, int field) {
    k.st.childField = field;
    k.st.childH = h;
    k.st.childM = m;
    k.st.childS = s;
    k.st.childF = f;
    k.st.updated = MonotonicSeconds();
}

void LocationChild(void* arg) {
    SerialDeck& k = *static_cast<SerialDeck*>(arg);
    // The polls run on the processor kept for disk reads (the location wrapper set it), in
    // ordinary time sharing even when the page's real-time mode started the task, so that they
    // never take the grabbing processor from a capture.
    MpRunOn(k.d.processor);
    if (MpSetTaskPriority(0) != 0) std::printf("Sony NDPRI failed\n");
    SleepTicks(10);
    while (!Stopping(k)) {
        SleepTicks(3);
        if (Stopping(k)) break;
        // Status. A reply that is none (dropped already) leaves the values as they were; a
        // deck that is silent or gone is shown local until it answers again.
        uint8_t r[16];
        int code = SenseStatus(k, r);
        if (code == DECK_ERR_PORT || code == DECK_ERR_READ || code == DECK_ERR_SILENT) {
            k.st.childStatus |= VTR_LOCAL;
            if (code == DECK_ERR_PORT)
                FlushUnderLock(k);
            else
                SleepTicks(40);
            continue;
        }
        if (code == 0)
            k.st.childStatus =
                deck::DecodeStatus(r + 2) | (k.childDrop ? uint32_t(VTR_DROP_FRAME) : 0u);
        if (Stopping(k)) break;
        SleepTicks(1);
        // Time.
        uint8_t t[7];
        code = TimeRequest(k, t);
        if (code == DECK_ERR_PORT || code == DECK_ERR_READ || code == DECK_ERR_SILENT) {
            k.st.childStatus |= VTR_LOCAL;
            if (code == DECK_ERR_PORT)
                FlushUnderLock(k);
            else
                SleepTicks(40);
            continue;
        }
        int h, m, s, f, field;
        bool drop;
        if (code == 0 && deck::DecodeTime(t, &h, &m, &s, &f, &field, &drop)) {
            KeepChildTime(k, h, m, s, f, field);
            k.childDrop = drop;
        }
        if (k.childDrop) k.st.childStatus |= VTR_DROP_FRAME;
        {
            std::lock_guard<std::mutex> g(k.pollMutex);
            ++k.st.polls;
        }
        k.polled.notify_all();
        if (!MpAmITask(k.d.task)) break;
        if (k.st.childStatus & (VTR_STILL | VTR_STOP | VTR_NO_CASSETTE | VTR_LOCAL)) {
            SleepTicks(100 / 3);
            continue;
        }
        if (k.st.lastShuttle != 0.0f) EstimateShuttle(k);
    }
}

constexpr char LocationTaskName[] = "Serial Deck Location";

// The deck's status and time read once into the task's values before the task starts, as its
// poll would read them: the first location request then sees the deck as it is now, without
// waiting for the task's first poll (which the task's start sleeps before). False when the deck
// did not answer both.
bool ReadChildValuesNow(SerialDeck& k) {
    if (!k.d.lock) return false;
    uint32_t status = 0;
    uint8_t t[7];
    int h, m, s, f, field;
    bool drop;
    if (CheckStatus(k, &status) != 0 || TimeRequest(k, t) != 0 ||
        !deck::DecodeTime(t, &h, &m, &s, &f, &field, &drop))
        return false;
    k.childDrop = drop;
    k.st.childStatus = status | (drop ? uint32_t(VTR_DROP_FRAME) : 0u);
    KeepChildTime(k, h, m, s, f, field);
    {
        std::lock_guard<std::mutex> g(k.pollMutex);
        ++k.st.polls; // a cycle of the task's, made before it starts
    }
    return true;
}

int SonyLocationProcess(VtrDriver* d, int mode) {
    SerialDeck& k = *Deck(d);
    switch (mode) {
    case 0:
        if (!MpIsTaskRunning(k.d.task)) {
            k.line.Close();
            k.d.fd = -1;
            k.kill = false;
            k.lock.Release();
            SonyOpen(d);
            int before;
            {
                std::lock_guard<std::mutex> g(k.pollMutex);
                before = k.st.polls;
            }
            const bool read = ReadChildValuesNow(k);
            MpCreateTask(k.d.task, LocationTaskName, LocationChild, &k);
            // A deck that did not answer now: until the task has read it once (half a second at
            // most), so that the first location request sees the deck's values, not stale ones.
            std::unique_lock<std::mutex> l(k.pollMutex);
            if (!read)
                k.polled.wait_for(l, std::chrono::milliseconds(500),
                                  [&] { return k.st.polls != before; });
        } else if (MpIsTaskBlocked(k.d.task)) {
            MpUnblockTask(k.d.task);
        }
        break;
    case 1:
        if (MpIsTaskRunning(k.d.task) && !MpIsTaskBlocked(k.d.task)) {
            k.lock.Take();
            MpBlockTask(k.d.task);
            k.lock.Release();
        }
        break;
    case 2:
        k.kill = true;
        if (MpIsTaskRunning(k.d.task)) {
            if (MpIsTaskBlocked(k.d.task)) MpUnblockTask(k.d.task);
            MpDestroyTask(k.d.task);
        }
        if (k.d.lock) k.lock.Release();
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

VtrDriver* SerialDeckInit(const char* port, int standard) {
    SerialDeck* k = new (std::nothrow) SerialDeck;
    if (!k) return nullptr;
    VtrDriver& d = *k;
    d = VtrNullFunctions;
    d.port = static_cast<char*>(std::malloc(std::strlen(port) + 1));
    if (!d.port) {
        delete k;
        return nullptr;
    }
    std::strcpy(d.port, port);
    d.fd = -1;
    d.standard = standard;
    d.timeCodeType = VTR_TC_AUTO;
    d.task = MpAllocateTaskHandle();
    d.UnInit = SonyUnInit;
    d.Open = SonyOpen;
    d.Close = SonyClose;
    d.Stop = SonyStop;
    d.Play = SonyPlay;
    d.Pause = SonyPause;
    d.Shuttle = SonyShuttle;
    d.FastForward = SonyFastForward;
    d.Rewind = SonyRewind;
    d.Jog = SonyJog;
    d.SetTimeCodeType = SonySetTimeCodeType;
    d.TapeEE = SonyTapeEE;
    d.Standby = SonyStandby;
    d.CueTo = SonyCueTo;
    d.ResetInOut = SonyResetInOut;
    d.SetIn = SonySetIn;
    d.SetOut = SonySetOut;
    d.Auto = SonyAuto;
    d.AutoEdit = SonyAutoEdit;
    d.EditVideo = SonyEditVideo;
    d.EditOn = SonyEditOn;
    d.EditOff = SonyEditOff;
    d.EditAbort = SonyEditAbort;
    d.OutOnFly = SonyOutOnFly;
    d.LocationProcess = SonyLocationProcess;
    d.LocationRequest = SonyLocationRequest;
    d.QuickLocationRequest = SonyQuickLocationRequest;
    d.StatusRequest = SonyStatusRequest;
    d.Preroll = SonyPreroll;
    d.Preview = SonyPreview;
    d.Roll = SonyPlay;
    d.SrcNodeSelect = nullptr;
    return &d;
}

const SerialDeckState& SerialDeckStateOf(const VtrDriver* driver) {
    return static_cast<const SerialDeck*>(driver)->st;
}

bool SerialDeckLockFree(VtrDriver* driver) {
    return !Deck(driver)->lock.Held();
}
