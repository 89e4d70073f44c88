// The pictures of the reels: one frame's proxy scaled to the reel's picture size (kept in the
// proxy buffer so that redrawing an unchanged reel reads nothing from the framestore), its
// outline, position bar and stack, its labels and tags; whole reels; the page display styles.
#include "reels/reeldraw.h"

#include "base/eval.h"
#include "base/settings.h"
#include "clip/timecode.h"
#include "display/glformats.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "frame/framehead.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/storage.h"
#include "ip/ipzoom.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"
#include "menu/menudrawn.h"
#include "reels/clipselect.h"
#include "reels/cliptimecode.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// Draws the reels in layers. DisplayScreen or ReelsRedrawPending decides what is redrawn, ReelDraw
// works out which slots lie near the reel's centre, FramesVideolaDisplay draws one slot's picture
// with its marks and labels, and FetchPicture fills the shared proxy buffer that the picture is
// drawn from. That buffer holds a single picture at a time, so it has to be drawn before the next
// is fetched. ReelReDraw carries redraw requests between these layers, and the size functions are
// shared so that zoom, picture size and slot step agree.
int SoftEditMenuEnabled = 0;

namespace {

// Used while no proxy size is set, so that the reel layout still has usable, non-zero dimensions
// to divide by.
constexpr int NOMINAL_PROXY_WIDTH = 180, NOMINAL_PROXY_HEIGHT = 135;
constexpr int STACK_STRIPS = 5, STACK_DEPTH = 4, STACK_STEP = 5;
// Where the reel label look puts its text inside its box: inset from each side, and up from the
// bottom.
constexpr int LABEL_MARGIN = 4, LABEL_BASELINE = 3;

int CurrentStyle = 0;    // DisplayList row shown now
bool ShowsReels = false; // the page shown draws reels: the Reels style, or Reel items of its own
int16_t CachedWidth = 0; // size of the picture held for CurrentVideolaProxy
int16_t CachedHeight = 0;
int16_t VisibleStack[4][REEL_MAX];
int VisibleDepth = 0;
bool DefaultVisible[REEL_MAX];
bool Dirty[REEL_MAX];

bool HavePartition() {
    return getCurrentPartitionManager() && ProxyBuffer && IP_Buffer;
}

void ProxySize(int* w, int* h) {
    if (ProxyWidth > 0 && ProxyHeight > 0) {
        *w = ProxyWidth;
        *h = ProxyHeight;
    } else {
        *w = NOMINAL_PROXY_WIDTH;
        *h = NOMINAL_PROXY_HEIGHT;
    }
}

void Colour(int index) {
    // Colours are packed with red in the top byte, then green and blue; the lowest byte is
    // ignored. 0xFF800000 gives 255, 128, 0.
    const uint32_t c = MenuColorDisplayed(index);
    glColor3ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8));
}

void Fill(int x, int y, int w, int h) {
    glRecti(x, y, x + w, y + h);
}

void Outline(int x, int y, int w, int h) {
    // The far corner is the box's last pixel, so the outline lies on the box itself. A box 10 wide
    // at x = 5 is outlined from 5 to 14, while Fill passes 15 because glRecti takes the far edge
    // as a boundary.
    kqOutRecti(x, y, x + w - 1, y + h - 1);
}

// Depth-131 proxies (4 bytes a pixel) point-sampled into the picture, in 8.8 fixed point. With a
// full-colour display one field is used; otherwise every row, dithered in groups of four pixels
// to break up banding.
void PointSample(const uint8_t* src, int sw, int sh, uint8_t* dst, int w, int h) {
    // Source pixels per picture pixel, in 256ths: 180 columns into 90 gives a step of 512, two
    // source pixels. The max guards against dividing by zero.
    const int xs = sw * 256 / std::max(1, w), ys = sh * 256 / std::max(1, h);
    static const int pattern[2][4] = {{0, 0, 6, -6}, {6, -6, 0, 0}};
    for (int r = 0, y = 0; r < h; ++r, y += ys) {
        // Halving and doubling again always lands on an even row, which is what keeps to one
        // field. At a step of 256, r = 3 gives y = 768 and so row 2, where the other branch reads
        // row 3.
        const int row = GraphicsRGB ? std::min(sh - 1, 2 * (y / 512)) : std::min(sh - 1, y / 256);
        const uint8_t* in = src + size_t(row) * sw * 4;
        uint8_t* out = dst + size_t(r) * w * 4;
        for (int c = 0; c < w; ++c) {
            const uint8_t* p = in + size_t(std::min(sw - 1, c * xs / 256)) * 4;
            uint8_t* q = out + size_t(c) * 4;
            std::memcpy(q, p, 4);
            if (GraphicsRGB) continue;
            // The offsets alternate between pixel pairs on odd and even rows and add up to zero
            // over each group of four, so the average brightness holds except where a value is
            // clamped. The fourth byte is copied undithered.
            const int d = pattern[r & 1][c & 3];
            for (int k = 0; k < 3; ++k)
                q[k] = uint8_t(std::clamp(int(p[k]) + d, 0, 255));
        }
    }
}

