// Timecode arithmetic of the data-archive library: tape positions are timecodes at 25 frames a
// second (type 10) or 30 (type 11, every second counted whole, no dropped frame numbers).
#pragma once

#include <cstdint>

constexpr int32_t kTcType25 = 10, kTcType30 = 11;
constexpr int32_t kTcError = -2000000; // the frame-count functions' error value

struct tcTimeCode_t {
    int32_t hours, minutes, seconds, frames;
};

int tcValidateTC(int32_t h, int32_t m, int32_t s, int32_t f, int32_t type);
int32_t tcToFrames(int32_t h, int32_t m, int32_t s, int32_t f, int32_t type);
tcTimeCode_t* tcFramesToTC(tcTimeCode_t* tc, int32_t frames, int32_t type);
int32_t tcSecondsToFrames(int32_t seconds, int32_t type);
tcTimeCode_t* tcAddFrames(tcTimeCode_t* tc, int32_t h, int32_t m, int32_t s, int32_t f,
                          int32_t frames, int32_t type);
// tcAddFrames at the timecode type of the card's configured format.
tcTimeCode_t* tcAddFramesExternal(tcTimeCode_t* tc, int32_t h, int32_t m, int32_t s, int32_t f,
                                  int32_t frames);
int32_t tcSubTC(int32_t h1, int32_t m1, int32_t s1, int32_t f1, int32_t h2, int32_t m2, int32_t s2,
                int32_t f2, int32_t type);
// Hours in bits 24-31, minutes 16-23, seconds 8-15, frames 0-7; -1 when invalid.
int32_t tcPackTC(int32_t h, int32_t m, int32_t s, int32_t f, int32_t type);
tcTimeCode_t* tcUnpackTC(tcTimeCode_t* tc, int32_t packed, int32_t type);
void printTC(const char* label, int32_t h, int32_t m, int32_t s, int32_t f);
