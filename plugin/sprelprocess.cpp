// Running a plug-in on clips: the choice of a slot and of its input clips and destination, the
// file of the last choice that the Same row reuses, the reading of input frames, the processing
// loop that writes the plug-in's frames into a new clip, and the preview of one frame.
//
// What the operator keeps whatever the plug-in does: the inputs are only read, the new clip
// receives a frame only once a whole result has come back, and a run that ends early (the pen,
// a full framestore, the plug-in's error or its crash) leaves the frames written so far as the
// new clip and says how many they are.
#include "base/clock.h"
#include "base/error.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "base/savefile.h"
#include "clip/softclip.h"
#include "edit/effect.h"
#include "frames/frameio.h"
#include "framestore/framerefs.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "plugin/sprel.h"
#include "plugin/sprelwriter.h"
#include "reels/clipnames.h"
#include "reels/clipselect.h"
#include "reels/clipsets.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include "frames/framesinit.h"
#include "frames/memory.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool ProcessPenDown() {
    return MenuDevice.penRead && MenuDevice.penRead() > 0;
}

int SameFlag = 0;

// Frames go between the framestore and the shared buffers through the program's own memory:
// a direct transfer into or out of the shared mapping (shared memory, in small pages only) costs
// several times the one copy (measured 1.3 ms more a PAL frame read, 1.9 ms more written, against
// 0.1 ms for a copy), so the copies stay and the reads and writes overlap the plug-in's work
// instead.
uint8_t* Staging() {
    static std::vector<uint8_t> buffer;
    if (buffer.size() < FrameBufferSize) buffer.assign(FrameBufferSize, 0);
    return buffer.data();
}

// The next frame of each input is read from the framestore while the plug-in still works on
// the current one, into the program's own memory (not the shared buffer the plug-in is reading);
// the copy into the shared buffer follows once the call has answered. Kept for one run only:
// between runs the framestore's frames may be written again.
struct ReadAhead {
    int frame = -1;
    std::vector<uint8_t> bytes;
};
std::vector<ReadAhead> Ahead;

void ForgetReadAhead() {
    for (ReadAhead& a : Ahead)
        a.frame = -1;
}

// The framestore frame input i shows at clip entry index (-1 for none).
int InputFrame(int i, int index) {
    const ClipRecord* c = SprelClipPtrs[i];
    if (!c || c->Frames <= 0) return -1;
    const int entry = std::min(index, int(c->Frames) - 1);
    return c->table[std::max(entry, 0)].No;
}

void ReadInputsAhead(int index) {
    if (Ahead.size() < size_t(SprelMaxClips)) Ahead.resize(size_t(SprelMaxClips));
    for (int i = 0; i < SprelClipCount && i < SprelMaxClips; i++) {
        const int frame = InputFrame(i, index);
        ReadAhead& a = Ahead[size_t(i)];
        if (frame < 0 || frame == SprelCurrentFrame[i] || frame == a.frame) continue;
        if (a.bytes.size() < FrameBufferSize) a.bytes.assign(FrameBufferSize, 0);
        a.frame = -1; // a read that fails leaves nothing behind
        ReadFrame(frame, a.bytes.data());
        a.frame = frame;
    }
}

void ReadShared(int i, int frame, void* shared) {
    if (size_t(i) < Ahead.size() && Ahead[size_t(i)].frame == frame) {
        std::memcpy(shared, Ahead[size_t(i)].bytes.data(), FrameByteSize);
        Ahead[size_t(i)].frame = -1;
        return;
    }
    ReadFrame(frame, Staging());
    std::memcpy(shared, Staging(), FrameByteSize);
}

void Redraw() {
    if (SprelPage.viewerDraw) SprelPage.viewerDraw();
}

void AddInput(int i, ClipRecord* clip) {
    SprelClipPtrs[i] = clip;
    if (clip && clip->Frames > SprelLongest) SprelLongest = clip->Frames;
}

void ClearInputs() {
    for (int i = 0; i < SprelMaxClips; i++) {
        SprelClipPtrs[i] = nullptr;
        SprelCurrentFrame[i] = -1;
    }
    SprelLongest = 1;
}

} // namespace

