// Timecode burn-in: the front clip copied frame by frame into a new clip, each frame's source
// timecode drawn into the picture in the record font, white, plain and then outlined, and once
// more followed by " *" on the lines of the dominant field only, so that a field-by-field look
// at the recording tells the fields apart. The new clip keeps the source's timecodes and its
// audio track. The drawing happens in the back buffer of the current GL context (the frame
// drawn at its origin, the text over it, the frame read back); without a context the frame is
// copied unchanged. Without the record font nothing is made: a copy without its timecodes
// would pass for a burnt one.
#include "video/record.h"

#include "base/error.h"
#include "base/message.h"
#include "base/videostandard.h"
#include "clip/softclip.h"
#include "fonts/fontlist.h"
#include "fonts/gfdraw.h"
#include "fonts/gfont.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "menu/cursor.h"
#include "reels/clipnames.h"
#include "reels/cliptimecode.h"
#include "reels/reels.h"
#include "video/videosettings.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace burntc {

// Every other line of the window, starting with the odd (field 2) or even (field 1) lines.
void FieldPattern(bool odd, GLubyte pattern[128]) {
    for (int row = 0; row < 32; ++row)
        std::memset(pattern + row * 4, (row % 2 == 1) == odd ? 0xFF : 0x00, 4);
}

bool HaveContext() {
    return glGetString(GL_VERSION) != nullptr;
}

void DrawText(const char* text, int x, int y) {
    glLoadIdentity();
    glTranslatef(float(x), float(y), 0);
    GFontSetStyle(0);
    GFontDrawStr(text);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLoadIdentity();
    glTranslatef(float(x), float(y), 0);
    GFontSetStyle(2);
    GFontDrawStr(text);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
}

// The frame (RGB rows bottom first, as the framestore keeps them) with the text drawn in.
void Burn(uint8_t* frame, int width, int height, const char* timecode, int left, int bottom) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, width, height);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_DITHER);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, width, height);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelZoom(1, 1);
    glRasterPos2i(0, 0);
    glDrawPixels(width, height, GL_RGB, GL_UNSIGNED_BYTE, frame);
    glColor4f(1, 1, 1, 1);
    DrawText(timecode, left, bottom);
    char marked[TC_STRING_SIZE + 4];
    std::snprintf(marked, sizeof marked, "%s *", timecode);
    GLubyte pattern[128];
    FieldPattern(VideoFieldDominance == 1, pattern);
    glPolygonStipple(pattern);
    glEnable(GL_POLYGON_STIPPLE);
    DrawText(marked, left, bottom);
    glDisable(GL_POLYGON_STIPPLE);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, frame);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

void CopyAudio(ClipRecord* from, ClipRecord* to) {
    if (!from->SoftClip || !to->SoftClip) return;
    MoClip* audio = getSoftAudioClip(from->SoftClip);
    if (!audio) return;
    setSoftAudioClip(to->SoftClip, audio, getSoftAudioLabel(from->SoftClip),
                     getSoftAudioSlip(from->SoftClip), getSoftAudioWindow(from->SoftClip));
}

// The source timecode of a frame: its clip's label, else the entry's own timecode word.
void SourceTimecode(ClipRecord* clip, int frame, char* text, int* fcm) {
    if (clip->SoftClip && softGetTimecode(clip->SoftClip, 1, frame, text, fcm)) return;
    const uint8_t* tc = clip->table[frame].tc;
    std::snprintf(text, TC_STRING_SIZE, "%02d:%02d:%02d:%02d", tc[0], tc[1], tc[2], tc[3]);
    *fcm = VideoStandard == 1 ? 30 : 25;
}

} // namespace burntc

using namespace burntc;

ClipRecord* BurnTimecodeOf(ClipRecord* front, int reel, int position) {
    if (!front || front->Frames <= 0) ErrorAbort();
    const int count = front->Frames;
    if (!recordFont) Error(183);
    if (getNbFreeFrames() < count) Error(180, count, getNbFreeFrames());
    const bool draw = HaveContext();
    GFont* kept = draw ? GFontCopyCur() : nullptr;
    const int keptStyle = draw ? GFontGetStyle() : 0;
    if (draw) {
        GFont* font = GFontCopy(recordFont);
        GFontSetSize(font, float(BurnTCHeightNumeric.value), 0);
        GFontSetCur(font);
        GFontFree(font);
    }
    auto restoreFont = [&] {
        if (!draw) return;
        GFontSetStyle(keptStyle);
        GFontSetCur(kept);
        GFontFree(kept);
        kept = nullptr;
    };
    ClipRecord* clip = ReelAllocateClip(reel, 0, position);
    if (!clip) {
        restoreFont();
        ErrorAbort();
    }
    ClipNameNew(clip, nullptr, front, "_tc");
    CopyAudio(front, clip);
    std::vector<uint8_t> frame(
        std::max(FrameBufferSize, size_t(FrameWidth) * size_t(FrameHeight) * 3));
    auto centre = [&] {
        short r, p;
        if (ReelFindClip(clip, &r, &p)) ReelCenterClip(r, p, 0);
        ReelReDraw = 1;
    };
    int taken = -1; // a frame taken for the copy and not yet in the clip
    try {
        for (int pos = 0; pos < count; ++pos) {
            MessageDisplay(493, count, pos + 1);
            // Another program on the volume may have taken the frames counted at the start.
            taken = allocFreeFrame();
            if (taken < 0) Error(109);
            ReadFrame(front->table[pos].No, frame.data());
            char timecode[TC_STRING_SIZE] = "";
            int fcm = 25;
            SourceTimecode(front, pos, timecode, &fcm);
            if (draw)
                Burn(frame.data(), FrameWidth, FrameHeight, timecode, BurnTCLeftNumeric.value,
                     BurnTCBottomNumeric.value);
            WriteFrame(taken, frame.data());
            // Only a frame written joins the clip: a raise on the way leaves none unwritten in it.
            ClipAllocateFrames(clip, 1);
            ClipFrameRecord copied = front->table[pos];
            copied.No = taken;
            *ClipFramePtr = copied;
            taken = -1;
            if (clip->SoftClip) softSetTimecode(clip->SoftClip, pos, timecode, fcm);
            if (RecordHooks.penDown && RecordHooks.penDown()) Error(4);
        }
    } catch (const ErrorJump&) {
        // Whatever ended it, the clip keeps the frames written and the reel shows it; a clip
        // with none is not kept.
        if (taken >= 0) decFrameRef(taken);
        restoreFont();
        short r, p;
        if (clip->Frames == 0 && ReelFindClip(clip, &r, &p))
            ClipDelete(r, p);
        else
            centre();
        CursorOn();
        throw;
    }
    restoreFont();
    centre();
    CopyAudio(front, clip);
    CursorOn();
    ClipProcessDone("RECORD", clip);
    return clip;
}
