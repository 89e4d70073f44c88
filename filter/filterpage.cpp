// The filter page's state and operations (see filterpage.h): the edited stage and its slots,
// previews of the current frame, processing a range into a new clip, filter files and their
// library, and the configuration line.
#include "filter/filterpage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/clock.h"
#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/message.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "edit/effect.h"
#include "files/libraryproxy.h"
#include "filter/filterfile.h"
#include "frame/colordepth.h"
#include "frame/framesdepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "reels/clipnames.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"

// The filter that is run and written to files. Its current slot may lag behind FilterEditedStage,
// so FilterStoreStage has to come before either use.
FilterRecord FilterPage;
FilterStage FilterEditedStage;
FilterStage FilterCopyBuffer;
// Counts from 1 for the menu, while the slot numbers below count from 0: stage 3 is slot 2.
int32_t FilterMatrix = 1;
int FilterCurrentSlot = 0;
// The slot that FilterEditedStage was taken from, and the one it is written back to when another
// stage is chosen.
int FilterLoadedSlot = 0;
// Set after a file is loaded, so the next stage choice does not write the edited stage over a slot
// that came from the file.
int FilterLoadedFlag = 0;
// Nonzero when the result must be computed again. FilterRecompute does nothing while it is 0, so a
// change has to set it first.
int FilterStale = 1;
int32_t FilterView = FILTER_VIEW_IN;
NumericRecord FilterFrame = {1, 1, 1, 1};
NumericRecord FilterFrames = {100, 1, 2147483647, 1};
int FilterProxyX = 0, FilterProxyY = 0;
char FilterDirectory[1024] = "";
char FilterExtension[32] = "filter";
// Kept while the operator works on the reels, so it is read through Front(), which checks that the
// clip is still there.
const ClipRecord* FilterFrontClip = nullptr;
int (*FilterUserInterrupt)() = PointerGetUserInterrupt;
int FilterPathChosen = 0;

namespace {

constexpr int MSG_PROCESSING = 170, MSG_LOADING = 171, MSG_SAVING = 172;
constexpr int ERR_TOO_FEW_FRAMES = 512, ERR_NO_FREE_FRAME = 109;

short DestReel = 0, DestPosition = -1;

// The page buffers: source, result, filtered, two work frames.
void* Source() {
    return FrameA;
}
void* Result() {
    return FrameB;
}

Rect WholeFrame() {
    // The right and bottom edges are inclusive: a 720 by 486 frame gives 0, 0, 719, 485.
    return Rect{0, 0, FrameWidth - 1, FrameHeight - 1};
}

void RunFilter() {
    // Before the frame buffers and their size exist there is nothing to filter.
    if (!FrameA || FrameWidth <= 0) return;
    const Rect r = WholeFrame();
    FilterRegion(FrameA, FrameB, FrameC, FrameD, FrameE, &r, CLR_FMT_RGB, &FilterPage);
}

void RedrawViewer() {
    FilterRedrawViewer();
}

// The front clip while it is still on a reel (the operator may have erased it since).
const ClipRecord* Front() {
    short reel, pos;
    if (!FilterFrontClip || !ReelFindClip(FilterFrontClip, &reel, &pos)) return nullptr;
    return FilterFrontClip;
}

void SetCursor(int c) {
    if (GraphicsInitFlag) CursorChange(c);
}

} // namespace

void FilterDefaults() {
    FilterRecordDefaults(&FilterPage);
    // The edited stage is reset along with the record; otherwise the next FilterStoreStage would
    // write the old stage over the new defaults.
    FilterEditedStage = FilterDefaultStage;
}

void FilterReadFrame() {
    const ClipRecord* c = Front();
    const int index = FilterFrame.value - 1;
    // With no clip, or a frame outside it, the source buffer keeps its earlier picture.
    if (c && index >= 0 && index < c->Frames && Source()) ReadFrame(c->table[index].No, Source());
}

void FilterShowFrame() {
    FilterReadFrame();
    if (FilterView == FILTER_VIEW_RESULT) {
        // The run reads FilterPage, so pending edits are stored first. It does not ask
        // FilterStale, because a new source frame needs a new result even when the filter is
        // unchanged.
        FilterStoreStage();
        RunFilter();
        FilterStale = 0;
    }
    RedrawViewer();
}

void FilterModified() {
    // Only the first change after a computed result renames the filter; until the next run,
    // further calls return here.
    if (FilterStale) return;
    std::memset(FilterPage.name, 0, sizeof FilterPage.name);
    std::strcpy(FilterPage.name, "Untitled");
    FilterStale = 1;
}

void FilterStoreStage() {
    if (FilterCurrentSlot >= 0 && FilterCurrentSlot < FILTER_STAGES)
        FilterPage.stages[FilterCurrentSlot] = FilterEditedStage;
}

