// The video settings, their configuration keywords and the board dispatch (see
// videosettings.h).
#include "video/videosettings.h"

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "base/settings.h"
#include "base/videostandard.h"
#include "clip/timecode.h"
#include "frame/colordepth.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns configuration lines into the video settings, works out picture size, frame rate and
// monitor timing from them, and passes video calls on to the chosen board. Keywords store a word's
// position in its table, so table order is part of the stored values. VideoConfig should run
// before VideoInit(0), which derives sizes and rates; any other phase then starts the board. Board
// 0 works through the VideoDisplay hooks, the others through their entry in VideoBoards.
const char* const VideoFormats[VIDEO_FORMAT_COUNT] = {
    "COMPOSITE", "SVIDEO",    "RGB",          "BETACAM", "MII",     "SMPTEYUV",
    "PARALLEL1", "PARALLEL2", "PARALLELDUAL", "SERIAL1", "SERIAL2", "SERIALDUAL"};
const char* const VideoSyncs[VIDEO_SYNC_COUNT] = {"FREE", "HOUSE",     "DIGITAL1",  "DIGITAL2",
                                                  "YC",   "COMPOSITE", "COMPONENT", "GREEN"};
// The position is the value kept in VideoDevice and also the index into VideoBoards, so both must
// keep the same order.
const char* const VideoBoardWords[3] = {"SIRIUS", "GALILEO", "IMPACT"};

namespace {

const char* const StandardWords[2] = {"PAL", "NTSC"};
const char* const MonitorSyncWords[3] = {"SYNC", "RGB", "GREEN"};
// The position is the rate index shared by the fps, rates and formats tables below; a word added
// or moved here must be added or moved in all of them.
const char* const HiresWords[9] = {"60HZ",  "60HZF", "30HZF", "50HZ",  "50HZF",
                                   "25HZF", "72HZ",  "76HZ",  "100HZF"};

int MonitorTimingKept = 0; // the display's "cannot" said once

// An absent parameter becomes an empty text, so the keywords can test the first character without
// checking for null.
const char* VideoParam(int i) {
    return EvalChar[i] ? EvalChar[i] : "";
}

} // namespace

int VideoDevice = VIDEO_BOARD_NONE;
int VideoDeviceAddress = 0;
// Position 6 in VideoFormats is PARALLEL1; the syncs' 2 below is DIGITAL1, and the monitor sync's
// 2 is GREEN.
int VideoInputFormat = 6, VideoOutputFormat = 6;
int VideoInSync = 2, VideoOutSync = 2;
int VideoMonitorSync = 2;
char VideoHiresRateCustom[1024] = "";
float VideoFrameRate = 29.97f;
int16_t VideoWidth = 0, VideoHeight = 0;
int16_t VideoBufferX = 0, VideoBufferY = 0, VideoBufferXX = 0, VideoBufferYY = 0;
int videoFrmByteSize = 0;
int VideoOutputStatus = 0;
int VideoDroppedFrame = 0, VideoDisplayedFrame = 0;
int VideoDebug = 0;
int VideoDeviceSirius = 0;
// Filled in from outside. Every call through these two is guarded by a test for null, so a board
// or display may leave entries out.
VideoBoardOps VideoBoards[3] = {};
VideoDisplayHooks VideoDisplay = {};

// The comparison ignores case: "impact" in VideoBoardWords gives 2. A null or unknown word gives
// -1, which callers must catch before using the result as an index.
int VideoWordIndex(const char* word, const char* const* table, int n) {
    if (!word) return -1;
    for (int i = 0; i < n; ++i)
        if (!strcasecmp(word, table[i])) return i;
    return -1;
}

// Puts back the start values and lets the timing message be said again. The hooks in VideoBoards
// and VideoDisplay stay installed, and VideoStandard and VideoFieldDominance are not touched.
void VideoResetSettings() {
    VideoDevice = VIDEO_BOARD_NONE;
    VideoDeviceAddress = 0;
    VideoInputFormat = VideoOutputFormat = 6;
    VideoInSync = VideoOutSync = 2;
    VideoMonitorSync = 2;
    // -1 lies outside the rate table, so the rate functions fall back to the video standard.
    VideoHiresRate = -1;
    VideoHiresRateCustom[0] = 0;
    VideoHiresRateCustomHz = 60;
    MonitorTimingKept = 0;
    VideoFrameRate = 29.97f;
    VideoWidth = VideoHeight = 0;
    VideoBufferX = VideoBufferY = VideoBufferXX = VideoBufferYY = 0;
    videoFrmByteSize = 0;
    VideoOutputStatus = 0;
    VideoDroppedFrame = VideoDisplayedFrame = 0;
    VideoDeviceSirius = 0;
}

