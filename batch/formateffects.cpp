// The format effects and the quick composite (see formateffects.h).
#include "batch/formateffects.h"

#include "batch/newclip.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "base/message.h"
#include "base/programflags.h"
#include "base/videostandard.h"
#include "display/pointer.h"
#include "foundation/KqIntervalTimer.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "ip/ipcopy.h"
#include "ip/ipinterlace.h"
#include "ip/iptwoimg.h"
#include "reels/reels.h"

// Builds new clips from existing ones by working on fields, channels or the order of frames. Each
// effect first checks that its clips are long enough, then opens a Run, goes through the source
// entries and finishes with Done, which gives the new clip. A frame whose picture changes is read
// into the shared buffers FrameA to FrameD, worked on there and written; one that is only moved is
// shared by its number, without touching pixels. The settings below are read while an effect runs.
// Because the buffers, the field dominance and the blending tables are program-wide, only one
// effect can run at a time.
int DeInterlaceInterp = 1;
int FieldMergeLevel = 100;
// Back frames placed after each front frame; values below 1 count as 1.
int InterleaveSpacing = 1;
// Held between 1 and the number of frames when used, so no dealt clip is empty.
int DealClips = 2;
// 0 red, 1 green, 2 blue; values outside are clamped to the nearest.
int SeparationType = 0;
// Both are percentages, divided by 100 before the matte table is computed.
float CompositeBgRemoval = 100, CompositeFrontOpacity = 100;
int CompositeInvertMatte = 0, CompositeMode = 0;
int CompositeChannel = 2;
// Handed to NewClipRun as a Run is constructed, so a replacement has to be in place before the
// effect starts.
int (*FormatUserInterrupt)() = PointerGetUserInterrupt;

namespace {

constexpr int MSG_REVERSE = 220, MSG_DEINTERLACE = 221, MSG_INTERLACE = 222, MSG_MERGE = 223,
              MSG_SEPARATION = 224, MSG_COMBINATION = 225, MSG_COMPRESS = 226, MSG_EXPAND = 227,
              MSG_COMPOSITE = 275;

// Describes a buffer at the current depth and frame size. The effects do this once before their
// loop and then refill the same buffers, so depth and size must not change during a run.
FrameHeader Describe(void* buffer) {
    FrameHeader fh;
    FrameHeaderInit(&fh, buffer, CLR_FMT_RGB, ClrGetBitPerChnl(), FrameWidth, FrameHeight);
    return fh;
}

void NeedFrames(const ClipRecord* c, int least, const char* effect) {
    NewClipNeedFrames(c, least, effect);
}

// A run polled with the page's interrupt.
// The new clip is named after source with the effect's suffix, or as asked.
struct Run : NewClipRun {
    // The name comes either from source and suffix or, whole, from asked; a caller that gives
    // asked passes null for the other two.
    Run(const ClipRecord* source, const char* suffix, int reel, int pos, int msg, int count,
        const char* asked = nullptr, const char* page = "FORMAT")
        : NewClipRun(source, reel, pos, msg, count, FormatUserInterrupt, page, suffix, asked) {}
    void Write(void* buffer, const ClipFrameRecord& entry) { NewClipRun::Write(buffer, &entry); }
};

// An index past the end reads the last frame: with 3 frames, i = 5 reads entry 2. That is how the
// composite holds its shorter clips. An empty clip would give index -1, so NeedFrames has to come
// first.
void Read(const ClipRecord* c, int i, void* buffer) {
    ReadFrame(c->table[std::min(i, int(c->Frames) - 1)].No, buffer);
}

} // namespace

