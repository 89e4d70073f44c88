// The dumps between a clip and the current disk recorder (see record.h). A background task
// ("Record clip" or "Input Clip") does the slow half of each frame, the framestore read and the
// 4:2:2 conversion out, the board's single-frame capture in, while the main loop drives the
// recorder and the board's other half. They share two slots: the task sets a slot's ready flag
// (release order) only once the slot is filled, the main loop clears it only once it is done
// with the slot, so neither ever touches a buffer the other is using. The end of every dump
// stops the task through the task layer and waits for it before any buffer goes.
#include "video/record.h"

#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "display/graphics.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "ip/ipuyvy.h"
#include "menu/cursor.h"
#include "platform/devclock.h"
#include "platform/frameclock.h"
#include "reels/clipnames.h"
#include "reels/cliptimecode.h"
#include "reels/reels.h"
#include "tasks/mp.h"
#include "video/boardhooks.h"
#include "video/ddr.h"
#include "video/galileo.h"
#include "video/impactboard.h"
#include "video/netdrivers.h"
#include "video/videosettings.h"
#include "video/vtr.h"

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

std::atomic<int> DumpInProgress{0};
RecordHookTable RecordHooks;

namespace dump {

struct Slot {
    std::atomic<int32_t> ready{0};
    std::vector<uint8_t> uyvy; // the board's frame
    std::vector<uint8_t> rgba; // its RGBA copy, for the preview
};
Slot Slots[2];
std::atomic<int32_t> Stop{0};
// 1 a frame transfer, 2 a recorder command's result, 3 a recorder's error raised in the task
std::atomic<int32_t> TaskFailed{0};
int TaskRecorderResult = 0;
int TaskErrorNumber = 0;
std::string TaskErrorText; // the raised error's text, as the task's own raise made it
FrameWriteResult TaskRead;
MpTaskHandle* Task = nullptr; // one handle serves every dump
DumpTransfer* Current = nullptr;
std::vector<uint8_t> TaskRgb; // the task's framestore frame
// Dump in: the recorder's moves past the frames captured (board 2's task steps it, board 1's
// main loop), counted, and the clock count from which the last one shows on its output. The
// count is stored before the number, so that a number seen brings its count with it.
std::atomic<int32_t> StepsTold{0};
std::atomic<uint64_t> StepShownFrom{0};

// The preview rectangle (inclusive corners); empty when x2 < x1.
int PreviewX1 = 0, PreviewY1 = 0, PreviewX2 = -1, PreviewY2 = -1;

void Nap(long ticks) {
    DevClockSleepTicks(ticks);
}

void Mark(int what, int frame) {
    if (RecordHooks.moment) RecordHooks.moment(what, frame);
}

bool PenDown() {
    return RecordHooks.penDown && RecordHooks.penDown();
}

// A board frame: the standard's 4:2:2 frame and the padding of the board's memory alignment.
size_t BoardFrameBytes(int width, int height) {
    return size_t(width) * size_t(height) * 2 + (size_t(1) << 20);
}

void SlotsPrepare(DumpTransfer* t) {
    for (Slot& s : Slots) {
        s.ready.store(0, std::memory_order_release);
        s.uyvy.assign(BoardFrameBytes(t->frameWidth, t->frameHeight), 0);
        s.rgba.assign(size_t(t->frameWidth) * size_t(t->frameHeight) * 4, 0);
    }
    Stop = 0;
    StepsTold = 0;
    StepShownFrom = 0;
    TaskFailed = 0;
    TaskRecorderResult = 0;
    TaskErrorNumber = 0;
    TaskErrorText.clear();
    Current = t;
}

void SlotsRelease() {
    for (Slot& s : Slots) {
        std::vector<uint8_t>().swap(s.uyvy);
        std::vector<uint8_t>().swap(s.rgba);
    }
    std::vector<uint8_t>().swap(TaskRgb);
    Current = nullptr;
}

// Waits for the slot's flag to become want, or for the stop: false on the stop.
bool TaskWaitSlot(Slot& s, int32_t want) {
    while (s.ready.load(std::memory_order_acquire) != want) {
        if (Stop.load(std::memory_order_acquire)) return false;
        MpTaskCheckStop();
        DevClockWaitTicks(&s.ready, 1 - want, 2);
    }
    return !Stop.load(std::memory_order_acquire);
}

void SlotSet(Slot& s, int32_t value) {
    s.ready.store(value, std::memory_order_release);
    DevClockWake(&s.ready);
}

// Stops the task through the task layer and waits for it: nothing it uses is freed before it is
// gone. A task that does not see the stop flag in time is interrupted where it waits.
void StopTask() {
    if (!Task) return;
    Stop.store(1, std::memory_order_release);
    for (Slot& s : Slots)
        DevClockWake(&s.ready);
    DevClockWake(&StepsTold);
    if (MpIsTaskRunning(Task)) {
        for (int i = 0; i < 100 && MpIsTaskRunning(Task); ++i)
            Nap(20);
        if (MpIsTaskRunning(Task)) MpDestroyTask(Task);
    }
    MpWaitTask(Task);
}

void StartTask(const char* name, void (*entry)(void*)) {
    if (!Task) Task = MpAllocateTaskHandle();
    MpCreateTask(Task, name, entry, nullptr);
}

bool TaskGoing() {
    return Task && MpIsTaskRunning(Task);
}

// How long a command line of the dump takes down a text-line recorder's serial line, whose
// controller writes it and goes on without an answer: the longest line a dump sends ("goto" and
// a frame number, 16 bytes) at 12 bits a byte (even parity, two stop bits) and the line's speed,
// 9600 when none was given (a speed the line does not take is 9600 too; only a slower one is
// taken at its word). 0 for the recorders whose controllers wait for the recorder's answer.
double CommandLineSeconds() {
    const DdrRecord* r = DdrCurrentRecord();
    if (!r || !r->valid) return 0;
    const bool serialText =
        r->protocol == DDR_PROTOCOL_A65 ||
        (r->protocol == DDR_PROTOCOL_A66 && r->port && std::strstr(r->port, "/dev/tty"));
    if (!serialText) return 0;
    const int baud = r->baud > 0 && r->baud < 9600 ? r->baud : 9600;
    return 16 * 12.0 / baud;
}

// The count from which the recorder has carried out a command told just now (a record of the
// frame on its input, a step or a go-to of its output). A recorder hears a command within three
// quarters of a frame, or on a slow serial line a quarter of a frame after the line has carried
// it, and carries it out at its next frame after that: usually the frame after this one. A clock
// without time (stepped) is given the two frames.
uint64_t CommandTakenBy() {
    platform::FrameClock& clock = platform::ProgramFrameClock();
    const uint64_t now = clock.Count();
    if (clock.SecondsAt(now + 1) < 0) return now + 2;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const double period = 1.0 / clock.Rate();
    const double heard = double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9 +
                         std::max(0.75 * period, CommandLineSeconds() + 0.25 * period);
    uint64_t from = now + 1;
    while (clock.SecondsAt(from) <= heard)
        ++from;
    return from;
}
uint64_t ClockNow() {
    return platform::ProgramFrameClock().Count();
}
// Until the frame clock has reached count: at once when it is there already.
void WaitForCount(uint64_t count) {
    platform::FrameClock& clock = platform::ProgramFrameClock();
    if (clock.Count() < count) clock.WaitAbove(count - 1, 1.0);
}

// Board 2 has the recorder record the frame while it is on the output, through the board's
// record hook, and goes on once the recorder has taken it: the count from which it has is
// reckoned in the hook, from when the recorder was told, so that the next frame waits from the
// record and not from the board's end as well.
void (*BoardRecord)(int) = nullptr;
uint64_t BoardRecordTaken = 0;
void RecordThroughBoard(int n) {
    BoardRecord(n);
    BoardRecordTaken = CommandTakenBy();
}
struct BoardRecordWatch {
    BoardRecordWatch() {
        BoardRecord = VideoBoardHooks.recordFrames;
        BoardRecordTaken = platform::ProgramFrameClock().Count();
        if (BoardRecord) VideoBoardHooks.recordFrames = RecordThroughBoard;
    }
    ~BoardRecordWatch() { VideoBoardHooks.recordFrames = BoardRecord; }
};

// Board 1 puts the frame on its output without recording it: the dump records each frame
// itself once the board is done with it. *taken: board 2's record, as above.
int BoardOutput(int board, const void* frame, uint64_t* taken) {
    if (board == VIDEO_BOARD_2) {
        BoardRecordWatch watch;
        const int status = ImpactVideoRecordOneFrame(frame);
        *taken = BoardRecordTaken;
        return status;
    }
    void (*record)(int) = VideoBoardHooks.recordFrames;
    VideoBoardHooks.recordFrames = nullptr;
    const int status = VideoGalileoMemoryToOutput(frame);
    VideoBoardHooks.recordFrames = record;
    return status == 0 ? 0 : -1;
}

int BoardCapture(int board, void* frame) {
    if (board == VIDEO_BOARD_2) return ImpactVideoCaptureOneFrame(frame);
    return VideoGalileoInputToMemory(frame) == 0 ? 0 : -1;
}

// The preview: the frame's size centred in the screen area above row 315, clipped to it.
void PreviewPlace(int width, int height) {
    int right = 1279, top = 1023;
    if (VideoBoardHooks.screenMax) VideoBoardHooks.screenMax(&right, &top);
    const int areaW = right + 1, areaH = top - 315 + 1;
    PreviewX1 = std::max(0, (areaW - width) / 2);
    PreviewY1 = std::max(315, 315 + (areaH - height) / 2);
    PreviewX2 = std::min(right, PreviewX1 + width - 1);
    PreviewY2 = std::min(top, PreviewY1 + height - 1);
}

bool PreviewShown(int board) {
    return board == VIDEO_BOARD_2 && DumpDisplayOption == 0 && PreviewX2 >= PreviewX1 &&
           PreviewY2 >= PreviewY1 && GraphicsInitFlag;
}

// The slot's RGBA copy (rows in the framestore's order, bottom first) into the preview.
void PreviewDraw(const Slot& s, int width, int height) {
    const int w = std::min(width, PreviewX2 - PreviewX1 + 1);
    const int h = std::min(height, PreviewY2 - PreviewY1 + 1);
    // Into both buffers: the message line drawn after the dump (its outcome) is copied to the
    // front, which must hold the last frame too, or the frame would go from the screen with it.
    glDrawBuffer(GL_FRONT_AND_BACK);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(vp[0], vp[0] + vp[2], vp[1], vp[1] + vp[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRasterPos2i(PreviewX1, PreviewY1);
    glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, s.rgba.data());
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glDrawBuffer(GL_BACK);
}

void Swap() {
    if (GraphicsInitFlag && RecordHooks.swap) RecordHooks.swap();
}

// A recorder command's result: 0 done, else the dump ends with error 182 naming the recorder
// and the result. The result is never raised as an error number of its own: a negative one
// would be the silent abort (error 0), and the operator would see nothing.
[[noreturn]] void RecorderFailed(int result) {
    Error(182, DdrGetName(), result);
}

// The login-service recorder's controller says done to every command: once its connection is
// refused or closed the commands are dropped without a word, and its "ERROR" answers are read
// by nobody. A dump would go on as if the recorder took each frame, so it asks the connection
// after each command: the line's own error when it was dropped, 184 when it was refused.
void RecorderCheck(const char* what) {
    const DdrRecord* r = DdrCurrentRecord();
    if (!r || !r->valid || r->protocol != DDR_PROTOCOL_WSD) return;
    const char* answer = nullptr;
    if (const int code = EthernetWsdSLastCommand(&answer))
        ErrorUnixCode(0, code, "%s: the recorder did not take the command %s", DdrGetName(), what);
    if (answer && std::strncmp(answer, "ERROR", 5) == 0) {
        std::string text(answer);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        Error(184, DdrGetName(), what, text.c_str());
    }
}

// A recorder that was not reachable is tried again at each dump's first command: the operator
// may have mended it since.
void RecorderRetry() {
    const DdrRecord* r = DdrCurrentRecord();
    if (r && r->valid && r->protocol == DDR_PROTOCOL_WSD) EthernetWsdSRetry();
}

// A recorder command of the dump: its result, or the dump's end when the recorder did not
// carry it out.
int Recorder(int result, const char* what) {
    if (result == 0) RecorderCheck(what);
    return result;
}

// The task's raise again in the main loop, with the task's number and text: the operator sees
// the recorder's own error whichever side of the dump met it.
[[noreturn]] void RaiseAgain(int number, const std::string& text) {
    const std::string system = std::string("UNIX : ") + std::strerror(number) + ". ";
    if (text.rfind(system, 0) == 0) ErrorUnixCode(0, number, "%s", text.c_str() + system.size());
    if (ErrorIsMainThread() && number != 0) {
        std::snprintf(ERROR_Buffer, sizeof ERROR_Buffer, "%s", text.c_str());
        ERROR_Number = number;
        throw ErrorJump{number};
    }
    ErrorUnixCode(0, EIO, "%s", text.c_str());
}

// The board could not take or give a frame: its functions give no system code, so the text
// says what failed with the input/output error rather than whatever errno was left.
[[noreturn]] void BoardFailed(bool noPicture = false) {
    if (noPicture) ErrorUnixCode(0, EIO, "failed to dump frame: no picture on the board's input");
    ErrorUnixCode(0, EIO, "failed to dump frame");
}

// The dump's pauses counted from start: what the board and the recorder's commands took since
// is part of them, so that a dump's pace is the pauses', not the pauses' and the commands' one
// after the other. Never less than asked, and no more: the pause ends where the ticks from
// start end, not at the next whole tick after.
void NapSince(std::chrono::steady_clock::time_point start, long ticks) {
    const std::chrono::duration<double> span(double(ticks) /
                                             (DevClockTicksPerSecond * DevClockSpeed()));
    const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(span);
    if (due > std::chrono::steady_clock::now()) std::this_thread::sleep_until(due);
}

// A recorder command at the end of a dump: a recorder that fails there (the failure that ended
// the dump, as often as not) must not keep the rest of the finish from running.
template <class Op>
void Quietly(Op op) {
    try {
        op();
    } catch (const ErrorJump& e) {
        Log("RECORD     : recorder command failed at the end of a dump (error %d)\n", e.number);
    }
}

// ---- dump out ----

void RecordTaskMain(void*) {
    MpRunOn(MpDiskReadProcessor());
    DumpTransfer* t = Current;
    TaskRgb.assign(std::max(FrameBufferSize, size_t(t->frameWidth) * t->frameHeight * 4), 0);
    for (int i = 0; i < t->count; ++i) {
        Slot& s = Slots[i % 2];
        if (!TaskWaitSlot(s, 0)) return;
        const FrameWriteResult r = ReadFrameAside(t->frames[i].No, TaskRgb.data());
        if (r.result != 0) {
            TaskRead = r;
            TaskFailed.store(1, std::memory_order_release);
            return;
        }
        IP_RGB_to_UYVY_Buffer_A(TaskRgb.data(), CLR_FMT_RGB, s.rgba.data(), s.uyvy.data(),
                                CLR_FMT_UYVY, t->frameWidth, t->frameHeight);
        SlotSet(s, 1);
    }
}

// The end of a dump out: the task gone, the recorder looping over what it recorded. takenBy:
// the count from which the recorder has taken the last frame it was told to record.
void RecordFinish(DumpTransfer* t, uint64_t takenBy) {
    StopTask();
    DumpInProgress = 0;
    if (t->written > 0) WaitForCount(takenBy);
    Quietly([] { DdrVideoInput(0); });
    if (t->written > 0)
        Quietly([&] { DdrLoop(t->startFrame, t->startFrame + t->written - 1, 1.0f); });
    Nap(30);
    Quietly([] { DdrLoopOff(); });
    MpUnRestrict();
    SlotsRelease();
    ReelReDraw = 1;
    CursorOn();
}

} // namespace dump

using namespace dump; // helpers named apart: the folder builds in unity batches

void D1DitherFrame(void*) {}

int RecordClipProcess(DumpTransfer* t, const ClipFrameRecord* frames, int count, int frameWidth,
                      int frameHeight, int videoWidth, int videoHeight, int videoX, int videoY,
                      int board, int startFrame, int window, int message, int dither, float speed,
                      void* buffer) {
    *t = DumpTransfer{};
    t->frames = frames;
    t->count = count;
    t->frameWidth = frameWidth;
    t->frameHeight = frameHeight;
    t->videoWidth = int16_t(videoWidth);
    t->videoHeight = int16_t(videoHeight);
    t->videoX = int16_t(videoX);
    t->videoY = int16_t(videoY);
    t->board = board;
    t->startFrame = startFrame;
    t->window = window;
    t->message = message;
    t->dither = dither;
    t->speed = speed;
    t->buffer = buffer;
    SlotsPrepare(t);
    MpRestrict();
    int r = 0;
    try {
        RecorderRetry();
        r = Recorder(DdrLoopOff(), "loop off");
        if (!r) r = Recorder(DdrGoTo(startFrame), "go to");
        if (!r) r = Recorder(DdrVideoInput(1), "video input");
    } catch (const ErrorJump&) {
        DumpInProgress = 0;
        MpUnRestrict();
        SlotsRelease();
        throw;
    }
    if (r) {
        DumpInProgress = 0;
        MpUnRestrict();
        SlotsRelease();
        RecorderFailed(r);
    }
    Nap(10);
    MessageDisplay(message, count, 1);
    PreviewX2 = PreviewY2 = -1;
    if (board == VIDEO_BOARD_2 && DumpDisplayOption == 0) PreviewPlace(frameWidth, frameHeight);

    StartTask("Record clip", RecordTaskMain);
    int result = 0, slot = 0, failure = 0, recorderResult = 0;
    uint64_t takenBy = ClockNow(); // from when the recorder has taken the frame it was told
    auto lastOutput = std::chrono::steady_clock::now(); // when the frame before began to go out
    // The finish's wait for the last record, a frame more than the next frame's: the commands
    // that follow it (the recorder's input, its loop) must not reach the recorder first.
    auto finishTaken = [&] { return takenBy + 1; };
    try {
        for (int i = 0; i < count && !result && !failure;) {
            Slot& s = Slots[slot];
            if (!s.ready.load(std::memory_order_acquire)) {
                if (TaskFailed.load(std::memory_order_acquire) || !TaskGoing()) {
                    failure = 1;
                    break;
                }
                DevClockWaitTicks(&s.ready, 0, 2);
                continue;
            }
            if (i > 0) {
                MessageDisplay(message, count, i + 1, slot);
                // The pauses run from the frame before going out: its output and its record
                // take their time while they run, not after them.
                NapSince(lastOutput, 6 + long(speed * 4));
                // The frame the recorder was told to record stays on the output until it has
                // been taken.
                WaitForCount(takenBy);
            }
            lastOutput = std::chrono::steady_clock::now();
            if (PreviewShown(board)) PreviewDraw(s, frameWidth, frameHeight);
            uint64_t boardTaken = 0;
            if (BoardOutput(board, s.uyvy.data(), &boardTaken) != 0) {
                failure = 1;
                break;
            }
            ++t->written;
            if (board == VIDEO_BOARD_2) {
                RecorderCheck("record"); // the board had the recorder record the frame
                takenBy = boardTaken;
            } else {
                // Board 1's frame is on its output once the board is done with it: the
                // recorder is told to record it at once, so that it takes it while the pauses
                // before the next frame run. The recorder moves on a frame with each frame it
                // records, so the next frame goes where this one ends.
                recorderResult = Recorder(DdrRecordFrames(1), "record");
                if (recorderResult) break;
                takenBy = CommandTakenBy();
            }
            if (dither) D1DitherFrame(s.uyvy.data());
            Swap();
            if (PenDown()) result = 4;
            SlotSet(s, 0);
            slot ^= 1;
            ++i;
        }
    } catch (const ErrorJump&) {
        RecordFinish(t, finishTaken()); // a raise on the way ends the task before it goes on
        throw;
    }
    if (recorderResult) {
        RecordFinish(t, finishTaken());
        RecorderFailed(recorderResult);
    }
    if (failure) {
        const FrameWriteResult read = TaskFailed == 1 ? TaskRead : FrameWriteResult{};
        RecordFinish(t, finishTaken());
        if (read.result != 0) WriteFrameCheck(read);
        BoardFailed();
    }
    RecordFinish(t, finishTaken());
    return result;
}

// ---- dump in ----

namespace dump {

// The recorder has been told to move (shown: the count from which its output shows where it
// went): the task's next capture may start once the clock is there.
void StepTold(uint64_t shown) {
    StepShownFrom.store(shown, std::memory_order_relaxed);
    StepsTold.fetch_add(1, std::memory_order_release);
    DevClockWake(&StepsTold);
}

// Until the recorder has been told to step steps times and its output shows the last of them:
// the capture that follows takes the frame stepped to, never one the step has not reached, and
// waits no longer than that. False on the stop.
bool TaskWaitStep(int32_t steps) {
    for (int32_t told; (told = StepsTold.load(std::memory_order_acquire)) < steps;) {
        if (Stop.load(std::memory_order_acquire)) return false;
        MpTaskCheckStop();
        DevClockWaitTicks(&StepsTold, told, 2);
    }
    WaitForCount(StepShownFrom.load(std::memory_order_relaxed));
    return !Stop.load(std::memory_order_acquire);
}

// Board 2's step past the frame captured, in the task: false when the dump must end (the
// failure noted for the main loop).
bool TaskStep() {
    int r = 0;
    try {
        r = Recorder(DdrStepForward(), "step");
    } catch (const ErrorJump& e) {
        // The recorder's line failed: its error, as the task raised it, for the main loop.
        TaskErrorNumber = e.number;
        TaskErrorText = ErrorLastText();
        TaskFailed.store(3, std::memory_order_release);
        return false;
    }
    if (r) {
        TaskRecorderResult = r;
        TaskFailed.store(2, std::memory_order_release);
        return false;
    }
    StepTold(CommandTakenBy());
    return true;
}

// Each frame is captured once the recorder shows the frame it was last moved to (the go-to for
// the first), and the recorder is stepped on past it at once: by the task on board 2, by the
// main loop on board 1 as soon as it sees the slot. The wait for the step to show comes before
// the next capture, not before the slot is handed over, so the main loop converts and writes
// the frame while the recorder moves on.
void InputTaskMain(void*) {
    MpRunOn(MpDiskReadProcessor());
    DumpTransfer* t = Current;
    for (int i = 0; i < t->count; ++i) {
        Slot& s = Slots[i % 2];
        if (!TaskWaitSlot(s, 0) || !TaskWaitStep(i)) return;
        Mark(DUMP_CAPTURE_BEGIN, i);
        if (BoardCapture(t->board, s.uyvy.data()) != 0) {
            TaskFailed.store(1, std::memory_order_release);
            return;
        }
        Mark(DUMP_CAPTURE_END, i);
        if (t->board == VIDEO_BOARD_2) {
            if (!TaskStep()) return;
            Mark(DUMP_STEP_TOLD, i);
        }
        Mark(DUMP_SLOT_READY, i);
        SlotSet(s, 1);
    }
}

// Frames of the clip from keep on lose their references.
void TrimTo(ClipRecord* clip, int keep) {
    if (!clip || keep >= clip->Frames) return;
    for (int i = keep; i < clip->Frames; ++i) {
        if (clip->table[i].No > CLIP_BLACK_FRAME) decFrameRef(clip->table[i].No);
        clip->table[i].No = CLIP_BLACK_FRAME;
    }
    clip->Frames = keep;
    ReelReDraw = 1;
}

// The end of a dump in: the clip keeps the frames written. A dump that ended before its first
// frame was written leaves no clip: an empty one on the reel would only look like a result.
void InputFinish(DumpTransfer* t) {
    StopTask();
    DumpInProgress = 0;
    TrimTo(t->clip, t->written);
    MpUnRestrict();
    SlotsRelease();
    short reel, pos;
    if (t->clip && t->written == 0) {
        if (ReelFindClip(t->clip, &reel, &pos)) ClipDelete(reel, pos);
        t->clip = nullptr;
    }
    if (t->clip && ReelFindClip(t->clip, &reel, &pos)) ReelCenterClip(reel, pos, 0);
    ReelReDraw = 1;
    CursorOn();
}

} // namespace dump

int InputClipProcess(DumpTransfer* t, int count, int reel, int position, ClipRecord** clipOut,
                     int startFrame, int window, int board, int message, void* bufferA,
                     void* bufferB) {
    *t = DumpTransfer{};
    t->count = count;
    t->frameWidth = FrameWidth;
    t->frameHeight = FrameHeight;
    t->videoWidth = VideoWidth;
    t->videoHeight = VideoHeight;
    t->videoX = VideoBufferX;
    t->videoY = VideoBufferY;
    t->board = board;
    t->startFrame = startFrame;
    t->window = window;
    t->message = message;
    t->buffer = bufferA;
    t->reel = reel;
    t->position = position;
    (void)bufferB;
    if (clipOut) *clipOut = nullptr;
    if (getNbFreeFrames() < count) return 180;
    SlotsPrepare(t);
    MpRestrict();
    int r = 0;
    try {
        RecorderRetry();
        r = Recorder(DdrLoopOff(), "loop off");
        if (!r) r = Recorder(DdrGoTo(startFrame), "go to");
    } catch (const ErrorJump&) {
        DumpInProgress = 0;
        MpUnRestrict();
        SlotsRelease();
        throw;
    }
    // The first capture waits for the frame gone to, as each capture after a step does.
    const uint64_t goneTo = CommandTakenBy();
    Nap(10);
    if (r) {
        MpUnRestrict();
        SlotsRelease();
        t->recorderResult = r;
        return 182;
    }

    ClipRecord* clip = ReelAllocateClip(reel, count, position);
    if (!clip) {
        MpUnRestrict();
        SlotsRelease();
        return 180;
    }
    t->clip = clip;
    if (clipOut) *clipOut = clip;
    ClipNameNew(clip, nullptr, nullptr, "dump");
    for (int i = 0; i < count; ++i)
        clip->table[i].No = allocFreeFrame();
    SetTimeCode(clip, 0, 0, 0, 0, VtrFCM);

    PreviewX2 = PreviewY2 = -1;
    if (board == VIDEO_BOARD_2 && DumpDisplayOption == 0)
        PreviewPlace(t->frameWidth, t->frameHeight);
    Nap(25);
    StepShownFrom.store(goneTo, std::memory_order_relaxed);

    std::vector<uint8_t> rgb(std::max(FrameBufferSize, size_t(t->frameWidth) * t->frameHeight * 4));
    StartTask("Input Clip", InputTaskMain);
    int result = 0, slot = 0, recorderResult = 0;
    bool failure = false;
    try {
        for (int i = 0; i < count && !result && !failure;) {
            Slot& s = Slots[slot];
            if (!s.ready.load(std::memory_order_acquire)) {
                if (TaskFailed.load(std::memory_order_acquire) || !TaskGoing()) {
                    failure = true;
                    break;
                }
                DevClockWaitTicks(&s.ready, 0, 2);
                continue;
            }
            Mark(DUMP_SLOT_TAKEN, i);
            if (board != VIDEO_BOARD_2) {
                // Before anything else, the message line's drawing too: the task's next capture
                // waits for this step to show, from the frame after the one it is told in.
                recorderResult = Recorder(DdrStepForward(), "step");
                if (recorderResult) break;
                StepTold(CommandTakenBy());
                Mark(DUMP_STEP_TOLD, i);
            }
            MessageDisplay(message, count, i + 1, PreviewShown(board) ? 1 : 0);
            IP_UYVY_to_RGB_Buffer_A(s.uyvy.data(), CLR_FMT_UYVY, rgb.data(), CLR_FMT_RGB,
                                    s.rgba.data(), t->frameWidth, t->frameHeight);
            Mark(DUMP_CONVERTED, i);
            if (PreviewShown(board)) {
                PreviewDraw(s, t->frameWidth, t->frameHeight);
                Swap();
            }
            WriteFrame(clip->table[i].No, rgb.data());
            Mark(DUMP_WRITTEN, i);
            ++t->written;
            if (PenDown()) result = 4;
            SlotSet(s, 0);
            slot ^= 1;
            ++i;
        }
    } catch (const ErrorJump&) {
        InputFinish(t); // the frames written stay in the clip
        if (clipOut) *clipOut = t->clip;
        throw;
    }
    const int taskFailure = TaskFailed.load(std::memory_order_acquire);
    const int taskRecorder = TaskRecorderResult;
    const int taskError = TaskErrorNumber;
    const std::string taskText = TaskErrorText;
    InputFinish(t); // the frames written stay in the clip
    if (clipOut) *clipOut = t->clip;
    if (taskFailure == 3) RaiseAgain(taskError, taskText);
    t->recorderResult = recorderResult ? recorderResult : taskFailure == 2 ? taskRecorder : 0;
    if (t->recorderResult) return 182;
    // Board 2's capture gives a frame up once its input has been without a picture for two
    // seconds (a recorder whose output is dead or not on the board's input): the operator is
    // told so rather than left waiting.
    if (failure) BoardFailed(board == VIDEO_BOARD_2 && ImpactVideoCaptureHadNoPicture());
    return result;
}