void SprelClipListPath(char* path) {
    std::snprintf(path, LIBRARY_PATH_SIZE, "%s.clips", SprelLoadedPath());
}

void SprelSetInputs(ClipRecord* const* clips, int n) {
    ClearInputs();
    for (int i = 0; i < n && i < SprelMaxClips; i++)
        AddInput(i, clips[i]);
    SprelMaster.frames = SprelLongest;
}

void SprelWriteClipList() {
    std::string bytes(4, '\0');
    int32_t n = 0;
    for (int i = 0; i < SprelClipCount; i++) {
        ClipRecord* c = SprelClipPtrs[i];
        int32_t id[3];
        if (!c || !c->SoftClip || !SoftClipGetID(c->SoftClip, id)) break;
        bytes.append(reinterpret_cast<const char*>(id), sizeof id);
        n++;
    }
    std::memcpy(bytes.data(), &n, 4);
    char path[LIBRARY_PATH_SIZE];
    SprelClipListPath(path);
    if (SaveFileWhole(path, bytes.data(), bytes.size(), 0666) != 0) return;
    LibrarySetPermissionsQuiet(path);
}

void SprelReadClipList() {
    char path[LIBRARY_PATH_SIZE];
    SprelClipListPath(path);
    FILE* f = std::fopen(path, "rb");
    int32_t n = 0;
    if (f && std::fread(&n, 4, 1, f) != 1) {
        std::fclose(f);
        f = nullptr;
        unlink(path); // shorter than its count: worth nothing
        n = 0;
    }
    if (n <= 0) {
        if (f) std::fclose(f);
        SprelChoiceState = 0;
        Error(ERR_SPREL_NO_CLIPS);
    }
    // The whole list is read and every clip found before an input or a role changes: a refusal
    // leaves the choice under way as it was.
    std::vector<ClipRecord*> found;
    bool whole = n == SprelClipCount;
    if (whole) {
        std::vector<int32_t> ids(size_t(n) * 3);
        found.resize(size_t(n));
        whole = std::fread(ids.data(), 12, size_t(n), f) == size_t(n) &&
                ClipFindAllByID(ids.data(), n, found.data());
    }
    std::fclose(f);
    if (!whole) {
        SprelChoiceState = 0;
        Error(ERR_SPREL_CLIP_LIST, path);
    }
    // The inputs take the roles their picks would have.
    ClearInputs();
    for (int k = 0; k < n; k++) {
        short reel, pos;
        if (ReelFindClip(found[size_t(k)], &reel, &pos)) RoleSet(1 << (k % 4), reel, pos, 0);
        AddInput(k, found[size_t(k)]);
    }
    SameFlag = 1;
    ClipSelectResetFlag = 1;
}

void SprelReadInputs(int index) {
    SprelInputsChanged = 0;
    for (int i = 0; i < SprelClipCount && i < SprelMaxClips; i++) {
        const int frame = InputFrame(i, index);
        if (frame < 0 || frame == SprelCurrentFrame[i]) continue;
        ReadShared(i, frame, SprelBuffer(i));
        SprelCurrentFrame[i] = frame;
        SprelInputsChanged = 1;
    }
}