namespace {

void VideoKeyword() {
    const int board = VideoWordIndex(VideoParam(1), VideoBoardWords, 3);
    // The code after this uses board as an index unchecked, so it relies on ErrorFatal not
    // returning; the other keywords do the same.
    if (board < 0) ErrorFatal(130, VideoParam(1));
    VideoDevice = board;
    if (board == VIDEO_BOARD_0) VideoDeviceSirius = 1;
    if (*VideoParam(2)) {
        const int format = VideoWordIndex(VideoParam(2), VideoFormats, VIDEO_FORMAT_COUNT);
        if (format < 0) ErrorFatal(132, VideoParam(2));
        // One word sets both directions; they can only differ later, through VideoSetInFormat,
        // VideoSetOutFormat or the menu.
        VideoInputFormat = VideoOutputFormat = format;
        // An address only counts with a format before it: "Video Galileo, , 1" keeps 0.
        if (*VideoParam(3)) VideoDeviceAddress = int(std::strtol(VideoParam(3), nullptr, 0));
    }
    if (Debug)
        std::printf("VIDEO      : %s Format %s\n", VideoBoardWords[board],
                    VideoFormats[VideoInputFormat]);
}

void StandardKeyword() {
    const int standard = VideoWordIndex(VideoParam(1), StandardWords, 2);
    if (standard < 0) ErrorFatal(131, VideoParam(1));
    VideoStandard = standard;
    std::printf("STANDARD   : %s\n", StandardWords[standard]);
}

void SyncKeyword() {
    // Each half is optional: with the first parameter empty only the monitor sync changes, and the
    // line printed at the end shows the values now in force.
    if (*VideoParam(1)) {
        const int sync = VideoWordIndex(VideoParam(1), VideoSyncs, VIDEO_SYNC_COUNT);
        if (sync < 0) ErrorFatal(133, VideoParam(1));
        VideoInSync = VideoOutSync = sync;
    }
    if (*VideoParam(2)) {
        const int sync = VideoWordIndex(VideoParam(2), MonitorSyncWords, 3);
        if (sync < 0) ErrorFatal(133, VideoParam(2));
        VideoMonitorSync = sync;
    }
    std::printf("SYNC       : %s, %s\n", VideoSyncs[VideoInSync],
                MonitorSyncWords[VideoMonitorSync]);
}

void DominanceKeyword() {
    // The user counts fields from 1, the setting from 0: 2 is stored as 1. The fraction is cut off
    // first, so 1.9 counts as 1.
    const int field = int(EvalFloat[1]);
    if (field != 1 && field != 2) ErrorFatal(134, VideoParam(1));
    VideoFieldDominance = field - 1;
}

// The monitor's mode: a word of the rate table, or any other text for a custom format (with its
// refresh rate when given).
void HiResKeyword() {
    const int rate = VideoWordIndex(VideoParam(1), HiresWords, 9);
    if (rate >= 0) {
        VideoHiresRate = rate;
        std::printf("HIRES RATE : %s\n", HiresWords[rate]);
        return;
    }
    // 9 is one past the rate table and marks a custom format; the text and its rate are then kept
    // separately.
    VideoHiresRate = 9;
    std::snprintf(VideoHiresRateCustom, sizeof VideoHiresRateCustom, "%s", VideoParam(1));
    // A missing, zero or negative rate leaves the earlier custom rate in place, which is 60 after
    // a reset.
    const int hz = *VideoParam(2) ? int(EvalFloat[2]) : 0;
    if (hz > 0) VideoHiresRateCustomHz = hz;
    std::printf("HIRES RATE : CUSTOM - %s, Rate %d Hz\n", VideoHiresRateCustom,
                VideoHiresRateCustomHz);
}

const FlexCommand VideoConfigCommands[] = {
    {"Video", 3, 0, VideoKeyword}, {"Standard", 1, 0, StandardKeyword},
    {"Sync", 2, 0, SyncKeyword},   {"FieldDominance", 1, 0, DominanceKeyword},
    {"HiRes", 2, 0, HiResKeyword}, {"", 0, 0, nullptr},
};

} // namespace

int VideoConfig(const char* line) {
    return ConfigParseCommands(line, VideoConfigCommands);
}