void FilterRecompute() {
    if (!FilterStale) return;
    FilterStoreStage();
    RunFilter();
    FilterStale = 0;
}

void FilterRefresh() {
    if (FilterView != FILTER_VIEW_RESULT) return;
    FilterRecompute();
    RedrawViewer();
}

void FilterSelectStage() {
    // A stage number above the last is brought down to it, while 0 gives -1: no slot is current
    // and the edited stage stays as it is.
    const int slot = std::min(FilterMatrix - 1, FILTER_STAGES - 1);
    FilterCurrentSlot = slot;
    if (slot < 0) return;
    // Going from stage 1 to stage 3 writes the edited stage to slot 0, takes slot 2 and remembers
    // 2 as loaded. Right after a file load the write is skipped, so the slots from the file
    // survive.
    if (slot != FilterLoadedSlot && !FilterLoadedFlag)
        FilterPage.stages[FilterLoadedSlot] = FilterEditedStage;
    FilterEditedStage = FilterPage.stages[slot];
    FilterLoadedSlot = slot;
    FilterLoadedFlag = 0;
}

void FilterMatrixCopyAction() {
    FilterCopyBuffer = FilterEditedStage;
}

void FilterMatrixPasteAction() {
    FilterEditedStage = FilterCopyBuffer;
    // Set directly rather than through FilterModified, so the filter keeps its name.
    FilterStale = 1;
}

void FilterMatrixClearAction() {
    for (auto& row : FilterEditedStage.MatrixInfo.Matrix)
        for (float& v : row)
            v = 0.0f;
    // A single 1 in the centre passes the picture through. Smaller matrices use the cells around
    // the same centre, so this holds for each size.
    FilterEditedStage.MatrixInfo.Matrix[5][5] = 1.0f;
    // Must come before FilterRefresh, which computes nothing while the result counts as current.
    FilterStale = 1;
    FilterRefresh();
}

void FilterResetDo() {
    FilterEffect = 100.0f;
    FilterDefaults();
    FilterModified();
    if (FilterView == FILTER_VIEW_RESULT) FilterRecompute();
    RedrawViewer();
}

void FilterFrameChanged(int phase) {
    if (phase == 2 || phase == 3) FilterShowFrame();
    if (phase == 5 || phase == 6) {
        FilterShowFrame();
        MenuReDraw = 1;
    }
}

void FilterFramesChanged(int phase) {
    FilterFrame.maximum = FilterFrames.value;
    // Shortening the range pulls the current frame back with it: from frame 60, a new end of 40
    // shows frame 40.
    if ((phase == 2 || phase == 3) && FilterFrames.value < FilterFrame.value) {
        FilterFrame.value = FilterFrames.value;
        FilterShowFrame();
    }
}

void FilterStart() {
    if (!ClipSelect(ROLE_FRONT | ROLE_DESTINATION, CLIP_SELECT_KEEP_CURSOR)) ErrorAbort();
    FilterTakeClips(FrontClipPtr, FrontFrame, DestinationReel, DestinationClip);
    ReelReDraw = 1;
    SetCursor(1);
}

void FilterTakeClips(const ClipRecord* front, int frontFrame, int destReel, int destPosition) {
    // Error leaves by an exception, so the lines below have a clip with at least one frame, and
    // the earlier clip stays in place after a refusal.
    if (!front || front->Frames <= 0)
        Error(ERR_TOO_FEW_FRAMES, "FILTER", front ? front->name : "",
              front ? int(front->Frames) : 0, 1);
    FilterFrontClip = front;
    DestReel = short(destReel);
    DestPosition = short(destPosition);
    // The selection counts frames from 0 and the page from 1: 0 becomes 1, and 25 in a clip of 10
    // frames becomes 10.
    FilterFrame.value = std::clamp(frontFrame + 1, 1, int(front->Frames));
    FilterFrames.value = front->Frames;
    FilterFrame.maximum = front->Frames;
    FilterStale = 1;
    FilterShowFrame();
}

