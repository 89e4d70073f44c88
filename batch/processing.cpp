// The processing page's processes (see processing.h). In software the averages and compounds
// sum their frames with integer weights in a wide accumulator of their own and divide with
// rounding, so they need no software accumulation buffer; their graphics forms are in
// processinggl.cpp.
#include "batch/processing.h"

#include "batch/newclip.h"
#include "batch/processinggl.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/message.h"
#include "display/pointer.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "ip/ipcolour.h"
#include "ip/ipmatte.h"
#include "ip/iponeimg.h"
#include "ip/iptwoimg.h"
#include "reels/reels.h"

int32_t AverageType = 0, AverageWhichFrames = 0;
NumericRecord AverageOver = {2, 1, 1000, 1}, CompoundOver = {2, 1, 1000, 1};
NumericRecord PosteriseLevel = {2, 1, 255, 1};
int32_t FlipMode = 0, LogicOpsMode = 0, PosteriseMode = 0, Check12Enable = 0;
NumericFloatRecord AutoMatteMin = {0, 0, 255, 1}, AutoMatteMax = {255, 0, 255, 1};
NumericFloatRecord AutoMatteGain = {100, 0, 1000, 1};
int (*ProcessingUserInterrupt)() = PointerGetUserInterrupt;
int64_t Check12Sums[3] = {0, 0, 0};

namespace {

constexpr int ERR_NO_COMPOUND = 510, ERR_CHECK12_DEPTH = 511;
constexpr int MSG_AVERAGE = 205, MSG_COMPOUND = 206, MSG_FLIP = 207, MSG_LOGIC = 208,
              MSG_AUTOMATTE = 209, MSG_MONO = 210, MSG_NEGATIVE = 211, MSG_POSTERISE = 212,
              MSG_TO_YUV = 215, MSG_FROM_YUV = 216, MSG_CHECK12 = 217, MSG_CHECK12_SUMS = 218;

void NeedProcessFrames(const ClipRecord* c, const char* what) {
    NewClipNeedFrames(c, 1, what);
}

long Samples() {
    return long(FrameWidth) * FrameHeight * 3;
}

// A run polled with the page's interrupt, its new clip named after source with the process's
// suffix.
struct ProcessRun : NewClipRun {
    ProcessRun(const ClipRecord* source, const char* suffix, int reel, int pos, int msg, int count)
        : NewClipRun(source, reel, pos, msg, count, ProcessingUserInterrupt, "PROCESSING", suffix) {
    }
};

// Reads source frame i (clamped) as channel values.
void ReadValues(const ClipRecord* c, int i, std::vector<int32_t>& v) {
    ReadFrame(c->table[std::clamp(i, 0, int(c->Frames) - 1)].No, FrameA);
    const long n = Samples();
    v.resize(size_t(n));
    if (ClrGetBitPerChnl() == 12) {
        const uint16_t* p = static_cast<const uint16_t*>(FrameA);
        for (long k = 0; k < n; k++)
            v[size_t(k)] = p[k] >> 4;
    } else {
        const uint8_t* p = static_cast<const uint8_t*>(FrameA);
        for (long k = 0; k < n; k++)
            v[size_t(k)] = p[k];
    }
}

// sum / total rounded into a frame buffer at the program's depth.
void StoreAverage(const std::vector<int64_t>& sum, int64_t total, void* into) {
    const long n = Samples();
    if (ClrGetBitPerChnl() == 12) {
        uint16_t* p = static_cast<uint16_t*>(into);
        for (long k = 0; k < n; k++)
            p[k] = uint16_t(((sum[size_t(k)] + total / 2) / total) << 4);
    } else {
        uint8_t* p = static_cast<uint8_t*>(into);
        for (long k = 0; k < n; k++)
            p[k] = uint8_t((sum[size_t(k)] + total / 2) / total);
    }
}

} // namespace