// Whole frames per second for counting, while VideoRateFrameRate gives the exact rate: index 1,
// 60HZF, is 30 here and 29.97 there. Index 9 and -1 follow the standard, so a custom rate under
// PAL gives 25.
int VideoRateFramesPerSecond(int hiresRate) {
    static const int fps[9] = {30, 30, 30, 25, 25, 25, 24, 25, 25};
    if (hiresRate >= 0 && hiresRate < 9) return fps[hiresRate];
    return VideoStandard == VIDEO_STANDARD_PAL ? 25 : 30;
}

float VideoRateFrameRate(int hiresRate) {
    static const float rates[9] = {30.0f, 29.97f, 29.97f, 25.0f, 25.0f, 25.0f, 24.0f, 25.0f, 25.0f};
    if (hiresRate >= 0 && hiresRate < 9) return rates[hiresRate];
    return VideoStandard == VIDEO_STANDARD_PAL ? 25.0f : 29.97f;
}

VideoMonitorTiming VideoMonitorTimingOf(int rate) {
    // The formats of the rate table: the plain rates keep the monitor's size.
    static const struct {
        // A size of 0 by 0 means that the monitor's present size is kept.
        int width, height;
        const char* format;
    } formats[9] = {{0, 0, "60"},
                    {1280, 1024, "1280x1024_60f"},
                    {1280, 1024, "1280x1024_30f"},
                    {0, 0, "50"},
                    {1280, 1024, "1280x1024_50f"},
                    {1280, 1024, "1280x1024_25f"},
                    {0, 0, "72"},
                    {1280, 960, "1280x960_76"},
                    {1200, 900, "1200x900_100f"}};
    VideoMonitorTiming t;
    t.hz = VideoMonitorModeRate(rate, VideoHiresRateCustomHz);
    if (rate >= 0 && rate < 9) {
        t.width = formats[rate].width, t.height = formats[rate].height;
        std::snprintf(t.name, sizeof t.name, "%s (%s, %.2f Hz)", HiresWords[rate],
                      formats[rate].format, t.hz);
        return t;
    }
    // A custom format: its size when its text begins with one ("1280x1024_60"), the rate given
    // with it. The text names a mode, nothing more: it reaches no command.
    if (!strcasecmp(VideoHiresRateCustom, "Custom")) {
        // The bare word names no mode, so VideoInit skips the display's timing call altogether.
        t.none = true;
        return t;
    }
    // For "1280x1024_60" the scan takes 1280 and 1024 and stops at the underscore. Text without
    // both numbers, or with one outside 1 to 16384, leaves the size unset and only the rate
    // counts.
    int w = 0, h = 0;
    if (std::sscanf(VideoHiresRateCustom, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 16384 &&
        h <= 16384)
        t.width = w, t.height = h;
    std::snprintf(t.name, sizeof t.name, "%.1024s (%.2f Hz)", VideoHiresRateCustom, t.hz);
    return t;
}

void VideoInit(int phase) {
    if (phase == 0) {
        if (VideoStandard == VIDEO_STANDARD_PAL) {
            VideoWidth = 720;
            VideoHeight = 576;
        } else {
            VideoWidth = 720;
            VideoHeight = 486;
        }
        // The hook gets the picture size and writes the four corner coordinates; without it they
        // keep their values.
        if (VideoDisplay.placeImage)
            VideoDisplay.placeImage(VideoWidth, VideoHeight, &VideoBufferX, &VideoBufferY,
                                    &VideoBufferXX, &VideoBufferYY);
        if (Debug)
            std::printf("Video XY = %d,%d,%d,%d\n", VideoBufferX, VideoBufferY, VideoBufferXX,
                        VideoBufferYY);
        videoFrmByteSize = ClrGetBytePerPixel(CLR_FMT_RGB) * VideoWidth * VideoHeight;
        // The monitor rate sets the frame rate and the frame clock, then the monitor's timing
        // through the display (no monitor tool is run, so no configuration text reaches a
        // shell).
        const int mode = VideoMonitorMode();
        const int fps = VideoRateFramesPerSecond(mode);
        VideoFrameRate = VideoRateFrameRate(mode);
        if (VideoDisplay.setFrameRate) VideoDisplay.setFrameRate(VideoFrameRate);
        // -1 stands for a value not set yet, so a number already chosen is not overwritten.
        if (FramesPerSecondNumeric.value == -1) FramesPerSecondNumeric.value = fps;
        const VideoMonitorTiming timing = VideoMonitorTimingOf(mode);
        if (VideoDisplay.setMonitorTiming && !timing.none) {
            // Below zero is reported as an error at each call; above zero means the display kept
            // its own timing, which is said once until VideoResetSettings; zero passes silently.
            const int set = VideoDisplay.setMonitorTiming(timing.width, timing.height, timing.hz);
            if (set < 0) Error(136, timing.name);
            if (set > 0 && !MonitorTimingKept) {
                MonitorTimingKept = 1;
                std::printf("VIDEO      : The display keeps its own timing: monitor rate %s not "
                            "set\n",
                            timing.name);
            }
        }
        return;
    }
    if (VideoDevice < 0) return;
    MessageDisplay(40, VideoBoardWords[VideoDevice]);
    // Board 0 has no init step here, as its grabs go through the VideoDisplay hooks.
    if (VideoDevice != VIDEO_BOARD_0) {
        const VideoBoardOps& b = VideoBoards[VideoDevice];
        if (b.init)
            b.init();
        else
            std::printf("VIDEO      : %s board not available\n", VideoBoardWords[VideoDevice]);
    }
}

void VideoUnInit() {
    if (VideoDevice > 0 && VideoBoards[VideoDevice].uninit) VideoBoards[VideoDevice].uninit();
}

namespace {
// Null for no board and for board 0, so the calls below do nothing for them unless they handle
// board 0 themselves.
const VideoBoardOps* Board() {
    return VideoDevice > 0 ? &VideoBoards[VideoDevice] : nullptr;
}
} // namespace

void VideoSetInput(int port) {
    if (const VideoBoardOps* b = Board(); b && b->setInput) b->setInput(port);
}

void VideoSetOutput() {
    if (const VideoBoardOps* b = Board(); b && b->setOutput) b->setOutput();
}

// The status records what was asked for, even when no board took the call. VideoChangeOutput
// compares against it and drops a repeated request, while a direct call here is always passed on.
void VideoOutput(int on) {
    if (const VideoBoardOps* b = Board(); b && b->output) b->output(on);
    VideoOutputStatus = on;
}

void VideoChangeOutput(int on) {
    if (on != VideoOutputStatus) VideoOutput(on);
}

void VideoGrabFrame() {
    if (VideoDevice == VIDEO_BOARD_0) {
        if (VideoDisplay.liveRefresh) VideoDisplay.liveRefresh();
    } else if (const VideoBoardOps* b = Board(); b && b->grabFrame) {
        b->grabFrame();
    }
}

// Example with due 15 and a count of 10 on board 0: the loop waits until 14 and the refresh itself
// waits for 15. On another board the loop runs to 15 before the grab. The loop ends only when the
// count moves, so it needs a working frame count hook.
void VideoGrabFrameAt(unsigned due) {
    const bool refreshWaits = VideoDevice == VIDEO_BOARD_0 && VideoDisplay.liveRefresh;
    // Board 0's refresh waits for the next retrace. A frame whose retrace has passed already (a
    // loop a little late) is still the live one until the next: it is shown at once, where the
    // wait would show the frame after it and make a frame that could be kept late.
    if (refreshWaits && VideoDisplay.liveShow && VideoFrameCountGet(0) >= due) {
        // Showing does not wait, so the count stays where it was: 15 remains 15, and a late 17
        // remains 17 for the caller to judge.
        VideoDisplay.liveShow();
        return;
    }
    while (VideoFrameCountGet(0) + (refreshWaits ? 1 : 0) < due)
        VideoFrameCountGet(1);
    VideoGrabFrame();
}

void VideoGrabField() {}

void VideoDisplayScreen() {
    if (const VideoBoardOps* b = Board(); b && b->displayScreen) b->displayScreen();
}

// Stored as given, without a range check; the menu clamps the value before using it to pick a
// word.
void VideoSetInFormat(int format) {
    VideoInputFormat = format;
}
void VideoSetOutFormat(int format) {
    VideoOutputFormat = format;
}
void VideoSetInSync(int sync) {
    VideoInSync = sync;
}
void VideoSetOutSync(int sync) {
    VideoOutSync = sync;
}

// Returns the count after the wait when one is asked for. Without a wait hook it returns the
// present count at once, and 0 when there is no count hook either.
unsigned VideoFrameCountGet(int wait) {
    if (wait && VideoDisplay.waitFrame) return VideoDisplay.waitFrame();
    return VideoDisplay.frameCount ? VideoDisplay.frameCount() : 0;
}

void VideoFrameCountSet(int) {}

void VideoResetDropped() {
    VideoDroppedFrame = VideoDisplayedFrame = 0;
}
