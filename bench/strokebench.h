// Shared by the stroke benchmarks: the paint page's screen opened on a pbuffer of the test
// server's display (a viewer on the frame in the viewer's band, the stroke settings table and
// hooks, the frame buffer type in a small pool, and optionally the software accumulation).
#pragma once

#include "display/graphics.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/ipinit.h"
#include "ip/ipsoftacc.h"
#include "menu/viewing.h"
#include "paint/paintbuf.h"
#include "paint/paintbuftest.h"
#include "strokes/accumdrawable.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"
#include "testsupport/testsupport.h"

#include <cstddef>
#include <memory>

namespace strokebench {

constexpr int FW = 1920, FH = 1080;
constexpr int SW = 2048, SH = 1440; // the viewer's band (rows 315 up) holds the frame

struct Screen {
    std::unique_ptr<AccumulationDrawable> drawable;
    std::unique_ptr<SmallPaintPool> pool;
    std::unique_ptr<IpSoftAccumulatorScope> accumulator;
    ViewingRecord* viewer = nullptr;

    // poolBuffers frames in the pool, frameBuffers of them allocated as the frame type; false
    // without the pbuffer or the viewer.
    bool Open(int poolBuffers, int frameBuffers, bool softAccumulation) {
        drawable = std::make_unique<AccumulationDrawable>(testsupport::OpenTestDisplay(), SW, SH);
        if (!drawable->ok) return false;
        ClrSetDepth(8, 0);
        StrokeSettingsUseTable();
        StrokesInstallHooks();
        GraphicsMaxX = SW - 1, GraphicsMaxY = SH - 1;
        GraphicsZoomMin = GraphicsZoomMag = 1;
        FrameWidth = FW, FrameHeight = FH;
        glViewport(0, 0, SW, SH);
        viewer = ViewingOpen(FW, FH, 0);
        if (softAccumulation) {
            IP_FrameWidth = FW, IP_FrameHeight = FH, IP_FramePixelSize = FW * FH;
            accumulator = std::make_unique<IpSoftAccumulatorScope>();
        }
        pool = std::make_unique<SmallPaintPool>(size_t(FW) * FH * 4, poolBuffers);
        PaintRegisterBufType(PAINT_BUF_FRAME, FW, FH, 8, CLR_FMT_RGBA);
        if (frameBuffers > 0) PaintAllocateBuffers(PAINT_BUF_FRAME, frameBuffers);
        return viewer != nullptr;
    }
};

} // namespace strokebench