void ProcessAverageWindow(int n, int weighted, int centred, int* weights, int* offset) {
    *offset = centred ? -(n / 2) : -(n - 1);
    for (int i = 0; i < n; i++) {
        if (!weighted)
            weights[i] = 1;
        else if (!centred)
            weights[i] = i + 1;
        else
            weights[i] = i < n / 2 ? i + 1 : n - i;
    }
}

ClipRecord* ProcessAverageClip(const ClipRecord* front, int reel, int pos) {
    NeedProcessFrames(front, "AVERAGE");
    const int frames = front->Frames, n = std::clamp(AverageOver.value, 1, 1000);
    std::vector<int> weights(static_cast<size_t>(n));
    int offset = 0;
    ProcessAverageWindow(n, AverageType, AverageWhichFrames, weights.data(), &offset);
    int64_t total = 0;
    for (int w : weights)
        total += w;
    ProcessRun run(front, "_avg", reel, pos, MSG_AVERAGE, frames);
    if (ProcessUseGraphics()) {
        if (AverageType == 0) {
            ProcessGraphicsRunningBox(front, &run, n, AverageWhichFrames);
            return run.Done();
        }
        std::vector<int> indices(static_cast<size_t>(n));
        for (int out = 0; out < frames; out++) {
            run.Progress(out);
            for (int i = 0; i < n; i++)
                indices[size_t(i)] = out + offset + i;
            ProcessGraphicsMean(front, indices.data(), weights.data(), n,
                                run.Cached(&front->table[out]));
            run.Poll();
        }
        return run.Done();
    }
    std::vector<int64_t> sum(static_cast<size_t>(Samples()));
    std::vector<int32_t> v;
    // Adds the source frame at index i (clamped) times w into the sums.
    auto add = [&](int i, int64_t w) {
        ReadValues(front, i, v);
        for (size_t k = 0; k < sum.size(); k++)
            sum[k] += w * v[k];
    };
    for (int out = 0; out < frames; out++) {
        run.Progress(out);
        if (AverageType == 0 && out > 0) {
            // The running box slides: the frame leaving the window out, the one entering in.
            // The sums are exact integers, so this is the window's sum whatever its length;
            // where both are the same frame (the clip's ends repeated) nothing changes.
            const int leaving = std::clamp(out - 1 + offset, 0, frames - 1);
            const int entering = std::clamp(out + offset + n - 1, 0, frames - 1);
            if (leaving != entering) {
                add(leaving, -1);
                add(entering, 1);
            }
        } else {
            // The whole window: each frame read once with the weights of all its places (the
            // first and last frames repeat outwards).
            if (out == 0 || AverageType != 0) std::fill(sum.begin(), sum.end(), 0);
            std::vector<int64_t> at(static_cast<size_t>(frames), 0);
            for (int i = 0; i < n; i++)
                at[size_t(std::clamp(out + offset + i, 0, frames - 1))] += weights[size_t(i)];
            for (int i = 0; i < frames; i++)
                if (at[size_t(i)]) add(i, at[size_t(i)]);
        }
        StoreAverage(sum, total, run.Cached(&front->table[out]));
        run.Poll();
    }
    return run.Done();
}

ClipRecord* ProcessCompoundClip(const ClipRecord* front, int reel, int pos) {
    NeedProcessFrames(front, "COMPOUND");
    const int m = std::max(1, CompoundOver.value), count = front->Frames / m;
    if (count == 0) Error(ERR_NO_COMPOUND, int(front->Frames), m);
    ProcessRun run(front, "_compound", reel, pos, MSG_COMPOUND, count);
    if (ProcessUseGraphics()) {
        std::vector<int> indices(static_cast<size_t>(m)), ones(static_cast<size_t>(m), 1);
        for (int out = 0; out < count; out++) {
            run.Progress(out);
            for (int i = 0; i < m; i++)
                indices[size_t(i)] = out * m + i;
            ProcessGraphicsMean(front, indices.data(), ones.data(), m, run.Cached(nullptr));
            run.Poll();
        }
        return run.Done();
    }
    std::vector<int64_t> sum(static_cast<size_t>(Samples()));
    std::vector<int32_t> v;
    for (int out = 0; out < count; out++) {
        run.Progress(out);
        std::fill(sum.begin(), sum.end(), 0);
        for (int i = 0; i < m; i++) {
            ReadValues(front, out * m + i, v);
            for (size_t k = 0; k < sum.size(); k++)
                sum[k] += v[k];
        }
        StoreAverage(sum, m, run.Cached(nullptr));
        run.Poll();
    }
    return run.Done();
}

