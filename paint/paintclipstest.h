// Test helper: the paint page's clip side on a file-backed framestore (one per test suite), with
// the buffers the frames are loaded into and saved from taken afresh for every test, and the
// page's flags and numerics at their start values. The engine's hooks that starting the clips
// sets (the undo copies) are given back at the end, so that a later test of the program paints
// without them, as it would alone.
#pragma once

#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "paint/paintbuf.h"
#include "paint/paintframes.h"
#include "paint/paintraster.h"
#include "paint/paintroster.h"
#include "paint/paintstate.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"

#include <gtest/gtest.h>

class PaintClipsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { store = new ClipStoreForTest(); }
    static void TearDownTestSuite() {
        delete store;
        store = nullptr;
    }
    void SetUp() override {
        engineHooks = PaintEngineHook;
        ReelsClear();
        RolesClear();
        PaintInitBufMgt();
        ASSERT_EQ(PaintRegisterBufType(PAINT_BUF_FRAME, FrameWidth, FrameHeight, _ClrBitPerChnl, 6),
                  1);
        ASSERT_EQ(PaintAllocateBuffers(PAINT_BUF_FRAME, 8), 8);
        PaintDestinationPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        PaintFrontPBuf = PaintBackPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        PaintUndoPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        PaintMaskPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        PaintUndoMaskPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        CanvasModified = MaskModified = ScreenModified = 0;
        PaintReverseMask = 0;
        MaskMode = PAINT_MASK_OFF;
        PaintBoth = 0;
        PaintMenu = PAINT_MENU_RASTER;
        PaintFrameNumeric = {1, 1, 1, 1};
        PaintFramesNumeric = {1, 1, 1, 1};
    }
    void TearDown() override {
        if (paintNoClipRefFrameAllocated) PaintEndClips(3, nullptr);
        // As the page ends: every role forgotten (those the test's steps took too), then the
        // manager shut down.
        PaintReleaseStartBuffers();
        ReelsClear();
        RolesClear();
        PaintEngineHook = engineHooks;
    }
    PaintEngineHooks engineHooks{};
    static inline ClipStoreForTest* store = nullptr;
};
