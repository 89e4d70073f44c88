// Board 2's modes and single frames. A setting the board cannot use (a format other than the
// two serial ones, a bad field dominance) builds no path: the settings functions write their
// warning, the message line says which setting, and the mode stays as it was.
#include "video/impactboard.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/message.h"
#include "base/videostandard.h"
#include "video/boardhooks.h"
#include "video/enginereport.h"
#include "video/videosettings.h"

// Zero-initialised, so a hook stays null until someone fills it. The code below tests each pointer
// before calling it and carries on without that hook.
VideoBoardHookTable VideoBoardHooks = {};

namespace {

// Owned here and null while no live input exists. EndLiveInput is the one place that deletes it,
// so other code can test the pointer to learn whether the input holds the board.
ImpactVideo* liveInput = nullptr;
int passThrough = 0;
ImpactVideo* impactVideoOutput = nullptr;
// The last mode VideoImpactVideoOutput carried through. It is written only at that function's end,
// so an ON that was refused leaves OFF here and a later ON tries again instead of being dropped as
// a repeat.
int lastmode = IMPACT_OFF;
std::atomic<bool> lastCaptureNoPicture{false}; // the last single-frame capture found no picture

int AtFirstFrame() {
    return 0;
}
// -(5 + 1): the output locks at the first transfer-complete event of a 5-frame buffer.
int SixAhead() {
    return -6;
}
// SixAhead's -6 is this count plus one, negated: change both together.
constexpr int kSingleFrameBuffers = 5;

_XDisplay* ProgramDisplay() {
    return VideoBoardHooks.display ? VideoBoardHooks.display() : nullptr;
}
unsigned long ProgramWindow() {
    return VideoBoardHooks.window ? VideoBoardHooks.window() : 0;
}

} // namespace

// True means the settings were refused and the message line already says why, so callers just
// return. The format argument only supplies the name shown: -1 or a number past the table prints
// "(none)". Format and node are tested first, then dominance; whatever is left is put down to the
// standard.
bool ImpactSettingsRefused(const ImpactSettings& s, int format) {
    if (s.Usable()) return false;
    if (s.format == -1 || s.nodeNumber == -1)
        MessageDisplay(
            0, (std::string("VIDEO : The board cannot use the format ") +
                (format >= 0 && format < VIDEO_FORMAT_COUNT ? VideoFormats[format] : "(none)"))
                   .c_str());
    else if (s.dominance == -1)
        MessageDisplay(0, "VIDEO : The board cannot use this field dominance");
    else
        MessageDisplay(0, "VIDEO : The board cannot use this video standard");
    return true;
}

namespace {

// The transfer ends before the object goes, and the pointer is cleared so that a second call does
// nothing.
void EndLiveInput() {
    if (!liveInput) return;
    liveInput->EndTransfer();
    delete liveInput;
    liveInput = nullptr;
}

} // namespace

void InitVideoImpact(int) {
    const char* v = std::getenv("LIBIMPACT_SERIOUS_ERROR_DEBUG");
    if (v && std::strcmp(v, "ABORT") == 0) {
        std::printf("(%s,%s,%d,%d) test:  ", "libimpact", __FILE__, __LINE__, int(getpid()));
        std::printf("Serious errors will abort.");
        std::printf("\n");
        // Flushed at once, since an abort need not write out buffered text.
        std::fflush(stdout);
        libimpactSeriousErrorsAbort = 1;
    }
}