void ProcessCheck12Frame(const void* source, void* marker, int depth, int counts[3]) {
    const size_t samples = size_t(FrameWidth) * size_t(FrameHeight) * 3;
    FrameHeader s, d;
    if (depth == 12) {
        FrameHeaderInit(&s, const_cast<void*>(source), CLR_FMT_RGB, 12, FrameWidth, FrameHeight);
        FrameHeaderInit(&d, marker, CLR_FMT_RGB, 12, FrameWidth, FrameHeight);
        IP_Check12_Buffer(&s, &d, &counts[0], &counts[1], &counts[2]);
        return;
    }
    // An 8-bit frame is checked as the program widens 8-bit levels to 12 bits (the top nibble
    // copied into the low one), its marker brought back to 8 bits: the check then says which
    // levels of the material a 12-bit program would take for widened ones.
    std::vector<uint16_t> wide(samples), marks(samples);
    const auto* bytes = static_cast<const uint8_t*>(source);
    for (size_t i = 0; i < samples; i++)
        wide[i] = uint16_t(((bytes[i] << 4) | (bytes[i] >> 4)) << 4);
    FrameHeaderInit(&s, wide.data(), CLR_FMT_RGB, 12, FrameWidth, FrameHeight);
    FrameHeaderInit(&d, marks.data(), CLR_FMT_RGB, 12, FrameWidth, FrameHeight);
    IP_Check12_Buffer(&s, &d, &counts[0], &counts[1], &counts[2]);
    auto* out = static_cast<uint8_t*>(marker);
    for (size_t i = 0; i < samples; i++)
        out[i] = uint8_t(marks[i] >> 8);
}

