// Timecode arithmetic and texts, and the persistent Timecode.
#include "clip/timecode.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/error.h"
#include "base/videostandard.h"
#include "clip/morecord.h"

// Converts between frame counts, label fields and texts in four frame-code modes, and stores a
// count with its mode as a persistent object. The count is the common form: TCstringParse turns a
// text into four fields and TCIntsToFrames makes them a count, while TCframesString goes back
// through TCFramesToInts. Sums are formed in long long and clamped to int before they are shown.
// An unknown mode is counted as GetDefaultFCM, which follows the global VideoStandard, so its
// results change with the standard.
NumericRecord FramesPerSecondNumeric = {30, 1, 100, 1.0f};

namespace {

// Drop-frame: 17982 frames in ten minutes (the first minute keeps all 1800), 1798 in each of
// the other nine.
constexpr int kDropTenMinutes = 17982;
// 1800 + 9 x 1798 = 17982: the two constants must agree, since TCFramesToInts divides by both.
constexpr int kDropMinute = 1798;

bool KnownMode(int mode) {
    return mode == FCM_24 || mode == FCM_25 || mode == FCM_30 || mode == FCM_30_DROP;
}

int Known(int mode) {
    return KnownMode(mode) ? mode : GetDefaultFCM();
}

// Counts are ints; sums of fields or counts that would leave the range stop at its ends.
int Clamped(long long n) {
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : int(n);
}

} // namespace

int GetDefaultFCM() {
    return VideoStandard == VIDEO_STANDARD_NTSC ? FCM_30 : FCM_25;
}

int ValidateFCM(int mode) {
    if (VideoStandard == VIDEO_STANDARD_NTSC) {
        if (mode == FCM_30 || mode == FCM_30_DROP || mode == FCM_24) return mode;
    } else if (mode == FCM_25 || mode == FCM_24) {
        return mode;
    }
    return GetDefaultFCM();
}

int TCRate(int mode) {
    mode = Known(mode);
    return mode == FCM_30_DROP ? 30 : mode;
}

int TCFramesPerDay(int mode) {
    return Known(mode) == FCM_30_DROP ? 24 * 6 * kDropTenMinutes : 24 * 3600 * TCRate(mode);
}

int TCIntsToFrames(int hours, int minutes, int seconds, int frames, int mode) {
    mode = Known(mode);
    int r = TCRate(mode);
    if (mode == FCM_30_DROP) {
        // A label that drop-frame skips names no frame: take the next one that exists.
        if (seconds == 0 && frames < 2 && minutes % 10 != 0) frames = 2;
    }
    long long count = ((long long)hours * 3600 + (long long)minutes * 60 + seconds) * r + frames;
    // Takes out the skipped labels: 2 for each minute that is not a multiple of ten, hence 18 in
    // ten minutes and 108 an hour. 00;11;00;02 is 19802 by plain counting, less 18 and 2, so
    // 19782.
    if (mode == FCM_30_DROP) count -= 108LL * hours + 18LL * (minutes / 10) + 2 * (minutes % 10);
    return Clamped(count);
}

void TCFramesToInts(int count, int* hours, int* minutes, int* seconds, int* frames, int mode) {
    mode = Known(mode);
    int r = TCRate(mode);
    int day = TCFramesPerDay(mode);
    // The remainder keeps the sign of count, so a negative one is lifted by a day: -1 at 25
    // becomes 2159999, shown as 23:59:59:24.
    long long n = count % day;
    if (n < 0) n += day;
    // Puts the skipped labels back so that plain division works below. The 2 is subtracted because
    // the first minute is two frames longer than the others: 1799 gives 1797 / 1798 = 0 and stays
    // 00;00;59;29, while 1800 gives 1 and becomes 1802, which is 00;01;00;02.
    if (mode == FCM_30_DROP)
        n += 18 * (n / kDropTenMinutes) + 2 * ((n % kDropTenMinutes - 2) / kDropMinute);
    int h = int(n / (r * 3600)) % 24;
    int rest = int(n % (r * 3600));
    if (hours) *hours = h;
    if (minutes) *minutes = rest / (r * 60);
    if (seconds) *seconds = rest % (r * 60) / r;
    if (frames) *frames = rest % r;
}

int TCIntsAddDuration(int* hours, int* minutes, int* seconds, int* frames, int mode, int n) {
    int count = Clamped((long long)TCIntsToFrames(*hours, *minutes, *seconds, *frames, mode) + n);
    TCFramesToInts(count, hours, minutes, seconds, frames, mode);
    return count;
}

bool TCstringParse(const char* text, int fields[4], bool* negative, bool* dropSeparator) {
    if (!text) return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool neg = false, drop = false;
    if (*p == '-') {
        neg = true;
        ++p;
    }
    int got[4] = {0, 0, 0, 0};
    int n = 0;
    for (;;) {
        // Each round must begin with a digit, which refuses an empty text, a lone "-", a trailing
        // separator and two separators in a row. A third digit or a fifth field ends the loop and
        // is refused as left-over text.
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
        int v = *p++ - '0';
        if (std::isdigit(static_cast<unsigned char>(*p))) v = v * 10 + (*p++ - '0');
        got[n++] = v;
        char c = *p;
        if (n < 4 && (c == ':' || c == ';' || c == '.' || c == ',')) {
            if (c == ';') drop = true;
            ++p;
            continue;
        }
        break;
    }
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    if (*p) return false;
    // The outputs are written only after the last refusal, so a refused text leaves the caller's
    // values alone.
    for (int i = 0; i < 4; ++i)
        fields[i] = got[i];
    if (negative) *negative = neg;
    if (dropSeparator) *dropSeparator = drop;
    return true;
}