// Pairs the second field of each frame with the first field of the next, so n frames give n - 1.
// Three frames give two: field 2 of frame 0 with field 1 of frame 1, then field 2 of frame 1 with
// field 1 of frame 2. FrameB carries the second field from one pass to the next; the first pass
// only fills it.
ClipRecord* FormatReverseDominanceClip(const ClipRecord* front, int reel, int pos) {
    NeedFrames(front, 1, "REVERSE DOMINANCE");
    const int n = front->Frames;
    Run run(front, "_rdom", reel, pos, MSG_REVERSE, n - 1);
    // The whole step of a frame, its read and write, and its field work; gone however the run
    // ends, printed after a whole run with the speed option.
    struct Profiler {
        KqHwProfiler* p;
        explicit Profiler(const char* name) : p(createHwProfiler(name)) {}
        ~Profiler() { destroyHwProfiler(p); }
        Profiler(const Profiler&) = delete;
        Profiler& operator=(const Profiler&) = delete;
    };
    Profiler frameTime("Frame Time"), ioTime("I/O Time"), cpuTime("Cpu Time");
    FrameHeader a = Describe(FrameA), b = Describe(FrameB), c = Describe(FrameC),
                d = Describe(FrameD);
    for (int i = 0; i < n; i++) {
        startHwProfiler(frameTime.p);
        startHwProfiler(ioTime.p);
        Read(front, i, FrameA);
        stopHwProfiler(ioTime.p);
        if (i >= 1) {
            run.Progress(i - 1);
            startHwProfiler(cpuTime.p);
            IP_DeInterlace_Buffer(&a, &c, 1, 0);
            // Flipped for the interlace alone and put back straight after, because the
            // de-interlace calls must see the program's own setting. Nothing between the two flips
            // polls for an interrupt, so a stopped run can't leave it reversed.
            VideoFieldDominance = !VideoFieldDominance;
            IP_Interlace_Buffer(&b, &c, &d);
            VideoFieldDominance = !VideoFieldDominance;
            stopHwProfiler(cpuTime.p);
            startHwProfiler(ioTime.p);
            run.Write(FrameD, front->table[i]);
            stopHwProfiler(ioTime.p);
        }
        // Has to follow the interlace above, since it overwrites FrameB, which until then holds
        // the previous frame's second field. This is the second stretch of field work in the same
        // cycle.
        startHwProfiler(cpuTime.p);
        IP_DeInterlace_Buffer(&a, &b, 2, 0);
        stopHwProfiler(cpuTime.p);
        stopHwProfiler(frameTime.p);
        for (Profiler* p : {&frameTime, &ioTime, &cpuTime})
            endCycleHwProfiler(p->p);
        // Polled after the timers' cycle is closed. The first pass has written nothing yet and
        // doesn't poll.
        if (i >= 1) run.Poll();
    }
    if (Speed) {
        std::fputs("*** Reverse dominance profiling ***\n\n", stdout);
        std::fflush(stdout);
        for (Profiler* p : {&frameTime, &ioTime, &cpuTime})
            printHwProfiler(p->p);
    }
    return run.Done();
}

// Makes two frames from each source frame, one per field, so the clip is twice as long. The output
// index is 2 * i + field - 1: frame 3 gives frames 6 and 7.
ClipRecord* FormatDeInterlaceClip(const ClipRecord* front, int reel, int pos) {
    NeedFrames(front, 1, "DE-INTERLACE");
    const int n = front->Frames;
    Run run(front, "_deint", reel, pos, MSG_DEINTERLACE, 2 * n);
    FrameHeader a = Describe(FrameA), b = Describe(FrameB);
    for (int i = 0; i < n; i++) {
        Read(front, i, FrameA);
        for (int field = 1; field <= 2; field++) {
            run.Progress(2 * i + field - 1);
            IP_DeInterlace_Buffer(&a, &b, field, DeInterlaceInterp);
            // A copy of the source entry with its flags cleared; the source clip itself stays as
            // it was.
            ClipFrameRecord entry = front->table[i];
            entry.flags = 0;
            run.Write(FrameB, entry);
        }
        run.Poll();
    }
    return run.Done();
}