bool ScaleFrom(void* src, int sw, int sh, int code, int w, int h, int fieldMode) {
    FrameHeader from, to;
    // Source and destination headers share layout and bit depth in each case, so the zoom changes
    // only the size. The depth code alone selects them, and 133 and 134 are handled alike.
    switch (code) {
    case 130:
        FrameHeaderInit(&from, src, CLR_FMT_RGB, 8, sw, sh);
        FrameHeaderInit(&to, ProxyBuffer, CLR_FMT_RGB, 8, w, h);
        break;
    case 131:
        FrameHeaderInit(&from, src, CLR_FMT_RGBA, 8, sw, sh);
        FrameHeaderInit(&to, ProxyBuffer, CLR_FMT_RGBA, 8, w, h);
        break;
    case 132:
        FrameHeaderInit(&from, src, CLR_FMT_RGBA, 12, sw, sh);
        FrameHeaderInit(&to, ProxyBuffer, CLR_FMT_RGBA, 12, w, h);
        break;
    case 133:
    case 134:
        FrameHeaderInit(&from, src, CLR_FMT_RGB, 12, sw, sh);
        FrameHeaderInit(&to, ProxyBuffer, CLR_FMT_RGB, 12, w, h);
        break;
    default:
        return false; // no scaling known: the buffer stays as it is
    }
    // Checked before anything is written: a picture too big for the shared buffer is refused
    // rather than scaled past its end.
    if (size_t(to.size) > ProxyBufferSize) return false;
    IP_Zoom_Buffer(&from, &to, 0, fieldMode);
    return true;
}

// Fetches and scales the frame into the proxy buffer; the read's result (0 done).
int FetchPicture(int frame, int w, int h, int* code) {
    // The cached picture is known only by frame number and size. Code that changes a frame's
    // pixels or how pictures are made must set CurrentVideolaProxy to -1, as ResetReelPositions
    // does, or the old picture is drawn again.
    if (CurrentVideolaProxy == frame && CachedWidth == w && CachedHeight == h) {
        *code = Proxys ? ProxyDepth : FrameDepth;
        return 0;
    }
    int r;
    if (Proxys) {
        *code = ProxyDepth;
        r = ReadProxyL(IP_Buffer, frame, ProxyBuffer);
        if (r == 0) {
            if (ProxyDepth == 131)
                PointSample(static_cast<uint8_t*>(IP_Buffer), ProxyWidth, ProxyHeight,
                            static_cast<uint8_t*>(ProxyBuffer), w, h);
            else if (ProxyDepth == 130 || ProxyDepth == 132 || ProxyDepth == 134)
                ScaleFrom(IP_Buffer, ProxyWidth, ProxyHeight, ProxyDepth, w, h,
                          VIDEO_NON_INTERLACED_ENUM);
        }
    } else {
        *code = FrameDepth;
        r = ReadVideoFrame(IP_Buffer, frame, ProxyBuffer);
        // The proxy mode names the field the pictures are made of (3: both).
        const int field = ProxyType == 1   ? VIDEO_FIELD_1_ENUM
                          : ProxyType == 2 ? VIDEO_FIELD_2_ENUM
                                           : VIDEO_NON_INTERLACED_ENUM;
        if (r == 0) ScaleFrom(IP_Buffer, FrameWidth, FrameHeight, FrameDepth, w, h, field);
    }
    if (r != 0) {
        // After a failed read the buffer's contents can't be relied on, so the cache is dropped
        // and the next call reads again.
        CurrentVideolaProxy = -1;
        return r;
    }
    // The key is set only after a successful read, and all three values together: the buffer can
    // serve a later call only at exactly this size.
    CurrentVideolaProxy = int16_t(frame);
    CachedWidth = int16_t(w);
    CachedHeight = int16_t(h);
    return 0;
}

void LabelAt(int look, int x, int y, int w, int h, const char* text, int colour) {
    // A negative look means that the menu has no such button, so nothing is drawn. Empty text also
    // draws nothing, not even the box.
    if (look < 0 || !text || !*text) return;
    MenuDrawItem(look, 0, x, y, w, h, text, 0, 0, colour, 0);
}

// The frame label under a picture of a horizontal reel. A label wider than the look leaves
// room for inside a narrow picture (the short reels of the deck pages) is drawn whole, centred
// on the picture's box, as long as it stays clear of the next picture's; only a longer one is
// cut to the box.
void FrameLabelBelow(int x, int y, int w, int h, int spacing, const char* text, int colour) {
    const int look = MenuHorizontalFrameTcodeButton;
    if (look < 0 || !text || !*text) return;
    const unsigned font = MenuFonts[0].font;
    const int whole = font ? kqGetStrWidth(&font, text) : 0;
    // With w = 60 and spacing 10, a text up to 52 wide fits inside the margins and takes the
    // normal path, 53 to 68 is drawn whole over the box, and 69 or more is cut. A width of 0, as
    // when there is no font, also takes the normal path.
    if (whole <= 0 || whole + 2 * LABEL_MARGIN <= w || whole > w + spacing - 2) {
        LabelAt(look, x, y, w, h, text, colour);
        return;
    }
    // A single space rather than an empty string, because LabelAt returns early on empty text and
    // the box would be missing.
    LabelAt(look, x, y, w, h, " ", colour); // the box alone
    Colour(colour);
    MenuPrintAt(font, x + (w - whole) / 2, y + LABEL_BASELINE, "%s", text);
}