void FilterProcessClip() {
    const ClipRecord* front = Front();
    if (!front || front->Frames <= 0)
        Error(ERR_TOO_FEW_FRAMES, "FILTER", front ? front->name : "",
              front ? int(front->Frames) : 0, 1);
    // The range ends at the clip's last frame: beyond it there is no source frame nor entry.
    const int first = std::max(1, FilterFrame.value);
    // With the current frame 40, the end at 60 and a clip of 100 frames, frames 40 to 60 are
    // processed, 21 in all.
    const int last = std::min(FilterFrames.value, int(front->Frames));
    if (first > last) return;
    const int count = last - first + 1;
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    ClipRecord* made = ReelAllocateClip(DestReel, 0, DestPosition);
    if (!made) return;
    ClipNameNew(made, nullptr, front, "_filter");
    if (ModuleDdr.begin) ModuleDdr.begin();
    // Makes finish act only once. It is reached from the normal end, an interrupt and the error
    // handler, and the recorder's end must match its begin.
    bool closed = false;
    int reached = first;
    // Ends the run: the reel shows the new clip with the frames written, the recorder's
    // bracket is closed.
    auto finish = [&] {
        if (closed) return;
        closed = true;
        short reel, pos;
        if (ReelFindClip(made, &reel, &pos)) ReelCenterClip(reel, pos, 0);
        if (ModuleDdr.end) ModuleDdr.end(0, made->Frames);
    };
    const Rect whole = WholeFrame();
    ProcessTimerRecord timer;
    ProcessTimerStart(&timer, count);
    try {
        for (int f = first; f <= last; f++) {
            reached = f;
            ProcessTime(&timer);
            MessageDisplay(MSG_PROCESSING, count, f - first, double(timer.average),
                           double(timer.minutes * 60 + timer.seconds));
            FilterFrame.value = f;
            FilterReadFrame();
            FilterStoreStage();
            FilterRegion(FrameA, FrameB, FrameC, FrameD, FrameE, &whole, CLR_FMT_RGB, &FilterPage);
            // The clip gets its entry only after the frame is written, so an error raised by the
            // allocation or the write leaves the new clip with finished frames only.
            const int frame = allocFreeFrame();
            if (frame < 0) Error(ERR_NO_FREE_FRAME);
            WriteFrame(frame, Result());
            ClipAllocateFrames(made, 1);
            // Read straight after ClipAllocateFrames, while it points to the new entry. The source
            // entry is copied first and the frame number set after; the other order would leave
            // the new clip pointing at the source's frame.
            ClipFrameRecord* entry = ClipFramePtr;
            *entry = front->table[f - 1];
            entry->No = frame; // the allocation's reference is the entry's
            if (ModuleDdr.recordFrame) ModuleDdr.recordFrame(Result(), f - 1);
            FilterStale = 0;
            RedrawViewer();
            if (FilterUserInterrupt && FilterUserInterrupt()) {
                // The run is closed before the stop is reported, because that report may leave by
                // an exception. The handler below then finds closed set and does not report a
                // second time.
                finish();
                ClipProcessStopped("FILTER", f - first + 1, count, made);
            }
        }
    } catch (...) {
        if (!closed) {
            finish();
            ClipProcessEnded("FILTER", reached - first + 1, count, made);
        }
        throw;
    }
    FilterFrame.value = last;
    finish();
    ClipProcessDone("FILTER", made);
}

int FilterLoadInTo(const char* path, FilterRecord* filter, int quiet) {
    const bool page = filter == &FilterPage;
    // Loading into the page's filter starts from the defaults; another record keeps what the
    // file does not mention. A refused file changes nothing.
    FilterRecord loaded;
    if (page)
        FilterRecordDefaults(&loaded);
    else
        loaded = *filter;
    // Starts from the present effect, so a file that gives none leaves it unchanged.
    float effect = FilterEffect;
    if (!FilterReadFile(path, &loaded, &effect, quiet)) return 0;
    // Resets the edited stage too. It has to come before the assignment below, as it would
    // overwrite the loaded filter.
    if (page) FilterDefaults();
    *filter = loaded;
    FilterEffect = effect;
    FilterLoadedFlag = 1;
    return 1;
}

void FilterLibraryLoadFile(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(FilterDirectory, FilterExtension, name, path);
    MessageDoing(MSG_LOADING, path);
    // Called before the load, since it may set the name to "Untitled", which would replace the
    // name read from the file.
    FilterModified();
    FilterLoadInTo(path, &FilterPage, 0);
    // The edited stage follows the loaded slot it edits.
    FilterEditedStage = FilterPage.stages[std::clamp(FilterCurrentSlot, 0, FILTER_STAGES - 1)];
    FilterLoadedSlot = std::clamp(FilterCurrentSlot, 0, FILTER_STAGES - 1);
    FilterStale = 1;
    if (FilterView == FILTER_VIEW_RESULT) FilterRecompute();
    RedrawViewer();
    MenuReDraw = 1;
}

