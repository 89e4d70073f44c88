// The play page: opening and closing the player on a view clip (from a reel, or from an effect
// page showing its result or its front clip), the four play viewers and the screen-edge swipe
// between the two layouts, the source (memory or read-ahead) and resolution switches, the value
// displays and the page's function table.
#pragma once

#include <cstdint>

struct ClipRecord;
struct MenuFunctionRecord;
struct ViewingRecord;

extern ViewingRecord *PlayViewerProxy0, *PlayViewerProxy1, *PlayViewerFull0, *PlayViewerFull1;
extern ViewingRecord* PlayViewer;
extern int32_t PlaySwipeState;
extern int32_t PlayFromPlayPage;
extern int32_t PlayBuffersSaved;
extern void (*PlayReturnFunction)();
extern int32_t PlayReelRedraw;
extern int32_t PlayPrevHires;
extern int32_t PlayResSize, PlayBWFull;
extern int32_t SoftEditButtonOn;
extern int32_t ShowSoftEditButton;
extern MenuFunctionRecord PlayMenuFunctions[];

// What the page reaches above it: the soft-edit page's opening and closing of the play page
// (the "Play" and "EndPlay" items) and its reel. Empty until the soft-edit page exists: the
// items then open the page on the destination reel's centred clip and close it directly.
struct PlayPageHookTable {
    void (*softEditMenuInit)();
    void (*softEditMenuUnInit)();
    void (*softEditLoadReel)();
    // The soft-edit hot keys, offered every key the play viewers take first: true when taken.
    int (*softEditKeyEvent)(int key);
};
extern PlayPageHookTable PlayPageHooks;

void PlayInit();
void PlayUnInit();
void Play(int reel);
void PlayDestination(void (*onReturn)(), int saveBuffers);
void PlayFront(void (*onReturn)(), int saveBuffers);
void EndPlay();
void PlaySetViewerClip(ClipRecord* clip);
void PlayResetViewer(int frameCount, int = 0, int = 0);
void RefreshViewer();
void PlayStopAnoyingProcess();
void PlayDisplaySwitch();
void PlaySourceChange();
void PlayResSizeChange();
void PlaySoftEditToggle();
void PlaySwipeLayout();
void PlayEnterCommon();
void DisplayPlayFrame();
void DisplayPlayFrames();
void DisplayPlayFps();
void PlayDisplayTimeLine();
void PlayDrawViewer();
// The numeric editor's phase callbacks of the frame and rate items.
void PlayFrameNC(int phase);
void PlayFpsNC(int phase);
// The page is open.
bool PlayPageOpen();