void PositionBar(const ClipRecord* c, int index, int vertical, int x, int y, int w, int h,
                 int highlight) {
    // The clip must have at least two frames, as the divisor is Frames - 1; FramesVideolaDisplay
    // checks this before calling. With w = 102, 5 frames and index 2 the bar ends at x + 52, and
    // on the last frame it reaches x + w.
    const int end = x + 2 + (w - 2) * index / (c->Frames - 1);
    static const uint8_t colours[5][3] = {
        {223, 207, 0}, {239, 255, 0}, {255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
    const uint8_t* rgb = colours[0];
    // Vertical reels only tell highlighted from not, while horizontal ones give each highlight
    // from 1 to 4 its own colour. Other values keep the first colour.
    if (vertical)
        rgb = highlight ? colours[1] : colours[0];
    else if (highlight >= 1 && highlight <= 4)
        rgb = colours[highlight];
    glColor3ubv(rgb);
    const int barY = vertical ? y + h - 2 : y;
    glRecti(x + 1, barY, end, barY + 2);
    if (!vertical && highlight && (c->table[index].flags & CLIP_FRAME_RANGE)) {
        glColor3ub(0, 0, 0);
        for (int i = 0; i <= index; ++i)
            if (c->table[i].flags & CLIP_FRAME_TICK) {
                // The same formula as the bar's end, so a tick sits exactly where the bar ended
                // when that frame was the current one.
                const int tx = x + 2 + (w - 2) * i / (c->Frames - 1);
                glRecti(tx, barY, tx + 1, barY + 5);
            }
    }
}

// The pile of frames of a collapsed clip: strips of the picture behind it.
void Stack(const ClipRecord* c, int vertical, int x, int y, int w, int h) {
    // One strip for each frame behind the shown one, up to five: a clip of 3 frames gets 2 strips.
    const int strips = std::min(c->Frames - 1, STACK_STRIPS);
    for (int i = 1; i <= strips; ++i) {
        int sx = x, sy = y, sw = w, sh = h;
        // Strips are 4 deep at a pitch of 5, which leaves one pixel between them. In a vertical
        // reel they rise from the picture's top edge; in a horizontal one they go left, the first
        // covering x - 5 to x - 2.
        if (vertical) {
            sy = y + h + (i - 1) * STACK_STEP;
            sh = STACK_DEPTH;
        } else {
            sx = x - i * STACK_STEP;
            sw = STACK_DEPTH;
        }
        Colour(1);
        Fill(sx, sy, sw, sh);
        // The second fill goes through the pattern, so the first colour shows between its dots.
        // The pattern has to be switched off before the outline, which is drawn solid.
        if (GraphicsPatternToneList) glCallList(GraphicsPatternToneList);
        Colour(2);
        Fill(sx, sy, sw, sh);
        if (GraphicsPatternOffList) glCallList(GraphicsPatternOffList);
        Colour(2);
        Outline(sx, sy, sw, sh);
    }
}

} // namespace

// ---- Sizes ---------------------------------------------------------------------------------

void FramesPictureSize(float zoom, int* width, int* height) {
    // Both sizes are truncated and capped separately: at the nominal 180 by 135, a zoom of 0.5
    // with no aspect correction gives 90 by 67. Once one side reaches its cap the picture no
    // longer keeps its proportions.
    int pw, ph;
    ProxySize(&pw, &ph);
    const float aspect =
        ProxyAspectEnable && GraphicsPixelAspectRatio > 0 ? GraphicsPixelAspectRatio : 1.0f;
    *width = std::min(REEL_PICTURE_MAX_WIDTH, int(float(pw) * zoom * aspect));
    *height = std::min(REEL_PICTURE_MAX_HEIGHT, int(float(ph) * zoom));
}

float ReelZoom(int reel) {
    if (reel < 0 || reel >= REEL_MAX) return 0;
    const ReelRecord& r = Reel[reel];
    int pw, ph;
    ProxySize(&pw, &ph);
    // A horizontal reel fits its pictures to the height left above the label band, a vertical one
    // to its width less 8. The floor of 8 keeps the zoom above zero in a very small reel.
    if (r.horizontal) return float(std::max(8, r.height - REEL_LABEL_BAND)) / float(ph);
    const float aspect =
        ProxyAspectEnable && GraphicsPixelAspectRatio > 0 ? GraphicsPixelAspectRatio : 1.0f;
    return float(std::max(8, r.width - 8)) / (float(pw) * aspect);
}

void ReelPictureSize(int reel, int* width, int* height) {
    FramesPictureSize(ReelZoom(reel), width, height);
}

int ReelPictureStep(int reel) {
    int w, h;
    ReelPictureSize(reel, &w, &h);
    const ReelRecord& r = Reel[reel];
    // Never less than 1, because ReelDraw divides by the step. The spacing is added along the
    // direction in which the reel runs.
    return std::max(1, (r.horizontal ? w : h) + std::max<int>(0, r.spacing));
}

// ---- Labels --------------------------------------------------------------------------------

char* GetClipTimeStamp(ClipRecord* c, int index, int mode, char* buffer, short shortForm) {
    // The caller's buffer must hold at least 64 bytes, the limit used in every case below. It is
    // emptied first, so a mode without a label returns an empty string.
    buffer[0] = 0;
    const int n = index + 1;
    char source[TC_STRING_SIZE] = "", record[TC_STRING_SIZE] = "";
    MoClip* object = c ? c->SoftClip : nullptr;
    // Only these three bits choose the time label. The two lowest bits of the same setting belong
    // to ClipNameLabel, so the two choices can be combined freely.
    switch (mode & 0x1C) {
    case 0x04:
        if (shortForm)
            std::snprintf(buffer, 64, "       %d", n);
        else if (Debug && c && index >= 0 && index < c->Frames)
            std::snprintf(buffer, 64, "%05d - %05d", n, int(c->table[index].No));
        else
            std::snprintf(buffer, 64, "%05d", n);
        break;
    case 0x08:
    case 0x10:
        // Mode 0x08 reads timecode 0 and 0x10 reads timecode 1; 0x18 below shows both. The result
        // isn't checked, since the strings start out empty and a label without a timecode is still
        // printed.
        softGetTimecode(object, (mode & 0x1C) == 0x08 ? 0 : 1, index, source, nullptr);
        if (shortForm)
            std::snprintf(buffer, 64, "%s", source);
        else
            std::snprintf(buffer, 64, "%s - %05d", source, n);
        break;
    case 0x18:
        softGetTimecode(object, 0, index, source, nullptr);
        softGetTimecode(object, 1, index, record, nullptr);
        if (shortForm)
            std::snprintf(buffer, 64, "%s", source);
        else
            std::snprintf(buffer, 64, "%s-%s", source, record);
        break;
    default:
        if (shortForm) std::snprintf(buffer, 64, "       %d", n);
        break;
    }
    return buffer;
}

void ClipNameLabel(const ClipRecord* c, int index, char* buffer, int size) {
    // The size must be at least 1, for this terminator and for the space worked out when the tags
    // are appended.
    buffer[0] = 0;
    if (!c) return;
    switch (ClipDisplayMode & 0x03) {
    case 1:
        std::snprintf(buffer, size_t(size), "%s", c->name);
        break;
    case 2:
        std::snprintf(buffer, size_t(size), "%d", int(c->Frames));
        break;
    case 3:
        if (c->name[0])
            std::snprintf(buffer, size_t(size), "%s - %d", c->name, int(c->Frames));
        else
            std::snprintf(buffer, size_t(size), "%d", int(c->Frames));
        break;
    default:
        break;
    }
    if (index < 0 || index >= c->Frames) return;
    const ClipFrameRecord& e = c->table[index];
    std::string tags;
    if (e.flags & CLIP_FRAME_RANGE) tags += " ][ ";
    if (e.flags & CLIP_FRAME_COMMITTED) tags += "C";
    if (e.flags & CLIP_FRAME_TIMEWARP) tags += "TW";
    if (e.flags & CLIP_FRAME_DISSOLVE) {
        // The dissolve position is stored from zero and shown from one. A committed frame with
        // dissolve 1 and count 10 gives "C D2/10", appended to the name in brackets.
        if (!tags.empty()) tags += " ";
        tags += "D" + std::to_string(e.dissolve + 1) + "/" + std::to_string(e.count);
    }
    if (tags.empty()) return;
    // The tags go after whatever the name part left. As that text is terminated within size, at
    // least one byte remains, and longer tags are cut instead of overrunning.
    const size_t used = std::strlen(buffer);
    std::snprintf(buffer + used, size_t(size) - used, " (%s)", tags.c_str());
}

// ---- One picture ---------------------------------------------------------------------------

void FramesVideolaNumberDisplay(ClipRecord* c, int index, int reel, int vertical, int x, int y,
                                int w, int h, int highlight, int offset) {
    if (!c || index < 0 || index >= c->Frames || !GraphicsInitFlag) return;
    const ClipFrameRecord& e = c->table[index];
    // Selection wins over the locked state, so a selected frame of a locked clip still shows as
    // selected.
    const int colour = (e.flags & CLIP_FRAME_SELECTED) ? MenuFrameActiveColor
                       : c->state                      ? MenuFrameLockedColor
                                                       : MenuFrameInActiveColor;
    // The reel only supplies spacing and mark size here, so a number out of range borrows the
    // nearest reel's values instead of reading outside the array.
    const ReelRecord& r = Reel[std::clamp(reel, 0, REEL_MAX - 1)];
    const int spacing = std::max<int>(1, r.spacing), mark = std::max<int>(2, r.markSize);
    // Marks lie on the leading and trailing sides; soft editing mirrors them.
    const bool mirror = SoftEditMenuEnabled != 0;
    Colour(colour);
    if (e.flags & CLIP_FRAME_SIDE_BAR) {
        if (vertical)
            Fill(x, mirror ? y - spacing : y + h, w, spacing);
        else
            Fill(mirror ? x + w : x - spacing, y, spacing, h);
    }
    for (uint32_t side : {CLIP_FRAME_MARK_START, CLIP_FRAME_MARK_END}) {
        if (!(e.flags & side)) continue;
        // Mirroring swaps the sides: with soft editing on, a start mark is drawn where an end mark
        // would be. Unmirrored, start is the top of a vertical picture and the left of a
        // horizontal one.
        const bool start = (side == CLIP_FRAME_MARK_START) != mirror;
        if (vertical) {
            const int my = start ? y + h - 2 : y;
            // Each mark is a bracket: a bar two pixels thick along the whole edge and two arms of
            // length mark pointing into the picture. A frame with both flags gets both brackets.
            Fill(x, my, w, 2);
            Fill(x, start ? y + h - mark : y, 2, mark);
            Fill(x + w - 2, start ? y + h - mark : y, 2, mark);
        } else {
            const int mx = start ? x : x + w - 2;
            Fill(mx, y, 2, h);
            Fill(start ? x : x + w - mark, y, mark, 2);
            Fill(start ? x : x + w - mark, y + h - 2, mark, 2);
        }
    }
    // Holds either label in turn: the time label needs its 64 bytes, and the name label needs a
    // full clip name with its tags.
    char text[CLIP_NAME_SIZE + 64];
    GetClipTimeStamp(c, index, int(ClipDisplayMode & 0xff), text, 0);
    if (vertical)
        LabelAt(MenuVerticalFrameTcodeButton, x, y, w, REEL_LABEL_HEIGHT, text, colour);
    else
        FrameLabelBelow(x, y - REEL_LABEL_BAND + 4, w, REEL_LABEL_BAND - 6, spacing, text, colour);
    ClipNameLabel(c, index, text, sizeof text);
    LabelAt(vertical ? MenuVerticalNameButton : MenuHorizontalNameButton, x,
            y + h - REEL_LABEL_HEIGHT, w, REEL_LABEL_HEIGHT, text, MenuFrameInActiveColor);
    Colour(MenuFrameInActiveColor);
    if (highlight >= 2) MenuPrintAt(MenuFonts[0].font, x, y + 3 * h / 4, "%+d", offset);
    if (e.No == CLIP_BLACK_FRAME)
        MenuPrintAt(MenuFonts[0].font, x + 10, y + h / 2, "Unrendered Frame");
}

void FramesVideolaDisplay(ClipRecord* c, int index, int reel, int vertical, float zoom, int x,
                          int y, int highlight, int offset) {
    if (!c || index < 0 || index >= c->Frames || !GraphicsInitFlag) return;
    int w, h;
    FramesPictureSize(zoom, &w, &h);
    if (w <= 0 || h <= 0) return;
    // Dithering is off while the picture is drawn and put back only if it was on. Every return
    // after this point has to restore it, as the illegal-frame exit does.
    const GLboolean dither = glIsEnabled(GL_DITHER);
    glDisable(GL_DITHER);
    const ClipFrameRecord& e = c->table[index];
    const ReelRecord& r = Reel[std::clamp(reel, 0, REEL_MAX - 1)];

    // A cut before this picture: the spacing between it and the previous one filled.
    if (index > 0) {
        // With soft editing off, the gap is filled when the previous frame has no end mark; with
        // it on, when it has one. The first frame of a clip never gets a filling.
        const bool cut = (c->table[index - 1].flags & CLIP_FRAME_MARK_END) != 0;
        if (cut == (SoftEditMenuEnabled != 0)) {
            Colour(1);
            const int s = std::max<int>(1, r.spacing);
            if (vertical)
                Fill(x, y + h, w, s);
            else
                Fill(x - s, y, s, h);
        }
    }

    // Without a framestore only the reserved black frames can be drawn, as they need no read. With
    // one, a number must be from 0 to FramesTotal - 1, which also protects the read below.
    const bool reserved = e.No == CLIP_BLACK_FRAME || e.No == 9;
    const bool legal =
        HavePartition() ? e.No >= 0 && e.No < FramesTotal : reserved; // no framestore: only black
    if (!legal) {
        glColor3ub(255, 0, 0);
        Fill(x, y, w, h);
        Colour(2);
        Outline(x, y, w, h);
        LabelAt(vertical ? MenuVerticalFrameNumberButton : MenuHorizontalFrameNumberButton, x, y, w,
                REEL_LABEL_HEIGHT, "Illegal", MenuFrameInActiveColor);
        if (dither) glEnable(GL_DITHER);
        return;
    }
    // Frames in these states are shown as a plain colour and not read from the framestore. Loading
    // wins if both flags are set.
    if ((e.flags & (CLIP_FRAME_TO_LOAD | CLIP_FRAME_STATE_2)) != 0) {
        Colour((e.flags & CLIP_FRAME_TO_LOAD) ? 1 : 2);
        Fill(x, y, w, h);
    } else if (!HavePartition()) {
        glColor3ub(0, 0, 0); // frames 8 and 9 hold black
        Fill(x, y, w, h);
    } else {
        int code = 0;
        const int read = FetchPicture(e.No, w, h, &code);
        if (read != 0) {
            std::printf("ERROR : Proxy Read %d.\n", int(e.No));
            glColor3ub(255, 0, 0);
            Fill(x, y, w, h);
        } else {
            // Rows of the buffer must start on four-byte boundaries: 90 RGB pixels of 8 bits take
            // 270 bytes, padded to 272. PointSample's rows meet this by having four bytes a pixel.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            kqDrawPixels(x, y, x + w - 1, y + h - 1, FramesDepthToOglFormat(code),
                         FramesDepthToOglType(code), ProxyBuffer);
        }
    }
    if (c == LastAllocatedClip)
        glColor3ub(255, 0, 0);
    else
        Colour(2);
    Outline(x, y, w, h);
    // The frame count test also protects PositionBar, which divides by Frames - 1. Bar, stack and
    // labels come after the pixels because they lie partly over them.
    if (((c->flags & CLIP_COLLAPSED) || highlight) && c->Frames > 1)
        PositionBar(c, index, vertical, x, y, w, h, highlight);
    if ((c->flags & CLIP_COLLAPSED) && c->Frames > 1) Stack(c, vertical, x, y, w, h);
    FramesVideolaNumberDisplay(c, index, reel, vertical, x, y, w, h, highlight, offset);
    if (dither) glEnable(GL_DITHER);
}