// Joins frames two by two, so the clip is half as long. Of an odd number the last is left out: 5
// frames give 2 pairs. The result is built in FrameB over its own input, which is read again for
// the next pair.
ClipRecord* FormatInterlaceClip(const ClipRecord* front, int reel, int pos) {
    NeedFrames(front, 2, "INTERLACE");
    const int pairs = front->Frames / 2;
    Run run(front, "_int", reel, pos, MSG_INTERLACE, pairs);
    FrameHeader a = Describe(FrameA), b = Describe(FrameB);
    for (int k = 0; k < pairs; k++) {
        run.Progress(k);
        Read(front, 2 * k, FrameA);
        Read(front, 2 * k + 1, FrameB);
        IP_Interlace_Buffer(&a, &b, &b);
        // The entry of the frame whose lines make the first field.
        run.Write(FrameB, front->table[2 * k]);
        run.Poll();
    }
    return run.Done();
}

// Merges the fields within each frame, working only once on a run of entries with the same frame
// number. Numbers 7, 7, 9, 7 give a merge, a share and two more merges, as only the entry just
// before is compared.
ClipRecord* FormatFieldMergeClip(const ClipRecord* front, int reel, int pos) {
    NeedFrames(front, 1, "FIELD MERGE");
    const int n = front->Frames;
    Run run(front, "_merge", reel, pos, MSG_MERGE, n);
    FrameHeader a = Describe(FrameA), b = Describe(FrameB);
    int previous = -1, merged = -1;
    for (int i = 0; i < n; i++) {
        run.Progress(i);
        const ClipFrameRecord& src = front->table[i];
        if (src.No != previous || merged < 0) {
            Read(front, i, FrameA);
            IP_FieldMerge_Buffer(&a, &b, FieldMergeLevel);
            run.Write(FrameB, src);
            // The number of the frame just written, taken from the last entry of the new clip, so
            // that repeats can point to it.
            merged = run.out->table[run.out->Frames - 1].No;
            previous = src.No;
        } else {
            // A held frame: the picture merged last, once more.
            ClipFrameRecord e = src;
            e.No = merged;
            run.Share(e);
        }
        run.Poll();
    }
    return run.Done();
}

// Places one front frame, then up to InterleaveSpacing back frames, until either clip runs out;
// what is left of the other is dropped. With spacing 2, a front of 2 and a back of 5 give f0 b0 b1
// f1 b2 b3. Frames are shared, not copied.
ClipRecord* FormatInterleaveClip(const ClipRecord* front, const ClipRecord* back, int reel,
                                 int pos) {
    NeedFrames(front, 1, "INTERLEAVE");
    NeedFrames(back, 1, "INTERLEAVE");
    Run run(front, "_ileave", reel, pos, 0, 0);
    const int s = std::max(1, InterleaveSpacing);
    int f = 0, b = 0;
    while (f < front->Frames && b < back->Frames) {
        // The new entry takes only the frame number; its other members start at zero rather than
        // following the source.
        run.Share(ClipFrameRecord{front->table[f++].No, 0, {}, 0, 0});
        for (int k = 0; k < s && b < back->Frames; k++)
            run.Share(ClipFrameRecord{back->table[b++].No, 0, {}, 0, 0});
    }
    return run.Done();
}

// Deals the frames in turn, like cards: 5 frames into 2 clips give 0, 2, 4 and 1, 3. The return
// value counts every clip made, even beyond max, while made receives only the first max of them,
// so a caller must not read past max.
int FormatDealClips(const ClipRecord* front, int reel, int pos, ClipRecord** made, int max) {
    NeedFrames(front, 1, "DEAL");
    const int n = front->Frames, c = std::min(n, std::max(1, DealClips));
    int count = 0;
    for (int j = 0; j < c; j++) {
        Run run(front, "_deal", reel, pos, 0, 0);
        for (int i = j; i < n; i += c)
            run.Share(front->table[i]);
        ClipRecord* dealt = run.Done();
        if (count < max) made[count] = dealt;
        count++;
    }
    return count;
}

