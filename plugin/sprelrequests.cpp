// The host functions that touch the program, served while the plug-in's call waits in the
// runner: messages, cursors, redraws, reprocessing, frame reads of the input clips, setup
// files and permissions.
#include "base/error.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "frames/frameio.h"
#include "menu/cursor.h"
#include "plugin/sprel.h"
#include "reels/reels.h"

#include "frames/framesinit.h"
#include "frames/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void ControlUpdate(int index) {
    if (index < 0 || index >= SPREL_MAX_CONTROLS) return;
    SprelCurrentControl = index;
    SprelUpdating = 1;
    const int kind = SprelControlTable[index].kind;
    if (kind == SPREL_INT || kind == SPREL_FLOAT) SprelAutoKeyControl(index);
    if (kind != SPREL_OFF && (SprelPageMode == 1 || SprelPageMode == 3) && SprelPage.controlRedraw)
        SprelPage.controlRedraw(index);
    SprelUpdating = 0;
    SprelCurrentControl = -1;
}

void GetFrame(int clip, int frame, int buffer) {
    if (clip < 0 || clip > 2 || clip >= SprelClipCount || !SprelClipPtrs[clip])
        SprelRaise("Invalid Clip Selected in <sprelGetFrame>");
    if (frame < 0) SprelRaise("Invalid Frame Index in <sprelGetFrame>");
    if (!buffer) SprelRaise("Invalid Destination Buffer in <sprelGetFrame>");
    const ClipRecord* c = SprelClipPtrs[clip];
    if (c->Frames <= 0) SprelRaise("Invalid Clip Selected in <sprelGetFrame>");
    static std::vector<uint8_t> staging; // see ReadShared
    staging.resize(FrameBufferSize);
    ReadFrame(c->table[std::min(frame, int(c->Frames) - 1)].No, staging.data());
    std::memcpy(SprelBuffer(SprelMaxClips + 1), staging.data(), FrameByteSize);
}

} // namespace

void SprelServeRequest(const SprelWire& m) {
    switch (m.op) {
    case SPREL_REQ_MESSAGE:
        // Shown, and kept in the log: what a plug-in says is often all there is to go on.
        MessageDisplay(MSG_SPREL, SprelLabels[SprelSlot], m.text);
        Log("%s\n", MessageBuffer);
        break;
    case SPREL_REQ_CURSOR_BUSY:
        CursorChange(0);
        SprelBusy = 1;
        break;
    case SPREL_REQ_VIEWING_CURSOR:
        if (m.a == 32) break;
        SprelViewerCursor = (m.a == 0 || m.a == -1 || (m.a >= 2 && m.a <= 30)) ? m.a : 1;
        break;
    case SPREL_REQ_CONTROL_UPDATE:
        ControlUpdate(m.a);
        break;
    case SPREL_REQ_REPROCESS:
        SprelPreview();
        break;
    case SPREL_REQ_VIEWING_DRAW:
        if (SprelPage.viewerDraw) SprelPage.viewerDraw();
        break;
    case SPREL_REQ_GET_FRAME:
        GetFrame(m.a, m.b, m.c);
        break;
    case SPREL_REQ_SAVE_SETUP: {
        SprelResultBuffer = nullptr; // no picture, and an empty result until the next one
        char directory[LIBRARY_PATH_SIZE];
        SprelSetupsDirectory(directory);
        SprelSetupWrite(m.text);
        break;
    }
    case SPREL_REQ_LOAD_SETUP: {
        char directory[LIBRARY_PATH_SIZE];
        SprelSetupsDirectory(directory);
        SprelSetupRead(m.text, 0);
        break;
    }
    case SPREL_REQ_SET_PERMISSIONS:
        LibrarySetPermissions(m.text);
        break;
    default:
        break;
    }
}