void SprelProcessClips() {
    // Every input the plug-in takes must still be a clip with frames on the reels: a run from a
    // choice that ended early (a refused Same, a cancelled pick) or from a clip since deleted
    // would read nothing, and write what the buffers held before as the new clip's frames.
    for (int i = 0; i < SprelClipCount && i < SprelMaxClips; i++) {
        const ClipRecord* c = SprelClipPtrs[i];
        short reel, pos;
        if (!c || !ReelFindClip(c, &reel, &pos) || c->Frames <= 0)
            Error(ERR_SPREL_NO_INPUTS, SprelLabels[SprelSlot]);
    }
    SprelMakeCallRecord();
    const bool interactive = SprelInteractive != 0;
    const int first = interactive ? SprelFrame.value - 1 : 0;
    const int last = interactive ? SprelEndFrame.value - 1 : SprelLongest - 1;
    const int count = last - first + 1;
    char label[SPREL_LABEL_SIZE];
    std::snprintf(label, sizeof label, "%s", SprelLabels[SprelSlot]);
    // The press that started the run is not one that stops it.
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    ProcessTimerRecord timer{};
    ProcessTimerStart(&timer, count);
    ClipRecord* out = ReelAllocateClip(DestinationReel, 0, DestinationClip);
    // The new clip is named after the first input with the plug-in's label ("shot_blur").
    std::string suffix = "_";
    for (const char* c = label; *c; ++c)
        suffix += std::isspace(static_cast<unsigned char>(*c))
                      ? '_'
                      : char(std::tolower(static_cast<unsigned char>(*c)));
    ClipNameNew(out, nullptr, SprelClipPtrs[0], suffix.c_str());
    if (interactive && ModuleDdr.begin) ModuleDdr.begin();
    CursorChange(0);
    int written = 0;
    auto end = [&] {
        ReelCenterClip(DestinationReel, DestinationClip, 0);
        if (interactive && ModuleDdr.end) ModuleDdr.end(0, out ? out->Frames : 0);
        CursorChange(-3);
    };
    // A result in one of the free buffers is copied out while the plug-in works on the next
    // frame (the runner offers it a spare in its place); one anywhere else (an input, the
    // scratch) is copied at once, before anything can overwrite it. The copies go into the
    // framestore on the writer's thread, and join the new clip, in order, once written.
    void* pending = nullptr;
    SprelWriter writer;
    auto take = [&](int frame) {
        ClipAllocateFrames(out, 1);
        ClipFramePtr->No = frame;
        written++;
    };
    // The writes that have ended (wait: every write queued).
    auto collect = [&](bool wait) {
        for (int frame; (frame = writer.Collect(wait)) >= 0;)
            take(frame);
    };
    auto settle = [&] { collect(true); };
    auto store = [&](void* buffer) {
        if (writer.Full()) take(writer.Collect(true));
        std::memcpy(writer.Buffer(), buffer, FrameByteSize);
        const int frame = allocFreeFrame();
        if (frame < 0) {
            settle();
            Error(ERR_SPREL_FULL, label, written, count);
        }
        writer.Start(frame);
        // The recorder and the page show the frame as written: it is, before they are told.
        collect(interactive);
    };
    // The runner reads which buffer is being written at each call: it changes only between calls.
    auto flush = [&] {
        void* buffer = pending;
        pending = nullptr;
        if (buffer) store(buffer);
    };
    auto overlapping = [&](void* buffer) {
        const int i = SprelBufferIndex(buffer);
        return !interactive &&
               ((i >= SprelClipCount && i <= SprelMaxClips) || i == SprelMaxClips + 2);
    };
    SprelHoldBuffers(true);
    ForgetReadAhead();
    try {
        int j = first, previous = first - 1;
        while (j <= last) {
            if (j != previous) {
                ProcessTime(&timer);
                SprelFrame.value = j + 1;
                MessageDisplay(MSG_SPREL_PROCESS, label, count, j - first, int(timer.minutes),
                               int(timer.seconds));
                SprelCall.frame = j;
                SprelReadInputs(j);
                previous = j;
            }
            if (interactive) SprelEvaluate(float(j + 1));
            const int n = SprelCallProcessStart();
            if (n == 0) {
                // A plug-in that keeps asking for more input on the last frame is ended by the pen.
                if (ProcessPenDown()) {
                    flush();
                    settle();
                    Error(ERR_SPREL_PEN);
                }
                if (j < last) j++;
                continue;
            }
            j++;
            for (int k = 0; k < n; k++) {
                SprelSetWriting(pending ? SprelBufferIndex(pending) : -1);
                SprelCallProcessSend();
                try {
                    flush();
                    // Only while the plug-in still works: after its answer, reading now or
                    // at the next frame costs the same, and sooner only crowds the caches.
                    if (j <= last && SprelRunnerWorking()) ReadInputsAhead(j);
                } catch (...) {
                    // The call under way is answered before the error goes on.
                    try {
                        SprelCallProcessWait();
                    } catch (...) {
                    }
                    throw;
                }
                void* buffer = SprelCallProcessWait();
                if (!buffer) break;
                if (overlapping(buffer))
                    pending = buffer;
                else
                    store(buffer);
                if (interactive) {
                    SprelResultBuffer = buffer;
                    Redraw();
                    if (SprelPage.frameDisplay) SprelPage.frameDisplay();
                    if (ModuleDdr.recordFrame) ModuleDdr.recordFrame(buffer, written - 1);
                }
                if (ProcessPenDown()) {
                    flush();
                    settle();
                    Error(ERR_SPREL_PEN);
                }
            }
        }
        flush();
        settle();
        SprelSetWriting(-1);
    } catch (...) {
        // A result that came back whole before the fault is kept, and so is the one being
        // written.
        try {
            flush();
        } catch (...) {
        }
        try {
            settle();
        } catch (...) {
        }
        SprelSetWriting(-1);
        SprelHoldBuffers(false);
        ForgetReadAhead();
        try {
            end();
        } catch (...) {
        }
        MessageDisplay(MSG_SPREL_WRITTEN, label, written, count);
        Log("%s\n", MessageBuffer);
        throw;
    }
    SprelHoldBuffers(false);
    ForgetReadAhead();
    end();
    // Told as every process tells its result: the message line, again once the page is drawn
    // again, and the log and the message log.
    if (out)
        ClipProcessSay(written == 1 ? MSG_SPREL_PROCESSED_ONE : MSG_SPREL_PROCESSED, label, written,
                       out->name, int(DestinationReel) + 1);
}