// ---- Whole reels -----------------------------------------------------------------------------

void ReelBlank(int reel) {
    if (reel < 0 || reel >= REEL_MAX || !GraphicsInitFlag) return;
    const ReelRecord& r = Reel[reel];
    const uint32_t c = GraphicsBackgroundColor();
    glColor3ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8));
    // The item's own outline stays.
    glRecti(r.x + 1, r.y + 1, r.x + r.width - 1, r.y + r.height - 1);
}

bool ReelHasControls(int reel) {
    if (reel < 0 || reel >= REEL_MAX) return false;
    const ReelRecord& r = Reel[reel];
    // Controls appear only where they take up a small part of the reel. ReelDraw and ReelPartAt
    // both ask this function, so what is drawn and what answers to the pointer stay the same.
    return r.horizontal && r.width >= 4 * (REEL_TAB_WIDTH + 2 * REEL_ARROW_WIDTH) && r.height >= 24;
}

ReelPart ReelPartAt(int reel, int x, int y) {
    if (reel < 0 || reel >= REEL_MAX) return REEL_PART_OUTSIDE;
    const ReelRecord& r = Reel[reel];
    if (x < r.x || x >= r.x + r.width || y < r.y || y >= r.y + r.height) return REEL_PART_OUTSIDE;
    if (!ReelHasControls(reel)) return REEL_PART_PICTURES;
    // The tests run from the left edge inwards and the order matters: the arrow's test relies on
    // the tab having been ruled out. As y grows upwards, the upper half of the tab means earlier.
    if (x < r.x + REEL_TAB_WIDTH)
        return y >= r.y + r.height / 2 ? REEL_PART_EARLIER : REEL_PART_LATER;
    if (x < r.x + REEL_TAB_WIDTH + REEL_ARROW_WIDTH) return REEL_PART_BACK;
    if (x >= r.x + r.width - REEL_ARROW_WIDTH) return REEL_PART_ON;
    return REEL_PART_PICTURES;
}

