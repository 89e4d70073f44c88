// The graphics forms of the averages and compounds; see processinggl.h. Frames go into the
// accumulation buffer as the filter's graphics path puts them (ipscreen/screenaccum.h), so the
// sums are as exact as the buffer's 16-bit steps, also on Mesa's sRGB window buffers.
#include "batch/processinggl.h"

#include <algorithm>
#include <cstring>

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "batch/processing.h"
#include "display/graphics.h"
#include "display/tiling.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "ipscreen/screenaccum.h"
#include "reels/reels.h"

int32_t ProcessGraphicsAccumulation = 1;

namespace {

constexpr int ERR_GRAPHICS_PEN = 6;

// The tiling over the whole frame without margins and the accumulation's GL state, for the
// life of the object: an error on the way gives both back.
struct WholeFrameTiles {
    Rect saved;
    int ml, mr, mt, mb;
    bool encoded;
    WholeFrameTiles() : saved(*TileGetActiveRegion()) {
        TileGetMargin(&ml, &mr, &mt, &mb);
        const Rect whole{0, 0, FrameWidth - 1, FrameHeight - 1};
        TileSetMargin(0, 0, 0, 0);
        TileSetActiveRegion(&whole);
        encoded = ScreenAccumEncoded();
        ScreenAccumBegin(encoded);
        // The tiles are drawn over the screen's back buffer: the reels are drawn again whole.
        ReelReDraw = 2;
    }
    ~WholeFrameTiles() {
        ScreenAccumEnd();
        TileSetMargin(ml, mr, mt, mb);
        TileSetActiveRegion(&saved);
    }
    WholeFrameTiles(const WholeFrameTiles&) = delete;
    WholeFrameTiles& operator=(const WholeFrameTiles&) = delete;

    ScreenAccumImage image;
    // Source frame i of clip (clamped) into tile t with weight w.
    void Add(const ClipRecord* clip, int i, int t, float w) {
        ReadFrame(clip->table[std::clamp(i, 0, int(clip->Frames) - 1)].No, FrameA);
        ScreenAccumPrepare(&image, FrameA, long(FrameWidth) * FrameHeight * 3, CLR_FMT_RGB,
                           encoded);
        ScreenAccumAdd(image, t, 0, 0, w, false);
    }
    void Return(int t, void* out, bool keep) {
        const Rect whole{0, 0, FrameWidth - 1, FrameHeight - 1};
        ScreenAccumReturn(t, 1.0f, out, CLR_FMT_RGB, FrameWidth, whole, false, keep);
    }
};

} // namespace

namespace {

// "ProcessingAccumulation graphics" (the default) or "memory".
void AccumulationKeyword() {
    ProcessGraphicsAccumulation = !(EvalChar[1] && std::strcmp(EvalChar[1], "memory") == 0);
}

const FlexCommand kCommands[] = {{"ProcessingAccumulation", 1, 0, AccumulationKeyword},
                                 {"", 0, 0, nullptr}};

} // namespace

int ProcessingConfig(const char* line) {
    return ConfigParseCommands(line, kCommands);
}

bool ProcessUseGraphics() {
    return ProcessGraphicsAccumulation && GraphicsInitFlag && GraphicsAcbuf &&
           ClrGetBitPerChnl() == 8;
}

void ProcessGraphicsMean(const ClipRecord* clip, const int* indices, const int* weights, int n,
                         void* out) {
    double total = 0;
    for (int k = 0; k < n; k++)
        total += weights[k];
    WholeFrameTiles tiles;
    for (int t = TileFirst(); t <= TileLast(); t++) {
        ScreenAccumTile(t);
        for (int k = 0; k < n; k++)
            tiles.Add(clip, indices[k], t, float(weights[k] / total));
        tiles.Return(t, out, false);
        ScreenAccumTileDone(t);
    }
}

void ProcessGraphicsRunningBox(const ClipRecord* front, NewClipRun* run, int n, int centred) {
    const int frames = front->Frames;
    const float b = 1.0f / float(n);
    // The window of output frame 0 before its entering frame: frame 0 for the indices below 0,
    // then (centred) the frames up to the one entering first.
    const int held = centred ? n / 2 : n - 1;
    const int ahead = centred ? (n % 2 ? n / 2 : n / 2 - 1) : 0;
    const int enter = centred ? ahead : 0, leave = centred ? -(n / 2) : -(n - 1);
    std::vector<int> made(size_t(frames), -1);
    WholeFrameTiles tiles;
    const int count = TileGetNbTiles();
    for (int t = TileFirst(); t <= TileLast(); t++) {
        ScreenAccumTile(t);
        // Each frame is added as often as it counts, and taken off as often: the buffer's
        // steps cancel exactly and the window does not drift along the clip.
        for (int k = 0; k < held; k++) {
            if (k == 0)
                tiles.Add(front, 0, t, b);
            else
                ScreenAccumAdd(tiles.image, t, 0, 0, b, false); // frame 0 once more, not read again
        }
        for (int k = 0; k < ahead; k++)
            tiles.Add(front, k, t, b);
        for (int i = 0; i < frames; i++) {
            run->Progress(i);
            tiles.Add(front, i + enter, t, b);
            if (t == TileFirst()) {
                tiles.Return(t, run->Cached(&front->table[i], &made[size_t(i)]), true);
            } else {
                ReadFrame(made[size_t(i)], FrameC);
                tiles.Return(t, FrameC, true);
                WriteFrame(made[size_t(i)], FrameC);
            }
            tiles.Add(front, i + leave, t, -b);
            if (run->interrupt && run->interrupt()) {
                if (count == 1) run->Stop();
                run->Flush();
                // Every tile runs over the whole clip: no frame is whole yet.
                short r, p;
                if (run->out && ReelFindClip(run->out, &r, &p)) ClipDelete(r, p);
                run->out = nullptr;
                Error(ERR_GRAPHICS_PEN);
            }
        }
        ScreenAccumTileDone(t);
        // The frames the first tile made are written before later tiles read them back.
        run->Flush();
    }
}