ClipRecord* ProcessSingleClip(ProcessKind kind, const ClipRecord* front, int reel, int pos) {
    NeedProcessFrames(front, "PROCESS");
    // The check reads 16-bit sample words: at a depth of neither 8 nor 12 bits there is no
    // sample it could read, and the operator gets an error instead of a stopped program.
    const int depth = ClrGetBitPerChnl();
    if (kind == PROCESS_CHECK12 && depth != 12 && depth != 8) Error(ERR_CHECK12_DEPTH, depth);
    static const int messages[] = {MSG_FLIP,      MSG_AUTOMATTE, MSG_MONO,     MSG_NEGATIVE,
                                   MSG_POSTERISE, MSG_TO_YUV,    MSG_FROM_YUV, MSG_CHECK12};
    static const char* const suffixes[] = {"_flip", "_matte", "_mono", "_neg",
                                           "_post", "_yuv",   "_rgb",  "_check"};
    const int frames = front->Frames;
    ProcessRun run(front, suffixes[kind], reel, pos, messages[kind], frames);
    if (kind == PROCESS_CHECK12) std::fill(Check12Sums, Check12Sums + 3, 0);
    int previousSource = -1, previousMade = -1;
    for (int i = 0; i < frames; i++) {
        run.Progress(i);
        const ClipFrameRecord& src = front->table[i];
        if (src.No == previousSource && previousMade >= 0) {
            // A held frame: the frame made for it once more.
            incFrameRef(previousMade);
            ClipAllocateFrames(run.out, 1);
            *ClipFramePtr = src;
            ClipFramePtr->No = previousMade;
            continue;
        }
        ReadFrame(src.No, FrameA);
        // The conversions to and from YUV write their frames directly; the others compute into
        // the write cache.
        const bool direct = kind == PROCESS_TO_YUV || kind == PROCESS_FROM_YUV;
        int made = -1;
        void* out = direct ? FrameB : run.Cached(&src, &made);
        int hard = 0;
        switch (kind) {
        case PROCESS_FLIP:
            hard = IP_Flip_Buffer(FrameA, out, CLR_FMT_RGB, std::clamp(FlipMode, 0, 2) + 1);
            break;
        case PROCESS_AUTOMATTE:
            hard = IP_AutoMatte(FrameA, out, CLR_FMT_RGB, AutoMatteMin.value, AutoMatteMax.value,
                                AutoMatteGain.value);
            break;
        case PROCESS_MONOCHROME:
            hard = IP_Monochrome_Buffer(FrameA, out, CLR_FMT_RGB);
            break;
        case PROCESS_NEGATIVE:
            hard = IP_Negative_Buffer(FrameA, out, CLR_FMT_RGB);
            break;
        case PROCESS_POSTERISE: {
            const int l = PosteriseLevel.value;
            IP_PosteriseYUV_Buffer(FrameA, out, CLR_FMT_RGB, PosteriseMode == 2 ? 256 : l,
                                   PosteriseMode == 1 ? 256 : l);
            break;
        }
        case PROCESS_TO_YUV:
            IP_RGB_to_YUV_Buffer(FrameA, CLR_FMT_RGB, FrameB, CLR_FMT_YUV);
            break;
        case PROCESS_FROM_YUV:
            IP_YUV_to_RGB_Buffer(FrameA, CLR_FMT_YUV, FrameB, CLR_FMT_RGB);
            break;
        case PROCESS_CHECK12: {
            int c[3] = {0, 0, 0};
            ProcessCheck12Frame(FrameA, out, depth, c);
            for (int k = 0; k < 3; k++)
                Check12Sums[k] += c[k];
            break;
        }
        }
        if (hard) ReelReDraw = 2;
        previousMade = direct ? run.Write(FrameB, &src) : made;
        previousSource = src.No;
        run.Poll();
    }
    ClipRecord* clip = run.Done();
    if (kind == PROCESS_CHECK12)
        MessageDisplay(MSG_CHECK12_SUMS, double(Check12Sums[0]), double(Check12Sums[1]),
                       double(Check12Sums[2]));
    return clip;
}

ClipRecord* ProcessLogicOpsClip(const ClipRecord* front, const ClipRecord* back, int reel,
                                int pos) {
    NeedProcessFrames(front, "LOGIC OPS");
    NeedProcessFrames(back, "LOGIC OPS");
    const int count = std::min(front->Frames, back->Frames);
    ProcessRun run(front, "_logic", reel, pos, MSG_LOGIC, count);
    for (int i = 0; i < count; i++) {
        run.Progress(i);
        ReadFrame(front->table[i].No, FrameA);
        ReadFrame(back->table[i].No, FrameB);
        int hard = 0;
        switch (LogicOpsMode) {
        case 1:
            hard = IP_Subtract_Buffer(FrameB, FrameA, FrameC, CLR_FMT_RGB);
            break;
        case 2:
            hard = IP_Multiply_Buffer(FrameA, FrameB, FrameC, CLR_FMT_RGB);
            break;
        case 3:
            hard = IP_Max_Buffer(FrameA, FrameB, FrameC, CLR_FMT_RGB);
            break;
        case 4:
            hard = IP_Min_Buffer(FrameA, FrameB, FrameC, CLR_FMT_RGB);
            break;
        default:
            hard = IP_Add_Buffer(FrameA, FrameB, FrameC, CLR_FMT_RGB);
        }
        if (hard) ReelReDraw = 2;
        run.Write(FrameC, &front->table[i]);
        run.Poll();
    }
    return run.Done();
}

void ProcessAutoMatteLimits() {
    if (AutoMatteMin.value > AutoMatteMax.value)
        AutoMatteMin.value = std::max(0.0f, AutoMatteMax.value - 1.0f);
}