namespace {

int ParsedFrames(const int f[4], bool negative, int mode) {
    int count = TCIntsToFrames(f[0], f[1], f[2], f[3], mode);
    return negative ? -count : count;
}

int ReadOrRefuse(const char* text, int mode) {
    int f[4];
    bool negative = false;
    // Error must not return here, because f is filled only by a successful parse.
    if (!TCstringParse(text, f, &negative, nullptr)) Error(339, text ? text : "");
    return ParsedFrames(f, negative, mode);
}

} // namespace

int TCstringFrames(const char* text, int mode) {
    return ReadOrRefuse(text, mode);
}

char* TCframesString(int count, int mode, char* buffer) {
    int h, m, s, f;
    long long magnitude = count < 0 ? -(long long)count : count;
    // A negative count is a duration: its magnitude, signed. Magnitudes fit an int but for
    // INT_MIN, which is a day count like any other once wrapped.
    TCFramesToInts(int(magnitude % TCFramesPerDay(mode)), &h, &m, &s, &f, mode);
    char sep = Known(mode) == FCM_30_DROP ? ';' : ':';
    std::snprintf(buffer, TC_STRING_SIZE, "%s%.2d%c%.2d%c%.2d%c%.2d", count < 0 ? "-" : "", h, sep,
                  m, sep, s, sep, f);
    return buffer;
}

int TCstringGetLength(const char* from, const char* to, int mode) {
    return Clamped((long long)ReadOrRefuse(to, mode) - ReadOrRefuse(from, mode));
}

// The text wraps at 24 hours but the answer does not: "23:59:59:24" plus 1 at 25 answers 2160000
// and leaves "00:00:00:00", so a further call starts again from 0.
int TCstringAddLength(char* text, int n, int mode) {
    int count = Clamped((long long)ReadOrRefuse(text, mode) + n);
    TCframesString(count, mode, text);
    return count;
}

int TCstringAddTCstring(char* a, const char* b, int mode) {
    int add = ReadOrRefuse(b, mode);
    int count = Clamped((long long)ReadOrRefuse(a, mode) + add);
    TCframesString(count, mode, a);
    return count;
}

void TCstringTCuchar(const char* text, unsigned char* hours, unsigned char* minutes,
                     unsigned char* seconds, unsigned char* frames) {
    unsigned char v[4];
    for (int i = 0; i < 4; ++i) {
        // Columns 0, 3, 6 and 9; the text is read no further than its end.
        for (int k = 0; k < 2; ++k) {
            if (!text || !std::isdigit(static_cast<unsigned char>(text[3 * i + k])))
                Error(339, text ? text : "");
        }
        v[i] = static_cast<unsigned char>((text[3 * i] - '0') * 10 + (text[3 * i + 1] - '0'));
        // Stops at a text that ends in a separator column, before the next field would be read
        // beyond the terminator. Any other character passes as a separator.
        if (i < 3 && text[3 * i + 2] == 0) Error(339, text);
    }
    *hours = v[0];
    *minutes = v[1];
    *seconds = v[2];
    *frames = v[3];
}

// ---- Timecode -----------------------------------------------------------------------------

Timecode::Timecode() : mode_(GetDefaultFCM()) {}
Timecode::Timecode(int frames, int mode) : frames_(frames), mode_(mode) {}
Timecode::Timecode(const Timecode& other)
    : PoBase(other), frames_(other.frames_), mode_(other.mode_) {}
Timecode& Timecode::operator=(const Timecode& other) {
    frames_ = other.frames_;
    mode_ = other.mode_;
    return *this;
}

bool Timecode::set_string(const char* text, int mode) {
    int f[4];
    bool negative = false, drop = false;
    if (!TCstringParse(text, f, &negative, &drop)) return false;
    mode = ValidateFCM(mode);
    // The separators decide after validation, so a ";" gives drop-frame whatever the video
    // standard.
    if (drop)
        mode = FCM_30_DROP;
    else if (mode == FCM_30_DROP)
        mode = FCM_30;
    mode_ = mode;
    frames_ = ParsedFrames(f, negative, mode);
    return true;
}

char* Timecode::to_string(char* buffer) const {
    return TCframesString(frames_, mode_, buffer);
}

PbError Timecode::write(PoOutput& out) {
    moWriteBase<PoBase>(out, *this, kVersion);
    out << int32_t(frames_) << int32_t(mode_);
    return 0;
}

PbError Timecode::read(PoInput& in) {
    MoRecordReader r(in, *this, "Timecode", kVersion);
    if (!r.started()) return 1;
    // The fields are read into locals, so a record that is too short, too long or of an unknown
    // mode leaves the object's count and mode unchanged.
    int32_t frames = frames_, mode = mode_;
    r >> frames >> mode;
    if (!r.finish()) return 1;
    if (!KnownMode(mode)) {
        in.fault(false, "Timecode record of unknown frame-code mode %d", mode);
        return 1;
    }
    frames_ = frames;
    mode_ = mode;
    return 0;
}