namespace {

// A filled triangle in a box, pointing up, down, left or right.
enum class Points { Up, Down, Left, Right };
void Triangle(int x, int y, int w, int h, Points to) {
    const float l = float(x), r = float(x + w), b = float(y), t = float(y + h);
    const float cx = (l + r) / 2, cy = (b + t) / 2;
    glBegin(GL_TRIANGLES);
    switch (to) {
    case Points::Up:
        glVertex2f(l, b), glVertex2f(r, b), glVertex2f(cx, t);
        break;
    case Points::Down:
        glVertex2f(l, t), glVertex2f(r, t), glVertex2f(cx, b);
        break;
    case Points::Left:
        glVertex2f(r, b), glVertex2f(r, t), glVertex2f(l, cy);
        break;
    case Points::Right:
        glVertex2f(l, b), glVertex2f(l, t), glVertex2f(r, cy);
        break;
    }
    glEnd();
}

// The tab with the reel's number and the two arrows, each lit where it leads somewhere.
void DrawControls(int reel, long slots) {
    const ReelRecord& r = Reel[reel];
    const int top = r.y + r.height - 1, bottom = r.y + 1, h = r.height - 2;
    const int tabRight = r.x + REEL_TAB_WIDTH;
    const int onLeft = r.x + r.width - REEL_ARROW_WIDTH;
    // In the look of the pictures' name labels, parted by the reel's own edge colour.
    const int look = MenuHorizontalNameButton;
    if (look >= 0) {
        MenuDrawItem(look, 0, r.x + 1, bottom, REEL_TAB_WIDTH - 1, h, "", 0, 0, 0, 0);
        MenuDrawItem(look, 0, tabRight + 1, bottom, REEL_ARROW_WIDTH - 1, h, "", 0, 0, 0, 0);
        MenuDrawItem(look, 0, onLeft, bottom, REEL_ARROW_WIDTH - 1, h, "", 0, 0, 0, 0);
    }
    Colour(MenuFrameInActiveColor);
    // The triangles keep clear of the number in the middle of the tab.
    const int side = std::min(REEL_TAB_WIDTH - 20, h / 2 - 14);
    const int tx = r.x + (REEL_TAB_WIDTH - side) / 2;
    const bool follows = ReelFollowsPlaces(reel);
    const int first = ReelsShownFirst();
    if (side >= 6 && follows && first > 0) Triangle(tx, top - 4 - side, side, side, Points::Up);
    // Places is taken as at least 1. With 4 reels shown from first = 2, later ones exist only if
    // REEL_MAX is more than 6.
    if (side >= 6 && follows && first + std::max(1, ReelsShownPlaces()) < REEL_MAX)
        Triangle(tx, bottom + 4, side, side, Points::Down);
    const int arrow = std::min(REEL_ARROW_WIDTH - 10, h / 2);
    const int ay = r.y + (r.height - arrow) / 2;
    if (slots > 0 && r.scroll > 0)
        Triangle(tabRight + (REEL_ARROW_WIDTH - arrow) / 2 + 1, ay, arrow, arrow, Points::Left);
    // The scroll runs from 0 to slots - 1, so on the last slot the right arrow is unlit, and an
    // empty reel lights neither.
    if (slots > 0 && r.scroll < slots - 1)
        Triangle(onLeft + (REEL_ARROW_WIDTH - arrow) / 2, ay, arrow, arrow, Points::Right);
    // Font and height must come from the same entry, or the number would be off centre vertically.
    const unsigned font = MenuFonts[1].font ? MenuFonts[1].font : MenuFonts[0].font;
    const int fontHeight = MenuFonts[1].font ? MenuFonts[1].height : MenuFonts[0].height;
    if (!font) return;
    char number[16];
    std::snprintf(number, sizeof number, "%d", reel + 1);
    const GLuint list = font;
    const int width = kqGetStrWidth(&list, number);
    MenuPrintAt(font, r.x + (REEL_TAB_WIDTH - width) / 2, r.y + (r.height - fontHeight) / 2 + 3,
                "%s", number);
}

} // namespace

