// The program's video settings and the one door to the video board: the configuration keywords
// (Video, Standard, Sync, FieldDominance, HiRes), the frame size and the live-video area of the
// screen, the monitor rate, and the board operations every device module asks for. Board 0 has
// no hardware of its own here: its entry points do nothing and the display layer's stand-in
// plays its part. Boards 1 and 2 are reached through VideoBoards, which their modules fill.
#pragma once

#include <cstdint>

enum VideoBoard { VIDEO_BOARD_NONE = -1, VIDEO_BOARD_0 = 0, VIDEO_BOARD_1 = 1, VIDEO_BOARD_2 = 2 };

constexpr int VIDEO_FORMAT_COUNT = 12, VIDEO_SYNC_COUNT = 8;
// "COMPOSITE", "SVIDEO", "RGB", "BETACAM", "MII", "SMPTEYUV", "PARALLEL1", "PARALLEL2",
// "PARALLELDUAL", "SERIAL1", "SERIAL2", "SERIALDUAL".
extern const char* const VideoFormats[VIDEO_FORMAT_COUNT];
// "FREE", "HOUSE", "DIGITAL1", "DIGITAL2", "YC", "COMPOSITE", "COMPONENT", "GREEN".
extern const char* const VideoSyncs[VIDEO_SYNC_COUNT];
extern const char* const VideoBoardWords[3]; // "SIRIUS", "GALILEO", "IMPACT"
// The index of word in a table of n words, compared without regard to case; -1 when absent.
int VideoWordIndex(const char* word, const char* const* table, int n);

extern int VideoDevice;                         // -1 none configured, else the board
extern int VideoDeviceAddress;                  // the Video line's third parameter
extern int VideoInputFormat, VideoOutputFormat; // 6, 6 (PARALLEL1)
extern int VideoInSync, VideoOutSync;           // 2, 2 (DIGITAL1)
extern int VideoMonitorSync;                    // 0 SYNC, 1 RGB, 2 GREEN (start)
extern char VideoHiresRateCustom[1024];         // a custom monitor format's name
extern float VideoFrameRate;                    // frames a second of the monitor rate (29.97)
extern int16_t VideoWidth, VideoHeight;         // the standard's frame size (after VideoInit 0)
// The live-video area of the screen, inclusive corners (left, bottom, right, top).
extern int16_t VideoBufferX, VideoBufferY, VideoBufferXX, VideoBufferYY;
extern int videoFrmByteSize; // bytes of one video-size RGB frame at the program's depth
extern int VideoOutputStatus;
extern int VideoDroppedFrame, VideoDisplayedFrame;
extern int VideoDebug;        // the video debug switch (Shift+Insert+V)
extern int VideoDeviceSirius; // 1 when board 0 is configured (the engineering page's light)

// The configuration handler: non-zero when it claimed the line. Unknown words are fatal errors
// 130 (board), 131 (standard), 132 (format), 133 (sync), 134 (field dominance).
int VideoConfig(const char* line);

// The monitor rate's frames a second (25, 30 or 24) and frame rate, by VideoHiresRate (9: the
// standard's); the frame clock runs at this rate.
int VideoRateFramesPerSecond(int hiresRate);
float VideoRateFrameRate(int hiresRate);

// What board 1 and board 2 do; filled by their modules. An empty slot does nothing.
struct VideoBoardOps {
    void (*init)();
    void (*uninit)();
    void (*setInput)(int port);
    void (*setOutput)();
    void (*output)(int on);
    void (*grabFrame)();
    void (*displayScreen)();
};
extern VideoBoardOps VideoBoards[3];

// The display layer's part: where a viewer places a video-size image, the frame clock, the
// live refresh of board 0's stand-in. Filled by start-up; empty slots do nothing.
struct VideoDisplayHooks {
    // The rectangle (inclusive corners) a viewer places a width x height image at.
    void (*placeImage)(int width, int height, int16_t* x, int16_t* y, int16_t* xx, int16_t* yy);
    void (*setFrameRate)(double perSecond);
    unsigned (*frameCount)();
    unsigned (*waitFrame)();
    void (*liveRefresh)(); // board 0: the input cable's frame into the live-video area
    // Board 0: the same at once, the frame the retrace just passed brought, with no wait.
    void (*liveShow)();
    // Board 0: the back buffer's video area out now, stamped with the retrace count; called
    // just before the swap that shows it.
    void (*sendFrame)();
    // The monitor's timing set to a format's size (0 x 0: the monitor's own) and refresh rate:
    // 0 set, 1 the display cannot change its timing, -1 the display refused it.
    int (*setMonitorTiming)(int width, int height, double hz);
};
extern VideoDisplayHooks VideoDisplay;

// The monitor format of a monitor rate (0 to 9 of the rate table): its size (0 x 0 for the
// monitor's own), its refresh rate and its name for messages; none for the custom text
// "Custom", which sets nothing.
struct VideoMonitorTiming {
    int width = 0, height = 0;
    double hz = 0;
    bool none = false;
    char name[1100] = "";
};
VideoMonitorTiming VideoMonitorTimingOf(int rate);

// Start-up: 0 the frame size, live-video area, frame byte size and monitor rate (the rate sets
// the frame clock, then the monitor's timing where the display can change it: error 136 when
// the display refuses it, a console line once when it cannot); 1 the board's start (message 40
// with its word).
void VideoInit(int phase);
void VideoUnInit();
void VideoSetInput(int port);
void VideoSetOutput();
void VideoOutput(int on);
void VideoChangeOutput(int on); // VideoOutput only when on differs from VideoOutputStatus
void VideoGrabFrame();          // one frame of live video
// The live picture of retrace due in the live-video area: waits for that retrace (at once when
// it has passed) and grabs the frame it brought. Board 0's live refresh waits for the next
// retrace itself, so it is started one retrace before; once the retrace due has passed the
// frame is shown with no wait.
void VideoGrabFrameAt(unsigned due);
void VideoGrabField();
void VideoDisplayScreen();
void VideoSetInFormat(int format);
void VideoSetOutFormat(int format);
void VideoSetInSync(int sync);
void VideoSetOutSync(int sync);
// The frame clock's count; with wait, the count after the next frame.
unsigned VideoFrameCountGet(int wait);
void VideoFrameCountSet(int count); // does nothing
void VideoResetDropped();
// Back to the start values (tests, and a configuration read again).
void VideoResetSettings();

// The engineering page (behind the VTR page's Engineering button).
struct MenuFunctionRecord;
extern MenuFunctionRecord VideoMenuFunctions[];