void SprelPreview() {
    SprelMakeCallRecord();
    int j = SprelFrame.value - 1;
    const int last = SprelEndFrame.value - 1;
    SprelCurrentControl = -1;
    SprelReadInputs(j);
    if (!SprelInputsChanged && !SprelPending) return;
    SprelFramesUsed = 0;
    int n = 0;
    for (;;) {
        if (SprelInteractive) SprelEvaluate(float(j + 1));
        SprelCall.frame = j;
        SprelFramesUsed++;
        n = SprelCallProcessStart();
        if (n != 0 || j >= last) break;
        j++;
        SprelReadInputs(j);
    }
    for (int k = 0; k < n; k++)
        SprelResultBuffer = SprelCallProcess();
    if (SprelInteractive && j + 1 != SprelFrame.value) SprelEvaluate(float(SprelFrame.value));
}

void SprelChooseSlot(int slot) {
    if (slot < 0 || slot >= SPREL_SLOTS) return;
    SprelSlot = slot;
    if (!SprelPaths[slot][0]) Error(ERR_SPREL_EMPTY_SLOT, slot + 1);
    SprelLoad(SprelPaths[slot]);
    SprelMaster.interactive = 0;
    SprelAskClips();
    SprelInteractive = SprelMode == 2;
    for (;;) {
        ClearInputs();
        SameFlag = 0;
        {
            char path[LIBRARY_PATH_SIZE];
            SprelClipListPath(path);
            FILE* f = std::fopen(path, "rb");
            int32_t n = -1;
            if (f) {
                if (std::fread(&n, 4, 1, f) != 1) n = -1;
                std::fclose(f);
            }
            if (n == SprelClipCount) SprelChoiceState = 1;
        }
        // Same is offered only now: the page shows it while the inputs are picked.
        if (SprelChoiceState == 1 && SprelPage.menusRedraw) SprelPage.menusRedraw();
        bool ended = false;
        for (int i = 0; i < SprelClipCount; i++) {
            if (!ClipSelect(1 << (i % 4), CLIP_SELECT_KEEP)) {
                if (SameFlag) break;
                ended = true;
                break;
            }
            AddInput(i, SelectClipPtr);
        }
        if (ended) {
            SprelChoiceState = 0;
            return;
        }
        SprelChoiceState = ((SprelMode & 2) && !SprelInteractive) ? 2 : 0;
        SprelMaster.frames = SprelLongest;
        // Same goes and Edit comes while the destination is picked.
        if (SprelPage.menusRedraw) SprelPage.menusRedraw();
        if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE)) {
            SprelChoiceState = 0;
            return;
        }
        if (!SameFlag) SprelWriteClipList();
        SprelChoiceState = 0;
        if (SprelInteractive) {
            SprelMaster.interactive = 1;
            if (SprelPage.menusRedraw) SprelPage.menusRedraw();
            SprelEnterPage();
            return;
        }
        SprelMaster.interactive = 0;
        if (SprelPage.menusRedraw) SprelPage.menusRedraw();
        SprelProcessClips();
    }
}
