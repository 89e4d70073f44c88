// Timecodes: validation, frames both ways, add, difference, pack and unpack.
#include "devices/datimecode.h"

#include "devices/daerror.h"
#include "devices/dastate.h"

namespace {
// Converts timecodes to frame counts, packed words and back, at 25 or 30 frames per second
// depending on the type. tcValidateTC is the common gate, and failures come back as kTcError, -1
// or an hours field of -1.
constexpr const char* kTcModule = "timeCode";

// An unknown type gives 0, which callers must test before dividing by it.
int FramesPerSecond(int32_t type) {
    return type == kTcType25 ? 25 : type == kTcType30 ? 30 : 0;
}
} // namespace

int tcValidateTC(int32_t h, int32_t m, int32_t s, int32_t f, int32_t type) {
    const int fps = FramesPerSecond(type);
    if (fps == 0) {
        dvReport(-992, 5, 5, kTcModule, __LINE__, "Invalid timecode type in tcValidateTC: %d\r\n",
                 type);
        return -1;
    }
    // Values out of range are refused without a report, unlike an unknown type.
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || f < 0 || f >= fps) return -1;
    return 0;
}

int32_t tcToFrames(int32_t h, int32_t m, int32_t s, int32_t f, int32_t type) {
    if (tcValidateTC(h, m, s, f, type) != 0) return kTcError;
    // At 25 frames per second 01:00:10:05 is 3610 * 25 + 5 = 90255. A full day at 30 is 2592000,
    // well within 32 bits.
    return (h * 3600 + m * 60 + s) * FramesPerSecond(type) + f;
}

tcTimeCode_t* tcFramesToTC(tcTimeCode_t* tc, int32_t n, int32_t type) {
    const int fps = FramesPerSecond(type);
    if (fps == 0) {
        dvReport(-992, 5, 5, kTcModule, __LINE__, "Invalid timecode type in tcFramesToTC\r\n");
        *tc = {-1, 0, 0, 0};
        return tc;
    }
    const int32_t perMinute = fps * 60, perHour = perMinute * 60;
    tc->hours = n / perHour;
    tc->minutes = n % perHour / perMinute;
    tc->seconds = n % perHour % perMinute / fps;
    tc->frames = n % perHour % perMinute % fps;
    // The result is checked by converting it back. Counts do not wrap at midnight: 2160000 at 25
    // gives hour 24, which is reported, and tc keeps the computed fields. Negative counts are
    // reported too.
    if (tcValidateTC(tc->hours, tc->minutes, tc->seconds, tc->frames, type) != 0 ||
        tcToFrames(tc->hours, tc->minutes, tc->seconds, tc->frames, type) != n) {
        dvReport(-992, 5, 5, kTcModule, __LINE__,
                 "Conversion from frames to timecode failed, frames = %d\r\n", n);
        dvSetErrorMessage("####################\r\n");
    }
    return tc;
}

int32_t tcSecondsToFrames(int32_t seconds, int32_t type) {
    const int fps = FramesPerSecond(type);
    return fps ? seconds * fps : kTcError;
}

tcTimeCode_t* tcAddFrames(tcTimeCode_t* tc, int32_t h, int32_t m, int32_t s, int32_t f,
                          int32_t frames, int32_t type) {
    // A bad start is marked by hours of -1, with the other fields passed through.
    if (tcValidateTC(h, m, s, f, type) != 0) {
        *tc = {-1, m, s, f};
        return tc;
    }
    return tcFramesToTC(tc, tcToFrames(h, m, s, f, type) + frames, type);
}

tcTimeCode_t* tcAddFramesExternal(tcTimeCode_t* tc, int32_t h, int32_t m, int32_t s, int32_t f,
                                  int32_t frames) {
    return tcAddFrames(tc, h, m, s, f, frames, dvState.timecodeType);
}

int32_t tcSubTC(int32_t h1, int32_t m1, int32_t s1, int32_t f1, int32_t h2, int32_t m2, int32_t s2,
                int32_t f2, int32_t type) {
    const int32_t a = tcToFrames(h1, m1, s1, f1, type);
    const int32_t b = tcToFrames(h2, m2, s2, f2, type);
    if (a == kTcError || b == kTcError) return kTcError;
    // Negative when the second timecode is the later one.
    return a - b;
}

int32_t tcPackTC(int32_t h, int32_t m, int32_t s, int32_t f, int32_t type) {
    if (tcValidateTC(h, m, s, f, type) != 0) return -1;
    // One byte per field: 01:02:03:04 becomes 0x01020304. Hours end at 23, so a valid result is
    // never negative and cannot be mistaken for -1.
    return int32_t((uint32_t(h & 0xFF) << 24) | (uint32_t(m & 0xFF) << 16) |
                   (uint32_t(s & 0xFF) << 8) | uint32_t(f & 0xFF));
}

tcTimeCode_t* tcUnpackTC(tcTimeCode_t* tc, int32_t packed, int32_t type) {
    // Unsigned, so the shift for the hours brings in no sign bits. A packed -1 gives 255 in each
    // field and is refused below.
    const uint32_t p = uint32_t(packed);
    *tc = {int32_t(p >> 24), int32_t(p >> 16 & 0xFF), int32_t(p >> 8 & 0xFF), int32_t(p & 0xFF)};
    if (tcValidateTC(tc->hours, tc->minutes, tc->seconds, tc->frames, type) != 0) tc->hours = -1;
    return tc;
}

void printTC(const char* label, int32_t h, int32_t m, int32_t s, int32_t f) {
    // The fields are printed as given, without validation.
    dvReport(-992, 5, 5, kTcModule, __LINE__, "%s %02i:%02i:%02i:%02i\r\n", label, h, m, s, f);
}