void FilterProxyPicture(uint8_t* pixels) {
    const int w = LibraryProxyWidth, h = LibraryProxyHeight, half = w / 2;
    const int bits = FramesDepthToClrDepth(LibraryProxyDepth);
    const int es = bits > 8 ? 2 : 1;
    const int fes = ClrGetBitPerChnl() == 12 ? 2 : 1;
    // Clamped again here, so a position set for another frame size still gives a box that starts
    // inside the frame.
    const int x0 = std::clamp(FilterProxyX, 0, std::max(0, FrameWidth - half));
    const int y0 = std::clamp(FilterProxyY, 0, std::max(0, FrameHeight - h));
    auto sample = [&](const void* frame, int x, int y, int c) -> int {
        // Where the frame is missing or smaller than the box, the proxy is black.
        if (!frame || x >= FrameWidth || y >= FrameHeight) return 0;
        // Pixels are three interleaved channels, so the index is counted in elements, not bytes.
        // Eight-bit samples are moved to the high byte: 200 becomes 51200, and shifting back for
        // an 8-bit proxy gives 200 again.
        const long i = ((long)y * FrameWidth + x) * 3 + c;
        const int v = fes == 2 ? static_cast<const uint16_t*>(frame)[i]
                               : static_cast<const uint8_t*>(frame)[i] << 8;
        return es == 2 ? v : v >> 8;
    };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Source left of the line, the result right of it, both of the same box; an
            // outline around the whole and a line between the halves.
            const bool line = x == 0 || y == 0 || x == w - 1 || y == h - 1 || x == half - 1;
            const void* from = x < half ? Source() : Result();
            // Both halves start from the same column. With a proxy 200 wide, x 150 reads column x0
            // + 50 of the result, just as x 50 reads it from the source.
            const int fx = x0 + (x < half ? x : x - half);
            for (int c = 0; c < 3; c++) {
                const int v = line ? 0 : sample(from, fx, y0 + y, c);
                const long i = ((long)y * w + x) * 3 + c;
                if (es == 2)
                    reinterpret_cast<uint16_t*>(pixels)[i] = (uint16_t)v;
                else
                    pixels[i] = (uint8_t)v;
            }
        }
}

void FilterMakeProxy() {
    // The right half of the proxy comes from the result buffer, which must match the filter even
    // when the page was showing another view.
    if (FilterStale) {
        FilterStoreStage();
        RunFilter();
    }
    SetCursor(1);
}

void FilterLibrarySaveFile(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(FilterDirectory, FilterExtension, name, path);
    MessageDoing(MSG_SAVING, path);
    // The filter takes the file's name.
    std::memset(FilterPage.name, 0, sizeof FilterPage.name);
    // The buffer was zeroed and at most its size less one is copied, so a long name is cut and
    // still terminated.
    std::memcpy(FilterPage.name, Library_File,
                std::min(std::strlen(Library_File), sizeof FilterPage.name - 1));
    // The file is written from FilterPage, so the edited stage has to be in its slot first.
    FilterStoreStage();
    FilterWriteFile(path, &FilterPage, FilterEffect);
    LibrarySetPermissions(path);
    FilterMakeProxy();
    const int bits = FramesDepthToClrDepth(LibraryProxyDepth);
    // Three channels per pixel, in one or two bytes each: 200 by 100 at 8 bits takes 60000 bytes.
    // A proxy size of zero leaves the vector empty, and no picture is saved.
    std::vector<uint8_t> proxy((size_t)LibraryProxyWidth * LibraryProxyHeight * 3 *
                               (bits > 8 ? 2 : 1));
    if (!proxy.empty()) {
        FilterProxyPicture(proxy.data());
        LibrarySaveProxyData(path, proxy.data(), LibraryProxyWidth, LibraryProxyHeight,
                             LibraryProxyDepth);
    }
    MenuReDraw = 1;
}

namespace {

void Keyword() {
    auto set = [](char* to, size_t size, const char* value) {
        // A missing, empty or too long value leaves the setting as it was, so a path is never cut
        // short.
        if (value && value[0] && std::strlen(value) < size) std::snprintf(to, size, "%s", value);
    };
    set(FilterDirectory, sizeof FilterDirectory, EvalChar[1]);
    set(FilterExtension, sizeof FilterExtension, EvalChar[2]);
}

// "FilterPath 1", "FilterPath 2" or "FilterPath 3" chooses the convolution path whatever the
// board.
void PathKeyword() {
    const int p = int(EvalFloat[1]);
    if (p >= 1 && p <= 3)
        FilterPath = p;
    else
        std::fprintf(stderr, "FilterPath %d: the paths are 1, 2 and 3; path %d kept\n", p,
                     FilterPath);
    // Set for a refused number as well, so FilterInit then keeps the present path instead of
    // choosing one from the board.
    FilterPathChosen = 1;
}

const FlexCommand kCommands[] = {
    {"Filter", 2, 0, Keyword}, {"FilterPath", 1, 0, PathKeyword}, {"", 0, 0, nullptr}};

} // namespace

int FilterConfig(const char* line) {
    return ConfigParseCommands(line, kCommands);
}