// Builds the live path anew on each call. The old live input is ended before the settings are
// checked, so a refusal returns -1 with no live input left. The output settings are checked only
// when the loop to the video output is wanted.
int VideoImpactLiveInput(int withPassThrough) {
    passThrough = withPassThrough;
    VideoImpactVideoOutput(IMPACT_OFF);
    EndLiveInput();
    const ImpactSettings in = ImpactInputSettings();
    const ImpactSettings out = ImpactOutputSettings();
    if (ImpactSettingsRefused(in, VideoInputFormat) ||
        (withPassThrough && ImpactSettingsRefused(out, VideoOutputFormat)))
        return -1;
    liveInput = new ImpactVideo;
    ImpactVideo& v = *liveInput;
    if (v.SetupSrcNode(VL_VIDEO, in.nodeNumber) < 0)
        IMPACT_PROBLEM("SetupSrcNode (VL_VIDEO) failed");
    if (v.SetupDrnNode(VL_SCREEN, VL_ANY) < 0) IMPACT_PROBLEM("SetupDrnNode (VL_SCREEN) failed");
    VLNode through = -1;
    // The extra drain gives one path two destinations, the screen window and the video output, fed
    // by the same source.
    if (withPassThrough) {
        through = v.SetupExtNode(VL_DRN, VL_VIDEO, out.nodeNumber);
        if (through < 0) IMPACT_PROBLEM("SetupExtNode (VL_VIDEO) failed");
    }
    v.SetupPath();
    // Timing follows the input, while the sync mode and its source come from the output settings.
    v.SetDeviceControls(in.timing, out.sync, out.syncSource);
    v.SetVideoControls(v.srcNode, in.format);
    if (withPassThrough) v.SetVideoControls(through, out.format);
    // Without a display no window is made, but the transfer still starts.
    if (_XDisplay* dpy = ProgramDisplay()) {
        v.CreateXWinForScreenDrn(dpy, ProgramWindow(), VideoBufferX, VideoBufferY, v.drnNode);
        v.MapXWinForScreenDrn();
    }
    return v.BeginTransfer();
}

// Only the window is unmapped; the path object stays, so VideoImpactShowLiveInput can map it again
// without a rebuild.
void VideoImpactHideLiveInput() {
    if (liveInput) liveInput->UnMapXWinForScreenDrn();
}

void VideoImpactShowLiveInput() {
    if (liveInput) liveInput->MapXWinForScreenDrn();
}

void VideoImpactVideoOutput(int mode) {
    if (VideoBufferX == 0 && VideoBufferY == 0) return; // no video area yet
    if (mode != IMPACT_ON && mode != IMPACT_OFF) {
        IMPACT_PROBLEM("%s", "mode == ON || mode == OFF");
        return;
    }
    if (mode == lastmode) return;
    if (mode == IMPACT_ON) {
        // A live input takes precedence: the request is dropped with lastmode still OFF, so the
        // same ON works once the input has ended.
        if (liveInput) return;
        const ImpactSettings out = ImpactOutputSettings();
        if (ImpactSettingsRefused(out, VideoOutputFormat)) return;
        impactVideoOutput = new ImpactVideo;
        ImpactVideo& v = *impactVideoOutput;
        if (v.SetupSrcNode(VL_SCREEN, VL_ANY) < 0)
            IMPACT_PROBLEM("SetupSrcNode (VL_SCREEN) failed");
        if (v.SetupDrnNode(VL_VIDEO, out.nodeNumber) < 0)
            IMPACT_PROBLEM("SetupDrnNode (VL_VIDEO) failed");
        v.SetupPath();
        v.SetDeviceControls(out.timing, out.sync, out.syncSource);
        v.SetVideoControls(v.drnNode, out.format);
        v.SetScreenSrcControls(v.srcNode, ProgramDisplay(), ProgramWindow(), VideoBufferX,
                               VideoBufferY);
        v.BeginTransfer();
    } else {
        if (!impactVideoOutput) {
            IMPACT_PROBLEM("%s", "impact_video_output");
        } else {
            impactVideoOutput->EndTransfer();
            delete impactVideoOutput;
            impactVideoOutput = nullptr;
        }
    }
    lastmode = mode;
}

int VideoImpactSetInput() {
    return VideoImpactLiveInput(1);
}

// Starts nothing itself: it stops the screen output and the live input, after which
// VideoImpactVideoOutput(IMPACT_ON) is no longer turned away.
void VideoImpactSetOutput() {
    VideoImpactVideoOutput(IMPACT_OFF);
    EndLiveInput();
}