// Copies the chosen channel over the other two within FrameA, which leaves a picture with three
// equal channels. For type 1, green goes into red and blue.
ClipRecord* FormatSeparationClip(const ClipRecord* front, int reel, int pos) {
    NeedFrames(front, 1, "SEPARATION");
    static const char* const names[] = {"red", "green", "blue"};
    const int type = std::clamp(SeparationType, 0, 2);
    const int from[] = {CLR_RED, CLR_GREEN, CLR_BLUE};
    const int to[] = {CLR_GREEN | CLR_BLUE, CLR_RED | CLR_BLUE, CLR_RED | CLR_GREEN};
    const int n = front->Frames;
    Run run(nullptr, nullptr, reel, pos, MSG_SEPARATION, n,
            (std::string(names[type]) + " separation").c_str());
    for (int i = 0; i < n; i++) {
        run.Progress(i);
        Read(front, i, FrameA);
        if (IP_CopyChannel_Buffer(FrameA, CLR_FMT_RGB, from[type], FrameA, CLR_FMT_RGB, to[type]))
            ReelReDraw = 2;
        run.Write(FrameA, front->table[i]);
        run.Poll();
    }
    return run.Done();
}

// Builds each frame from red of the front, green of the back and blue of the matte clip, all at
// the same index. It stops with the shortest clip, so no frame is held.
ClipRecord* FormatCombinationClip(const ClipRecord* front, const ClipRecord* back,
                                  const ClipRecord* matte, int reel, int pos) {
    NeedFrames(front, 1, "COMBINATION");
    NeedFrames(back, 1, "COMBINATION");
    NeedFrames(matte, 1, "COMBINATION");
    const int count = std::min({front->Frames, back->Frames, matte->Frames});
    Run run(front, "_comb", reel, pos, MSG_COMBINATION, front->Frames);
    for (int i = 0; i < count; i++) {
        run.Progress(i);
        Read(front, i, FrameA);
        Read(back, i, FrameB);
        Read(matte, i, FrameC);
        bool hard =
            IP_CopyChannel_Buffer(FrameA, CLR_FMT_RGB, CLR_RED, FrameD, CLR_FMT_RGB, CLR_RED);
        // Joined with |= rather than ||, which would skip the remaining copies once one had
        // returned nonzero.
        hard |=
            IP_CopyChannel_Buffer(FrameB, CLR_FMT_RGB, CLR_GREEN, FrameD, CLR_FMT_RGB, CLR_GREEN);
        hard |= IP_CopyChannel_Buffer(FrameC, CLR_FMT_RGB, CLR_BLUE, FrameD, CLR_FMT_RGB, CLR_BLUE);
        if (hard) ReelReDraw = 2;
        run.Write(FrameD, front->table[i]);
        run.Poll();
    }
    return run.Done();
}

// Turns every 4 frames into 5. From A B C D it makes A, A with B, B with C, C and D: the whole
// frames are shared and the two mixed ones are interlaced and written. The buffers carry pixels
// from one case to the next, so the frames must be taken in order.
ClipRecord* FormatFilmExpandClip(const ClipRecord* front, int reel, int pos) {
    NeedFrames(front, 1, "FILM EXPAND");
    const int n = front->Frames;
    Run run(front, "_expand", reel, pos, MSG_EXPAND, 5 * n / 4);
    FrameHeader a = Describe(FrameA), b = Describe(FrameB);
    for (int i = 0; i < n; i++) {
        // Counts frames made, not read, because the two drift apart; before the first one there
        // may be no clip yet.
        run.Progress(run.out ? run.out->Frames : 0);
        const ClipFrameRecord& e = front->table[i];
        switch (i % 4) {
        case 0:
            run.Share(e);
            // The shared frame is read all the same, as the next case needs its lines.
            Read(front, i, FrameA);
            break;
        case 1:
            Read(front, i, FrameB);
            // The result goes into FrameA so that FrameB keeps this frame whole for the next case.
            IP_Interlace_Buffer(&a, &b, &a);
            run.Write(FrameA, e);
            break;
        case 2:
            Read(front, i, FrameA);
            IP_Interlace_Buffer(&b, &a, &a);
            run.Write(FrameA, e);
            run.Share(e);
            break;
        default:
            run.Share(e);
        }
        run.Poll();
    }
    return run.Done();
}