void ReelDraw(int reel) {
    if (reel < 0 || reel >= REEL_MAX || !GraphicsInitFlag) return;
    const ReelRecord& r = Reel[reel];
    if (!r.visible || r.width <= 2 || r.height <= 2) return;
    ReelBlank(reel);
    // Called before the scroll is used below. As r is a reference, a scroll corrected by this call
    // is the one the layout sees.
    const long places = ReelKeepScrollOnClips(reel);
    const bool controls = ReelHasControls(reel);
    // The pictures stay between the controls; the reel's centre is the middle of the item.
    const int left = controls ? r.x + REEL_TAB_WIDTH + REEL_ARROW_WIDTH + 1 : r.x + 1;
    const int right = controls ? r.x + r.width - REEL_ARROW_WIDTH : r.x + r.width - 1;
    glScissor(left, r.y + 1, right - left, r.height - 2);
    glEnable(GL_SCISSOR_TEST);
    int w, h;
    ReelPictureSize(reel, &w, &h);
    const float zoom = ReelZoom(reel);
    const int step = ReelPictureStep(reel);
    const int half = (r.horizontal ? r.width : r.height) / 2;
    // With half = 300 and a step of 100 this is 5: three pictures reach the edge, and two more
    // cover the rounding and a picture only partly in view.
    const long reach = half / step + 2; // slots each side of the centre that can show
    long slot = 0;
    for (ClipRecord* c : Clip[reel]) {
        const int slots = ReelClipSlots(c);
        // Clips wholly before the visible range are counted but not drawn, since later clips'
        // places depend on the running slot count. Past the range nothing more can show, and the
        // loop ends.
        if (slot + slots < r.scroll - reach) {
            slot += slots;
            continue;
        }
        if (slot > r.scroll + reach) break;
        for (int s = 0; s < slots; ++s) {
            const long offset = slot + s - r.scroll;
            if (offset < -reach || offset > reach) continue;
            // A clip that takes a single slot but has several frames shows its chosen frame,
            // clamped in case the clip has become shorter. Otherwise the slot within the clip is
            // the frame index.
            const int index = slots == 1 && c->Frames > 1
                                  ? std::clamp(int(c->collapsedFrame), 0, c->Frames - 1)
                                  : s;
            int x, y;
            if (r.horizontal) {
                // Offset 0 puts the picture's middle on the reel's middle. Later frames go right
                // in a horizontal reel and down in a vertical one, hence the minus sign there.
                x = r.x + half + int(offset) * step - w / 2;
                y = r.y + REEL_LABEL_BAND - 2; // two rows below the reel's top edge
            } else {
                x = r.x + (r.width - w) / 2;
                y = r.y + half - int(offset) * step - h / 2;
            }
            FramesVideolaDisplay(c, index, reel, !r.horizontal, zoom, x, y, 0, 0);
        }
        slot += slots;
    }
    // The controls lie outside the scissor box set for the pictures, so they can only be drawn
    // after this call.
    GraphicsScreenMask();
    if (controls) DrawControls(reel, places);
}

