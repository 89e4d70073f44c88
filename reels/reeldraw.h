// Drawing the reels: each clip is a row (or column) of small pictures of its frames, made from
// the frames' proxies (or the frames themselves on a partition without proxy slots), with the
// frame label (number or timecode), the clip's name label and the frame-state tags; the page
// display styles ("Current", "Initial", "Blank", "Reels") that decide whether a page shows them.
#pragma once

#include "reels/reels.h"

#include <cstdint>

constexpr int REEL_LABEL_BAND = 24;   // below the pictures of a horizontal reel: the frame label
constexpr int REEL_LABEL_HEIGHT = 16; // a label strip laid over a picture
constexpr int REEL_PICTURE_MAX_WIDTH = 720, REEL_PICTURE_MAX_HEIGHT = 288;

// Entry flags the pictures show.
constexpr uint32_t CLIP_FRAME_MARK_START = 0x08, CLIP_FRAME_MARK_END = 0x10;
constexpr uint32_t CLIP_FRAME_TICK = 0x20, CLIP_FRAME_SIDE_BAR = 0x40;
constexpr uint32_t CLIP_FRAME_DISSOLVE = 0x80, CLIP_FRAME_TIMEWARP = 0x100;
constexpr uint32_t CLIP_FRAME_COMMITTED = 0x200, CLIP_FRAME_RANGE = 0x400;
constexpr uint32_t CLIP_FRAME_STATE_2 = 0x1000;

extern int SoftEditMenuEnabled; // the soft-edit panel of reel 19 is active

// The size of a proxy picture at a zoom: proxy width x zoom (x the display's pixel aspect when
// ProxyAspectEnable) at most 720, proxy height x zoom at most 288, truncated. A program without
// a partition draws pictures of a 4:3 proxy of 180 x 135.
void FramesPictureSize(float zoom, int* width, int* height);
// The zoom of a reel's pictures: the reel's height less the label band over the proxy height on
// a horizontal reel, its width less a margin over the proxy width on a vertical one.
float ReelZoom(int reel);
// The reel's picture size and the step from one picture to the next along the reel.
void ReelPictureSize(int reel, int* width, int* height);
int ReelPictureStep(int reel);

// The frame label of an entry (index counted from 0; labels count from 1) by the label bits of
// mode (0x1C): frame numbers, source or record timecode or both. shortForm: a short label for a
// narrow picture. Answers buffer (at least 64 bytes).
char* GetClipTimeStamp(ClipRecord* clip, int index, int mode, char* buffer, short shortForm);
// The name label of an entry by the name bits of ClipDisplayMode (0x03) with its tags.
void ClipNameLabel(const ClipRecord* clip, int index, char* buffer, int size);

// Draws the picture of the clip's entry at (x, y) (lower left corner, GL window coordinates)
// and then its labels. highlight: 0 none, 1 to 4 the colour of the position bar; offset is
// printed with a highlight of 2 or more.
void FramesVideolaDisplay(ClipRecord* clip, int index, int reel, int vertical, float zoom, int x,
                          int y, int highlight, int offset);
// The labels and marks of a picture of that size.
void FramesVideolaNumberDisplay(ClipRecord* clip, int index, int reel, int vertical, int x, int y,
                                int width, int height, int highlight, int offset);

// The parts of a horizontal reel. At its left end the reel's number on a tab whose upper half
// shows the reels before it on every page and whose lower half those after it; either side of
// its pictures an arrow that scrolls the reel back or on by a clip. A reel too narrow or upright
// has pictures alone.
constexpr int REEL_TAB_WIDTH = 44, REEL_ARROW_WIDTH = 28;
enum ReelPart {
    REEL_PART_OUTSIDE = -1,
    REEL_PART_PICTURES = 0,
    REEL_PART_EARLIER, // the tab's upper half
    REEL_PART_LATER,   // the tab's lower half
    REEL_PART_BACK,    // the arrow left of the pictures
    REEL_PART_ON,      // the arrow at the right end
};
bool ReelHasControls(int reel);
ReelPart ReelPartAt(int reel, int x, int y);

// One reel: blank its area; draw it into the current buffer; draw it now on the screen.
void ReelBlank(int reel);
void ReelDraw(int reel);
void ReelUpdate(int reel);
// The draw function of reel items: the reel the item shows, drawn over the item's box with the
// rest of the page (so a page redrawn while it waits for a pick shows its clips), and the page's
// screen-edge swipes armed.
void ReelItemDraw();
// Every visible reel now, when a redraw was asked for (ReelReDraw) and the page shows reels.
void ReelsRedrawPending();
// Whether a reel shows on pages that do not place it themselves; a reel marked dirty is redrawn
// with the next pending redraw.
void ReelSetDefaultVisibility(int reel, int visible);
void ReelDisplayDirty(int reel, short dirty);
// Saves and clears, then restores, the visible flags of the 20 reels (a page that covers them).
void ReelPushReset();
void ReelPopReset();

// Around a change of the reels' layout (picture size, field, aspect): record each desktop reel's
// centred clip and frame; afterwards forget the cached picture, centre reels 0-17 again on what
// they showed and redraw the page.
void ChangeReelMenu();
void ResetReelPositions();

// The page display styles: a non-zero row becomes the current style; the style's function runs
// and its result is answered (0 for "Current", which has none). Every full page redraw calls it.
int DisplayScreen(int row);
int DisplayStyleCurrent();