// Turns every 5 frames into 4, undoing the expansion when picked is the whole frame after the two
// mixed ones. From there three frames are shared, the fourth is only read, and the fifth is
// interlaced with it. On A, AB, BC, C, D with picked 3, AB and BC give B back and the result is A
// B C D.
ClipRecord* FormatFilmCompressClip(const ClipRecord* front, int picked, int reel, int pos) {
    NeedFrames(front, 1, "FILM COMPRESS");
    const int n = front->Frames;
    // Chosen so that the picked frame has phase 0: picked 7 gives shift 3, and (7 + 3) % 5 is 0.
    // The inner + 5 keeps a negative index in range.
    const int shift = (5 - ((picked % 5) + 5) % 5) % 5;
    auto phase = [shift](int i) { return (i + shift) % 5; };
    Run run(front, "_compress", reel, pos, MSG_COMPRESS, 4 * n / 5);
    FrameHeader a = Describe(FrameA), b = Describe(FrameB);
    // A clip that begins at phase 4 lacks the frame it would be joined with, and FrameA would hold
    // some earlier picture, so that first frame is skipped.
    for (int i = phase(0) == 4 ? 1 : 0; i < n; i++) {
        const ClipFrameRecord& e = front->table[i];
        switch (phase(i)) {
        case 0:
        case 1:
        case 2:
            run.Progress(run.out ? run.out->Frames : 0);
            run.Share(e);
            break;
        case 3:
            Read(front, i, FrameA);
            break;
        default:
            run.Progress(run.out ? run.out->Frames : 0);
            Read(front, i, FrameB);
            // The first field comes from this frame and the second from the one before, the
            // reverse of their order in the clip.
            IP_Interlace_Buffer(&b, &a, &b);
            run.Write(FrameB, e);
            run.Poll();
        }
    }
    return run.Done();
}

// Runs to the length of the longest clip, while the shorter ones hold their last frame through
// Read.
ClipRecord* EffectsCompositeClip(const ClipRecord* front, const ClipRecord* back,
                                 const ClipRecord* matte, int reel, int pos) {
    NeedFrames(front, 1, "COMPOSITE");
    NeedFrames(back, 1, "COMPOSITE");
    NeedFrames(matte, 1, "COMPOSITE");
    const int count = std::max({front->Frames, back->Frames, matte->Frames});
    Run run(front, "_comp", reel, pos, MSG_COMPOSITE, count, nullptr, "COMPOSITE");
    IP_AllocBlendingTables();
    // Frees the tables however the function is left, including by an exception during the loop.
    struct Tables {
        ~Tables() { IP_FreeBlendingTables(); }
    } tables;
    // Computed once before the loop, so every frame uses the same settings.
    IP_MatteComputeTable(CompositeFrontOpacity / 100.0f, CompositeBgRemoval / 100.0f,
                         CompositeInvertMatte, CompositeMode);
    for (int i = 0; i < count; i++) {
        run.Progress(i);
        Read(front, i, FrameA);
        Read(back, i, FrameB);
        Read(matte, i, FrameC);
        IP_ApplyMatteTable_Buffer(FrameA, FrameB, FrameC, FrameD, CLR_FMT_RGB, 1);
        // The entry index needs the same limit as Read, since the front may be shorter than the
        // result.
        run.Write(FrameD, front->table[std::min(i, int(front->Frames) - 1)]);
        run.Poll();
    }
    return run.Done();
}