void ReelItemDraw() {
    // Works on the menu's current item, which must be set before the call. Swipes are armed before
    // the reel is checked, so this happens for items without a visible reel too.
    const MenuItemRecord* item = MenuItem;
    if (!item) return;
    ReelsArmSwipes(item);
    const int reel = ReelOfItem(item);
    if (reel < 0 || reel >= REEL_MAX || !Reel[reel].visible) return;
    Dirty[reel] = false;
    ReelDraw(reel);
}

void ReelUpdate(int reel) {
    if (!GraphicsInitFlag) return;
    // Drawn into both buffers so that they agree when they are next swapped; drawing then goes
    // back to the back buffer alone.
    MenuGLDrawBoth();
    ReelDraw(reel);
    MenuGLDrawBack();
    glFlush();
    MenuDrawnRefresh();
}

void ReelsRedrawPending() {
    if (!ReelReDraw) return;
    // On a page that shows no reels the request is dropped, not kept for the next page, whose own
    // style decides afresh.
    if (!ShowsReels || !GraphicsInitFlag) {
        ReelReDraw = 0;
        return;
    }
    // Cleared before the drawing, so that a request raised while the reels are being drawn is kept
    // for the next pass.
    ReelReDraw = 0;
    MenuGLDrawBoth();
    for (int r = 0; r < REEL_MAX; ++r) {
        Dirty[r] = false;
        ReelDraw(r);
    }
    MenuGLDrawBack();
    glFlush();
    MenuDrawnRefresh();
}