int ImpactVideoCaptureOneFrame(void* destination) {
    const ImpactSettings in = ImpactInputSettings();
    if (ImpactSettingsRefused(in, VideoInputFormat)) return -1;
    // A path of its own for one frame, separate from liveInput. The sync limit set below counts
    // frames: 60 at about 30 a second for NTSC, or 50 at 25, both two seconds.
    ImpactVideoIn input(nullptr, 0, 0, kSingleFrameBuffers, AtFirstFrame, in.timing, in.sync,
                        in.syncSource, in.dominance, in.format, in.nodeNumber);
    // An input without a picture never brings the first frame: after two seconds of lost sync
    // the frame is given up, and the caller says so, rather than waiting for as long as the
    // input stays dead.
    input.syncLostLimit = VideoStandard == VIDEO_STANDARD_NTSC ? 60 : 50;
    lastCaptureNoPicture = false;
    if (!input.Usable() || input.video.BeginTransfer() < 0) return -1;
    const bool ok = input.WaitNextFrame() == 0 && input.GetNextFrame(destination) == 0;
    lastCaptureNoPicture = input.noPicture;
    // Kept out of the chain above so that the transfer is ended even when waiting or fetching
    // failed.
    const bool ended = input.video.EndTransfer() == 0;
    return ok && ended ? 0 : -1;
}

bool ImpactVideoCaptureHadNoPicture() {
    return lastCaptureNoPicture;
}

// A live input rebuilt without its loop stays that way afterwards. With passThrough now 0, the
// next recorded frame skips the rebuild.
int ImpactVideoRecordOneFrame(const void* source) {
    if (liveInput && passThrough) VideoImpactLiveInput(0); // frees the video output
    // The output's format and node, locked like the single-frame input to the input's sync.
    ImpactSettings out = ImpactOutputSettings();
    if (ImpactSettingsRefused(out, VideoOutputFormat)) return -1;
    out.sync = ImpactSyncMode(VideoInSync);
    out.syncSource = ImpactSyncSource(VideoInSync);
    ImpactVideoOut output(nullptr, 0, 0, kSingleFrameBuffers, SixAhead, source, out.timing,
                          out.sync, out.syncSource, out.dominance, out.format, out.nodeNumber);
    if (!output.Usable() || output.video.BeginTransfer() < 0) return -1;
    bool ok = output.WaitNextFrame() == 0 && output.PutNextFrame(source) == 0;
    // Called after the frame is queued and before EndTransfer, so the recorder is told to take its
    // one frame while the output is still running.
    if (ok && VideoBoardHooks.recordFrames) VideoBoardHooks.recordFrames(1);
    const bool ended = output.video.EndTransfer() == 0;
    return ok && ended ? 0 : -1;
}

void VideoImpactShutdown() {
    // Goes through the mode switch rather than deleting the path directly, so that lastmode
    // returns to OFF with it.
    if (impactVideoOutput) VideoImpactVideoOutput(IMPACT_OFF);
    EndLiveInput();
}

// The caller borrows this pointer; the next rebuild or stop of the live input deletes the object.
ImpactVideo* VideoImpactLiveInputPath() {
    return liveInput;
}
ImpactVideo* VideoImpactScreenOutputPath() {
    return impactVideoOutput;
}
// The value last asked for, stored before the settings are checked, so it describes a running path
// only while liveInput is set.
int VideoImpactPassThrough() {
    return passThrough;
}
int VideoImpactLastMode() {
    return lastmode;
}

void VideoImpactInstall() {
    VideoBoardOps& b = VideoBoards[VIDEO_BOARD_2];
    b.init = [] {
        // Starts from the current configuration and replaces three fields, so the rest keep their
        // values.
        VideoBoardSetup setup = VideoBoardConfiguration();
        setup.deviceName = "impact";
        setup.firstVideoNumber = VL_MGV_NODE_NUMBER_VIDEO_1;
        setup.timing =
            VideoStandard == VIDEO_STANDARD_NTSC ? VL_TIMING_525_CCIR601 : VL_TIMING_625_CCIR601;
        VideoBoardConfigure(setup);
        if (VideoBoardHooks.startScreens) VideoBoardHooks.startScreens();
        InitVideoImpact(1);
        if (VideoBoardHooks.enableDumpMenu) VideoBoardHooks.enableDumpMenu();
        if (VideoBoardHooks.enableDdrMenus) VideoBoardHooks.enableDdrMenus();
    };
    b.uninit = VideoImpactShutdown;
    // The port argument is ignored: the source node comes from ImpactInputSettings.
    b.setInput = [](int) { VideoImpactSetInput(); };
    b.setOutput = VideoImpactSetOutput;
    b.output = VideoImpactVideoOutput;
    b.grabFrame = nullptr; // the board draws the live picture into its window itself
    b.displayScreen = nullptr;
}
