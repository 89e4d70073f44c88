// Test signals and colour frames (see testsignal.h).
#include "batch/testsignal.h"

#include "batch/processing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/clock.h"
#include "base/error.h"
#include "base/message.h"
#include "clip/softclip.h"
#include "clip/timecode.h"
#include "display/pointer.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "ip/iponeimg.h"
#include "reels/clipnames.h"
#include "reels/reels.h"
#include "reels/softedit.h"
#include "tasks/mpfork.h"

namespace {

// The tables at 8 bits, as they are given.
const ProcessRGB kSmpteBottom[2][6] = {
    {{0, 18, 55}, {255, 255, 255}, {17, 0, 67}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {{0, 76, 127}, {255, 255, 255}, {75, 0, 139}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
};
// Grey levels for the lower quarter of the PAL picture. ProcessPalBars gives step i equal red,
// green and blue, and with eight steps and eight bars of the same widths it stands in the same
// columns as bar i. Row 0 serves mode 5, row 1 mode 6.
const int32_t kPalSteps[2][8] = {{191, 169, 134, 112, 78, 57, 21, 0},
                                 {255, 225, 178, 149, 105, 76, 29, 0}};
// Row 0 serves modes 3 and 5, row 1 modes 4 and 6. The red of entry [1][0] must stay nonzero: the
// bar functions take a zero in its copy as the sign that ProcessInit has not run.
const ProcessRGB kBars[2][8] = {
    {{191, 191, 191},
     {191, 191, 0},
     {0, 191, 191},
     {0, 191, 0},
     {191, 0, 191},
     {191, 0, 0},
     {0, 0, 191},
     {0, 0, 0}},
    {{255, 255, 255},
     {255, 255, 0},
     {0, 255, 255},
     {0, 255, 0},
     {255, 0, 255},
     {255, 0, 0},
     {0, 0, 255},
     {0, 0, 0}},
};
const ProcessRGB kBoxes[8] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                              {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};

} // namespace

// The working copies at the current depth, all zero until ProcessInit fills them from the constant
// tables above.
ProcessRGB ProcessSmpteBottom[2][6];
int32_t ProcessPalSteps[2][8];
ProcessRGB ProcessBars[2][8];
ProcessColour ColorFrameColor = {255, 255, 255, 0};
ProcessColour ColorFrameBox[8];
// Polled once after each noise frame; null turns the poll off.
int (*ProcessUserInterrupt)() = PointerGetUserInterrupt;

namespace {

// The drand48 generator: x becomes kA * x + kC modulo 2^48. The products may wrap at 64 bits
// without harm, because 2^48 divides 2^64 and the mask keeps low bits that the wrap leaves right.
constexpr uint64_t kA = 0x5DEECE66DULL, kC = 11, kMask = (1ULL << 48) - 1;
constexpr int MSG_COLOR_FRAMES = 213, MSG_NOISE_PROGRESS = 214;
constexpr int ERR_SIGNAL_NO_FREE_FRAME = 109, BLACK_FRAME = 9;

uint64_t State = 0x1234ABCD330EULL; // srand48(0x1234ABCD)'s state, as drand48 starts

// Repeats the top four bits at the bottom, so both ends of the range are reached: 0 stays 0, 191
// becomes 3067 and 255 becomes 4095. A plain shift would stop at 4080.
int Widen(int c) {
    return (c << 4) | (c >> 4);
}

// Aborts the process instead of throwing, so no caller can catch it. It is kept for a depth or
// noise kind that the code has no branch for.
[[noreturn]] void AssertFail(const char* text) {
    std::fprintf(stderr, "Assertion failed: %s, file processing.c\n", text);
    std::abort();
}

// Stores an RGB pixel at the program's depth (values already at that depth).
inline void Put(uint8_t* frame, long pixel, int bits, int r, int g, int b) {
    if (bits == 12) {
        uint16_t* p = reinterpret_cast<uint16_t*>(frame) + pixel * 3;
        // A 12-bit sample sits in the upper bits of its 16-bit word: 4095 is stored as 65520.
        p[0] = uint16_t(r << 4);
        p[1] = uint16_t(g << 4);
        p[2] = uint16_t(b << 4);
    } else {
        uint8_t* p = frame + pixel * 3;
        p[0] = uint8_t(r);
        p[1] = uint8_t(g);
        p[2] = uint8_t(b);
    }
}

struct NoiseJob {
    uint8_t* frame;
    int kind, bits;
    uint64_t start; // the state before the first draw
};

// Fills one band of the picture, from pixel first on. The band jumps from the common start state
// to the state its first pixel would have in a single pass, so the picture does not depend on how
// the work is divided. With colour noise, a band that starts at pixel 1000 skips 3000 draws.
void NoiseBand(const NoiseJob* job) {
    int first, count;
    MpForkInfo(&first, &count);
    const int draws = job->kind ? 3 : 1;
    uint64_t x = ProcessLcgJump(job->start, uint64_t(first) * draws);
    // The state has 48 bits, so shifting by 36 leaves the top 12 and by 40 the top 8.
    const int shift = job->bits == 12 ? 36 : 40; // trunc(d x 4096) or trunc(d x 256)
    for (long p = first; p < long(first) + count; p++) {
        int v[3];
        for (int k = 0; k < draws; k++) {
            x = (kA * x + kC) & kMask;
            v[k] = int(x >> shift);
        }
        // Mono noise draws once per pixel and spreads the value over the three channels.
        if (!job->kind) v[1] = v[2] = v[0];
        Put(job->frame, p, job->bits, v[0], v[1], v[2]);
    }
}

// Rows 0 .. H/4 - 1 the bottom blocks, the rest the bars.
void DrawBars(void* buffer, const ProcessRGB* bottom, int bottomCount, const ProcessRGB* bars) {
    const int W = FrameWidth, H = FrameHeight, bits = ClrGetBitPerChnl();
    int wb[8], wt[8];
    // The width arrays hold eight entries, and ProcessBarWidths divides by the count, so other
    // counts leave the buffer untouched.
    if (bottomCount < 1 || bottomCount > 8 || W <= 0) return;
    ProcessBarWidths(W, bottomCount, wb);
    ProcessBarWidths(W, 8, wt);
    uint8_t* f = static_cast<uint8_t*>(buffer);
    for (int y = 0; y < H; y++) {
        const bool low = y < H / 4;
        const ProcessRGB* set = low ? bottom : bars;
        const int* widths = low ? wb : wt;
        const int n = low ? bottomCount : 8;
        long x = 0;
        // The widths add up to W, so x ends exactly at the row's end.
        for (int i = 0; i < n; i++)
            for (int k = 0; k < widths[i]; k++, x++)
                Put(f, long(y) * W + x, bits, set[i].r, set[i].g, set[i].b);
    }
}

// A virtual clip of count frames on one frame, moved to the destination.
ClipRecord* VirtualClip(int frame, int count, int reel, int pos) {
    MoClip* v = SoftVSrcVirtualCreate(frame, count);
    if (!v) return nullptr;
    softRender(v, 1);
    softMove(v, short(reel), short(pos));
    short r, p;
    ClipRecord* made = softGetCoordinates(v, &r, &p);
    // Gives up the reference taken at creation, and only after the move and the lookup, which
    // still need v.
    objUnref(v);
    return made;
}

} // namespace

// Must run again after a change of depth, since the tables and colours hold values at the depth of
// the last run. Each run also puts the matte maximum, the solid colour and the eight boxes back to
// their defaults, so colours stored by the operator are lost.
void ProcessInit() {
    const int bits = ClrGetBitPerChnl();
    if (bits != 8 && bits != 12) AssertFail("0");
    // The matte thresholds reach the channel limit.
    const float limit = bits == 12 ? 4095.0f : 255.0f;
    AutoMatteMin.maximum = limit;
    AutoMatteMax.value = AutoMatteMax.maximum = limit;
    // The tables from their 8-bit values, widened at 12 bits; so a change of depth between
    // tests or runs never widens twice.
    const bool twelve = bits == 12;
    auto at = [twelve](ProcessRGB c) {
        return twelve ? ProcessRGB{Widen(c.r), Widen(c.g), Widen(c.b)} : c;
    };
    for (int s = 0; s < 2; s++) {
        for (int i = 0; i < 6; i++)
            ProcessSmpteBottom[s][i] = at(kSmpteBottom[s][i]);
        for (int i = 0; i < 8; i++) {
            ProcessPalSteps[s][i] = twelve ? Widen(kPalSteps[s][i]) : kPalSteps[s][i];
            ProcessBars[s][i] = at(kBars[s][i]);
        }
    }
    for (int i = 0; i < 8; i++) {
        const ProcessRGB c = at(kBoxes[i]);
        ColorFrameBox[i] = {uint16_t(c.r), uint16_t(c.g), uint16_t(c.b), 0};
    }
    ColorFrameColor = twelve ? ProcessColour{4095, 4095, 4095, 0} : ProcessColour{255, 255, 255, 0};
}

// Divides width into k parts that add up to it exactly. Each part is the rounded distance from the
// sum so far to the ideal edge, so rounding errors do not pile up: 100 over 8 gives 12, 13, 12,
// 13, 12, 13, 12, 13. rint sends the halves to the even number in the default rounding mode. k
// must be at least 1.
void ProcessBarWidths(int width, int k, int* widths) {
    int sum = 0;
    for (int i = 0; i < k - 1; i++) {
        widths[i] = int(std::rint(float(width) / float(k) * float(i + 1) - float(sum)));
        sum += widths[i];
    }
    // The last part takes what is left, whatever the rounding did before it.
    widths[k - 1] = width - sum;
}

void ProcessSrand48(long seed) {
    // Seeds as srand48 does: the low 32 bits of the seed go above a fixed 0x330E, so a seed of 100
    // gives the state 0x64330E.
    State = ((uint64_t(seed) & 0xFFFFFFFFULL) << 16) | 0x330E;
}

double ProcessDrand48() {
    State = (kA * State + kC) & kMask;
    // Scales the 48-bit state into 0 up to, but not including, 1; a double holds it without
    // rounding.
    return std::ldexp(double(State), -48);
}

uint64_t ProcessLcgState() {
    return State;
}

// Gives the state after n draws in about log2(n) steps, without touching State. An n of 0 returns
// x unchanged when x is within 48 bits.
uint64_t ProcessLcgJump(uint64_t x, uint64_t n) {
    // x_n = A x + C with (A, C) the n-fold composition of (a, c), by squaring.
    uint64_t A = 1, C = 0, a = kA, c = kC;
    while (n) {
        // For n = 5, binary 101, the one-step and the four-step maps are combined.
        if (n & 1) {
            A = (A * a) & kMask;
            C = (C * a + c) & kMask;
        }
        // Doubles the step: a(ax + c) + c = a*a*x + c(a + 1). c must be updated first, because it
        // needs the old a.
        c = (c * (a + 1)) & kMask;
        a = (a * a) & kMask;
        n >>= 1;
    }
    return (A * x + C) & kMask;
}

// Kind 0 is mono noise, 1 colour noise. The buffer must hold a whole RGB frame at the current
// depth.
void ProcessNoise(void* buffer, int kind) {
    const int bits = ClrGetBitPerChnl();
    if ((kind != 0 && kind != 1) || (bits != 8 && bits != 12)) AssertFail("0");
    const long pixels = long(FrameWidth) * FrameHeight;
    NoiseJob job{static_cast<uint8_t*>(buffer), kind, bits, State};
    MpForkVar(NoiseBand, int(pixels), &job);
    // The bands worked on copies of the state, so it is moved on here past the draws they used.
    // The next ProcessDrand48 then continues as if the picture had been drawn in one pass.
    State = ProcessLcgJump(State, uint64_t(pixels) * (kind ? 3 : 1));
}

// Builds a new noise picture from rows of an old one, which costs one draw per row instead of one
// or three per pixel. The two buffers must be different, as memcpy does not allow overlap and
// later rows still read the source.
void ProcessShuffleRows(const void* first, void* out) {
    const long W = FrameWidth, P = long(FrameWidth) * FrameHeight;
    const int bytes = ClrGetBytePerPixel(CLR_FMT_RGB);
    for (int r = 0; r < FrameHeight; r++) {
        // A start may fall in the middle of a row. The draw is below 1, so s stays under P - W and
        // the W pixels copied end inside the frame.
        const long s = long(ProcessDrand48() * double(P - W));
        std::memcpy(static_cast<uint8_t*>(out) + r * W * bytes,
                    static_cast<const uint8_t*>(first) + s * bytes, size_t(W * bytes));
    }
}

void ProcessSmpteBars(void* buffer, int mode) {
    if (ProcessBars[1][0].r == 0) ProcessInit(); // before start-up ran it
    // Mode 3 takes the first set and any other value the second; the caller sorts the modes.
    const int set = mode == 3 ? 0 : 1;
    DrawBars(buffer, ProcessSmpteBottom[set], 6, ProcessBars[set]);
}

void ProcessPalBars(void* buffer, int mode) {
    if (ProcessBars[1][0].r == 0) ProcessInit();
    const int set = mode == 5 ? 0 : 1;
    ProcessRGB steps[8];
    for (int i = 0; i < 8; i++)
        steps[i] = {ProcessPalSteps[set][i], ProcessPalSteps[set][i], ProcessPalSteps[set][i]};
    DrawBars(buffer, steps, 8, ProcessBars[set]);
}

// When set, may change the default audio parameters before a tone is made; a result that is not
// usable is replaced by the defaults.
void (*ProcessingToneParams)(AudioParams* params) = nullptr;

void ProcessingTone(ClipRecord* clip, int toneType, int count) {
    static const struct {
        double frequency;
        const char* name;
    } tones[] = {
        {60, "60Hz Tone"}, {400, "400Hz Tone"}, {1000, "1kHz Tone"}, {10000, "10kHz Tone"}};
    // A clip without a SoftClip has nothing to hang the sound track on and stays silent, as does
    // tone type 0.
    if (!clip || !clip->SoftClip || toneType < 1 || toneType > 4) return;
    AudioParams params = audioDefaultParams();
    if (ProcessingToneParams) ProcessingToneParams(&params);
    if (!audioParamsUsable(params)) params = audioDefaultParams();
    int fps = clip->fps;
    // A clip without a rate of its own takes the page's rate, or 30 when that is not set either,
    // which also keeps the division below from a zero.
    if (fps <= 0) fps = FramesPerSecondNumeric.value > 0 ? FramesPerSecondNumeric.value : 30;
    // Counts samples over all channels, multiplying before dividing so that no fraction is lost
    // early: 100 frames at 25 fps with 2 channels at 48000 Hz make 384000.
    const long length = long(count) * params.channels * params.outputRate / fps;
    // Level 16384 of a 16-bit full scale.
    MoClip* tone =
        SoftAToneCreate(&params, tones[toneType - 1].frequency, 16384.0 / 32768.0, int(length));
    // The track takes the new clip's only reference.
    if (tone) setSoftAudioClip(clip->SoftClip, tone, tones[toneType - 1].name, 0, 1);
}

// Solid colours and bars store one frame and make a virtual clip that shows it count times; noise
// stores a frame of its own for each entry. Null comes back for a bad mode or count, or when no
// clip could be made.
ClipRecord* ProcessDoColorFrame(int count, int mode, ProcessRGB colour, int reel, int pos,
                                int toneType) {
    if (mode < 0 || mode > 6 || count <= 0) return nullptr;
    // The clip takes the name of what it shows, as the page's mode row reads.
    static const char* const names[] = {"solid colour",  "mono noise",     "colour noise",
                                        "SMPTE bars 75", "SMPTE bars 100", "PAL bars 75",
                                        "PAL bars 100"};
    MessageDisplay(MSG_COLOR_FRAMES, count);
    if (mode == 0 || mode >= 3) {
        // Black uses a fixed frame of the store, so nothing is allocated or written for it, and
        // its reference is not dropped below.
        int frame = BLACK_FRAME;
        if (mode != 0 || colour.r || colour.g || colour.b) {
            frame = allocFreeFrame();
            // Raised before a clip exists, so there is nothing to take back.
            if (frame < 0) Error(ERR_SIGNAL_NO_FREE_FRAME);
            if (mode == 0) {
                IP_Clear_Buffer(
                    FrameA, CLR_FMT_RGB,
                    IpColour16{uint16_t(colour.r), uint16_t(colour.g), uint16_t(colour.b), 0});
            } else if (mode <= 4) {
                ProcessSmpteBars(FrameA, mode);
            } else {
                ProcessPalBars(FrameA, mode);
            }
            WriteFrame(frame, FrameA);
        }
        ClipRecord* made = VirtualClip(frame, count, reel, pos);
        // The clip holds its own references; the allocation's goes.
        if (frame != BLACK_FRAME) decFrameRef(frame);
        ClipNameNew(made, names[mode], nullptr, nullptr);
        // Only the bars get a tone; the tone type is ignored for a solid colour and for noise.
        if (made && mode >= 3) ProcessingTone(made, toneType, count);
        ClipProcessDone("COLOR FRAME", made);
        return made;
    }
    ClipRecord* made = ReelAllocateClip(reel, 0, pos);
    if (!made) return nullptr;
    ClipNameNew(made, names[mode], nullptr, nullptr);
    ProcessTimerRecord timer;
    ProcessTimerStart(&timer, count);
    // Seeding with the count makes the noise repeatable: the same count and mode at the same frame
    // size and depth give the same clip.
    ProcessSrand48(count);
    // The full noise picture is drawn once. FrameA stays unchanged after that, and each later
    // frame is shuffled from it into FrameB.
    ProcessNoise(FrameA, mode == 1 ? 0 : 1);
    for (int i = 0; i < count; i++) {
        ProcessTime(&timer);
        MessageDisplay(MSG_NOISE_PROGRESS, count, i, double(timer.average),
                       double(timer.minutes * 60 + timer.seconds));
        const int frame = allocFreeFrame();
        if (frame < 0) {
            // The frames made so far are already entered in the clip, which is not deleted here.
            ClipProcessEnded("COLOR FRAME", i + 1, count, made);
            Error(ERR_SIGNAL_NO_FREE_FRAME);
        }
        if (i > 0) ProcessShuffleRows(FrameA, FrameB);
        // The picture is written before the clip gets its entry, so no entry points at a frame
        // without its picture.
        WriteFrame(frame, i == 0 ? FrameA : FrameB);
        ClipAllocateFrames(made, 1);
        // The entry takes over the reference from allocFreeFrame, so unlike the virtual clip's
        // frame it is not dropped here.
        ClipFramePtr->No = frame;
        // Asked after the frame is entered, so a stop at i = 3 leaves a clip of four whole frames.
        if (ProcessUserInterrupt && ProcessUserInterrupt()) {
            short r, p;
            if (ReelFindClip(made, &r, &p)) ReelCenterClip(r, p, 0);
            ClipProcessStopped("COLOR FRAME", i + 1, count, made);
        }
    }
    ClipProcessDone("COLOR FRAME", made);
    return made;
}