void ReelSetDefaultVisibility(int reel, int visible) {
    if (reel >= 0 && reel < REEL_MAX) DefaultVisible[reel] = visible != 0;
}

void ReelDisplayDirty(int reel, short dirty) {
    if (reel < 0 || reel >= REEL_MAX) return;
    Dirty[reel] = dirty != 0;
    // The max keeps a stronger request, such as the 2 set by Initial, from being lowered to 1.
    if (dirty) ReelReDraw = std::max(ReelReDraw, 1);
}

void ReelPushReset() {
    if (VisibleDepth < 4) {
        for (int r = 0; r < REEL_MAX; ++r)
            VisibleStack[VisibleDepth][r] = Reel[r].visible;
        ++VisibleDepth;
    }
    for (auto& r : Reel)
        r.visible = 0;
}

void ReelPopReset() {
    // Without a saved level nothing changes, not even the redraw request. Levels come back in the
    // reverse order of their saving.
    if (VisibleDepth == 0) return;
    --VisibleDepth;
    for (int r = 0; r < REEL_MAX; ++r)
        Reel[r].visible = VisibleStack[VisibleDepth][r];
    ReelReDraw = 1;
}

void ChangeReelMenu() {
    for (int r = 0; r < REEL_DESKTOP_MAX; ++r) {
        int clip, frame;
        // Notes which clip and frame are centred now. ResetReelPositions centres on them again, so
        // the view holds even if slot numbers change in between, as when a clip is collapsed.
        ReelClipAtSlot(r, Reel[r].scroll, &clip, &frame);
        Reel[r].centreClip = int16_t(clip);
        Reel[r].centreFrame = frame;
    }
}

void ResetReelPositions() {
    // Forces the next picture to be read and scaled anew, even if its frame and size are those
    // already in the buffer.
    CurrentVideolaProxy = -1;
    for (int r = 0; r < REEL_DESKTOP_MAX; ++r)
        if (Reel[r].centreClip >= 0) ReelCenterClip(r, Reel[r].centreClip, Reel[r].centreFrame);
    ReelReDraw = 1;
    if (MenuList) MenuDisplay();
}

// ---- Page display styles ---------------------------------------------------------------------

namespace {

void ClearToBackground() {
    if (!GraphicsInitFlag) return;
    GraphicsScreen();
    const uint32_t c = GraphicsBackgroundColor();
    glClearColor(float(c >> 24 & 0xff) / 255.0f, float(c >> 16 & 0xff) / 255.0f,
                 float(c >> 8 & 0xff) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

int Initial(int) {
    ClearToBackground();
    // Draws no reels itself: the request leaves them to ReelsRedrawPending.
    ReelReDraw = 2;
    return 1;
}

// A page of its own layout. The reels it places are drawn by their items, over the items' boxes,
// as the page is drawn: nothing is left for a later pass.
int Blank(int) {
    ClearToBackground();
    if (ShowsReels) ReelReDraw = 0;
    return 1;
}

// A full page redraw: the background, and the reels shown by default that the page does not
// place (its own reels are drawn by their items as the page goes on), into the back buffer.
int Reels(int) {
    ClearToBackground();
    ReelReDraw = 0;
    if (!GraphicsInitFlag) return 1;
    for (int r = 0; r < REEL_MAX; ++r) {
        // Reels already visible are skipped, as are those without a width, which have not been
        // given a place. The rest are marked visible before ReelDraw, which ignores hidden reels.
        if (Reel[r].visible || !DefaultVisible[r] || Reel[r].width <= 0) continue;
        Reel[r].visible = 1;
        Dirty[r] = false;
        ReelDraw(r);
    }
    return 1;
}

// Indexed by the row given to DisplayScreen. Row 0 has no style, which is the state before any has
// been chosen.
int (*const Styles[4])(int) = {nullptr, Initial, Blank, Reels};

// Whether the page shown now places reels itself (a Reel item on it or on a lit branch).
bool PagePlacesReels() {
    bool found = false;
    if (MenuCurrent > 0)
        MenuWalk(
            MenuCurrent, false,
            [](MenuItemRecord* item, void* context) {
                // The walk reports through the context pointer, since a lambda without captures is
                // passed here. An item counts as a reel if its action is CheckReel.
                if (item->function && item->function->action == CheckReel)
                    *static_cast<bool*>(context) = true;
            },
            &found);
    return found;
}

} // namespace

int DisplayScreen(int row) {
    // Rows outside 1 to 3 leave the current style in force, so such a call redraws the page in the
    // style it already has.
    if (row > 0 && row < 4) CurrentStyle = row;
    // Worked out before the style runs, because Blank reads it to decide whether a pending redraw
    // can be dropped.
    ShowsReels = CurrentStyle == 3 || PagePlacesReels();
    int (*style)(int) = Styles[std::clamp(CurrentStyle, 0, 3)];
    return style ? style(row) : 0;
}

int DisplayStyleCurrent() {
    return CurrentStyle;
}
