// The play page without a screen: what a refused Play leaves behind.
#include "edit/playpage.h"

// Before X's headers, whose None macro would otherwise take the test library's type of that name.
#include <gtest/gtest.h>

#include "base/error.h"
#include "display/xgraphics.h"
#include "edit/play.h"
#include "menu/viewing.h"
#include "reels/roles.h"

namespace {

// Play with nothing to play is refused, and the page it was pressed on keeps its own viewer
// current: the player's viewer, of another size, must not take the frames the page shows next.
TEST(PlayPage, ARefusedPlayLeavesThePagesViewerCurrent) {
    GraphicsWidth = 1280;
    GraphicsHeight = 1024;
    GraphicsMaxX = 1279;
    GraphicsMaxY = 1022;
    ViewingRecord* player = ViewingOpen(360, 288, 0);
    ViewingRecord* page = ViewingOpen(720, 576, 0);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(page, nullptr);
    ViewingRecord* const before = PlayViewer;
    PlayViewer = player;
    const int clip = DestinationClip;
    for (int reel : {0, -1, 99}) {
        DestinationClip = reel == 0 ? -1 : 0;
        ViewingSetViewer(page, nullptr, 0);
        int raised = -1;
        try {
            Play(reel);
        } catch (const ErrorJump& j) {
            raised = j.number;
        }
        EXPECT_EQ(raised, 591) << reel;
        EXPECT_EQ(ViewingGetCurrentViewer(), page) << reel;
        EXPECT_FALSE(PlayPageOpen()) << reel;
    }
    DestinationClip = clip;
    PlayViewer = before;
    ViewingClose(page);
    ViewingClose(player);
}

// Leaving the play page in full resolution takes the player back to proxy frames: the viewer left
// current is one of the proxy frames' size, so the next frame the player shows fits it.
TEST(PlayPage, LeavingInFullResolutionLeavesAViewerOfTheProxyFramesSize) {
    GraphicsWidth = 1280;
    GraphicsHeight = 1024;
    GraphicsMaxX = 1279;
    GraphicsMaxY = 1022;
    ViewingRecord* const before[4] = {PlayViewerProxy0, PlayViewerProxy1, PlayViewerFull0,
                                      PlayViewerFull1};
    PlayViewerProxy0 = ViewingOpen(360, 288, 0);
    PlayViewerProxy1 = ViewingOpen(360, 288, 0);
    PlayViewerFull0 = ViewingOpen(720, 576, 0);
    PlayViewerFull1 = ViewingOpen(720, 576, 0);
    PlayBuildHeaders(720, 576, 130, 360, 288, 130);
    PlayHires = PlayPrevHires = 1;
    PlaySelectFrameHeader();
    PlayViewer = PlayViewerFull1;
    ViewingSetViewer(PlayViewer, nullptr, 0);
    PlayFromPlayPage = 1;
    EndPlay();
    EXPECT_EQ(PlayHires, 0);
    int w = 0, h = 0;
    ViewingGetImageBuffer(&w, &h);
    EXPECT_EQ(w, PlayFrameHeader->width);
    EXPECT_EQ(h, PlayFrameHeader->height);
    EXPECT_EQ(ViewingGetCurrentViewer(), PlayViewer);
    for (ViewingRecord* v : {PlayViewerProxy0, PlayViewerProxy1, PlayViewerFull0, PlayViewerFull1})
        ViewingClose(v);
    PlayViewerProxy0 = before[0];
    PlayViewerProxy1 = before[1];
    PlayViewerFull0 = before[2];
    PlayViewerFull1 = before[3];
    PlayViewer = nullptr;
    PlayFromPlayPage = 0;
}

} // namespace
