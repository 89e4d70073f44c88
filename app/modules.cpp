// Which modules are built and how each joins the program. A module that is not built has no
// line here; its steps are skipped.
#include "app/modules.h"

#include <GL/gl.h>

#include "app/action3dtrack.h"
#include "app/compstab.h"
#include "app/ddrhooks.h"
#include "app/init.h"
#include "app/options.h"
#include "app/program.h"
#include "app/recordhooks.h"
#include "app/scsilibraries.h"
#include "app/videoboards.h"
#include "archive/archivehooks.h"
#include "archive/clipfiles.h"
#include "base/clock.h"
#include "base/config.h"
#include "base/error.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "base/programflags.h"
#include "base/settings.h"
#include "base/status.h"
#include "batch/batchpage.h"
#include "batch/batchpagemenu.h"
#include "batch/formatpage.h"
#include "batch/processing.h"
#include "batch/processingpage.h"
#include "batch/testsignal.h"
#include "calibration/moncal.h"
#include "calibration/moncalpage.h"
#include "clip/cliphooks.h"
#include "clip/softclip.h"
#include "clipmgt/archiveentry.h"
#include "clipmgt/cliplibraries.h"
#include "clipmgt/clipmgtactions.h"
#include "clipmgt/clipmgtinit.h"
#include "clipmgt/clipmgtlist.h"
#include "clipmgt/clipmgtmsg.h"
#include "clipmgt/clipmgtpage.h"
#include "clipmgt/desktop.h"
#include "clipmgt/oldclipmgt.h"
#include "colour/colorpicker.h"
#include "colour/colourconfig.h"
#include "colour/colourlasso.h"
#include "colour/colourpage.h"
#include "colour/glowpage.h"
#include "colour/luteditorpage.h"
#include "composite/composite.h"
#include "composite/subpixel.h"
#include "composite3d/action.h"
#include "composite3d/actionpage.h"
#include "display/displayhooks.h"
#include "display/gammaramps.h"
#include "display/glformats.h"
#include "display/graphics.h"
#include "display/pixtransfer.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"
#include "edit/cropbox.h"
#include "edit/dissolve.h"
#include "edit/effect.h"
#include "edit/keypad.h"
#include "edit/omfpage.h"
#include "edit/play.h"
#include "edit/playpage.h"
#include "edit/reeledit.h"
#include "edit/syspage.h"
#include "edit/tapepage.h"
#include "edit/timeline.h"
#include "edit/timewarp.h"
#include "edit/timewarpsoft.h"
#include "edl/edlpage.h"
#include "files/apple.h"
#include "files/librarybrowse.h"
#include "files/libraryproxy.h"
#include "filter/filter.h"
#include "filter/filterpage.h"
#include "fonts/fontlist.h"
#include "fonts/fontslate.h"
#include "fonts/gfont.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frame/framesdepth.h"
#include "frames/frameidmap.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/framesmenus.h"
#include "frames/memory.h"
#include "frames/refusedfile.h"
#include "frames/setup.h"
#include "framestore/framerefs.h"
#include "framestore/ioerror.h"
#include "framestore/storage.h"
#include "framestore/volumeheader.h"
#include "grain/degrainpage.h"
#include "grain/grainconfig.h"
#include "grain/regrainpage.h"
#include "imagefiles/imagemenus.h"
#include "imagefiles/imagemodule.h"
#include "imageio/imageio.h"
#include "ip/ipinit.h"
#include "ip/ipproxy.h"
#include "ip/ipzoom.h"
#include "keyer/difference.h"
#include "keyer/keypage.h"
#include "keyer/keysetup.h"
#include "keyer/lasso.h"
#include "keyer/lassointeract.h"
#include "menu/cursor.h"
#include "menu/displaymenus.h"
#include "menu/flex.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/menudrawn.h"
#include "menu/menuedit.h"
#include "menu/menumessagedraw.h"
#include "menu/menusave.h"
#include "menu/viewing.h"
#include "morph/morfpage.h"
#include "morph/morfsetup.h"
#include "paint/paintconfig.h"
#include "paint/paintmenu.h"
#include "paint/paintpage.h"
#include "paint/paintraster.h"
#include "paint/paintsettings.h"
#include "paint/paintswap.h"
#include "platform/frameclock.h"
#include "platform/x11/board0.h"
#include "platform/x11/retrace.h"
#include "plugin/sprel.h"
#include "plugin/sprelpage.h"
#include "reels/clipselect.h"
#include "reels/reeldraw.h"
#include "reels/reeldrawn.h"
#include "reels/reels.h"
#include "reels/softedit.h"
#include "reels/softeditpage.h"
#include "strokes/geomedit.h"
#include "strokes/geomfilemenu.h"
#include "strokes/geommenu.h"
#include "strokes/pastemenu.h"
#include "strokes/stroke.h"
#include "strokes/strokedraw.h"
#include "strokes/strokelibfiles.h"
#include "tasks/mp.h"
#include "tasks/mpfork.h"
#include "text/textmodule.h"
#include "text/textpage.h"
#include "text/txedit.h"
#include "tracker/stabpage.h"
#include "video/busy.h"
#include "video/record.h"
#include "video/transfer.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrcapture.h"
#include "video/vtrpage.h"

#include <unistd.h>

#include "audio/audioarchive.h"
#include "audio/audiocapture.h"
#include "audio/audioconfig.h"
#include "audio/audiodisplay.h"
#include "audio/audiopage.h"
#include "audio/audioparams.h"
#include "audio/audioplay.h"
#include "audio/audiorefmap.h"
#include "audio/audiosamples.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

int Processors = 0;
// Drawing is held to the live-video area (a video transfer's frame loop).
bool VideoScissorOn = false;

// The pool keeps its barrier in ordinary shared memory; the arena is handed on for the
// framestore's locks once the framestore is built.
char NoArena;

void StartTasks() {
    void* arena = InitQuery.sharedArena ? InitQuery.sharedArena() : nullptr;
    if (!arena) arena = &NoArena;
    MpInit(
        arena, Processors, ErrorUnixAllCase, [](int) { ErrorSignalFPE(); }, Debug);
}

void StartPool() {
    MpForkInit(InitQuery.framePixels ? InitQuery.framePixels() : 0);
}

constexpr int ESCKEY = 7; // the Escape key's device number

// The framestore's part of start-up: the volume and partition, then the partition's frame-id
// map (the program's record of its frames' identities, kept across runs).
void StartFrames() {
    // An installation whose configuration predates the framestore runs without one, as before.
    if (!FrameStoreName[0]) {
        std::printf("FRAMESTORE : no FrameStore line in the configuration: running without a "
                    "framestore\n");
        LogStart();
        MessageLogStart();
        return;
    }
    // The partition's map counts the frames of its libraries, desktop and clip files, so that
    // no frame of a stored clip is ever handed out as free.
    libio::SetPartitionMapFiller(initPartitionFrameRefMap);
    FramesInit();
    // Only the volume's master keeps the program log and the message log: a second program
    // refused as master never got here, and the running one's logs stay whole.
    LogStart();
    MessageLogStart();
    if (initFrameIdMap(FramesTotal) != 0)
        std::fprintf(stderr,
                     "FRAMESTORE : the frame-id map of %s was not usable; it is rebuilt "
                     "from the frames\n",
                     ClipDirectory);
}

void StopFrames() {
    if (getCurrentPartitionManager() && saveFrameIdMap() != 0)
        std::fprintf(stderr, "FRAMESTORE : cannot save the frame-id map in %s\n", ClipDirectory);
    freeFrameIdMap();
    FramesUnInit();
    // The reels' records last: every module that looked at them is shut down by now.
    ReelUnInit();
}

// The image operators' module state: the work and accumulation buffers and the frame size.
void StartOperators() {
    if (!FrameWidth) return;
    IP_Init(IP_Buffer, IP_AcbufBuffer, FrameWidth, FrameHeight, int32_t(FramePixelSize),
            GraphicsAcbuf, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// The screen tiles of the operators that work through the screen, for the partition's frames.
void StartTiles() {
    if (!FrameWidth) return;
    const Rect screen = {0, 0, 1279, 1023};
    TileInitScreen(&screen, FrameWidth, FrameHeight, 0);
}

void StorageFailure(int code, int, const char* text) {
    Log("FRAMESTORE : storage error %d: %s\n", code, text ? text : "");
}

// Capture and print through board 0: the live-video area read from the front buffer and frames
// drawn into it, each swap one frame of the clock; the transport's edit errors and the VTR's
// close end the capture or print first.
void InstallVtrCaptureHooks() {
    VtrHooks.editError = [](int) { VtrError(); };
    VtrHooks.editActive = [] { return VtrEditActive; };
    VtrHooks.stopTasks = [] { InputClipSprocExit = 1; };
    VtrFrameHooks.readArea = [](int x, int y, int xx, int yy, void* buffer) {
        glReadBuffer(GL_FRONT);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, xx - x + 1, yy - y + 1, GL_RGB, ClrGetCurrentOglType(), buffer);
    };
    VtrFrameHooks.drawArea = [](int x, int y, int width, int height, int depth, const void* p) {
        glDrawBuffer(GL_BACK);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glRasterPos2i(x, y);
        glDrawPixels(width, height, FramesDepthToOglFormat(depth), FramesDepthToOglType(depth), p);
    };
    VtrFrameHooks.swap = [] {
        // The frame the swap shows goes out to whatever is cabled, stamped with the retrace it
        // is shown at; it is taken from the back buffer before the swap, as the front buffer
        // read back after it may not be what the window shows.
        const unsigned count = VideoFrameCountGet(1);
        x11shim::Board0SendBack(count);
        // While drawing is held to the video area nothing else of the window changed: only
        // that area is shown, not the whole window copied again at every frame.
        if (VideoScissorOn)
            swapbuffersArea(VideoBufferX, VideoBufferY, VideoBufferXX - VideoBufferX + 1,
                            VideoBufferYY - VideoBufferY + 1);
        else
            swapbuffers();
    };
    VtrFrameHooks.swapUnchanged = [] {
        const unsigned count = VideoFrameCountGet(1);
        x11shim::Board0SendAgain(count);
    };
    VtrFrameHooks.areaCode = [] { return x11shim::Board0ShownCode(); };
    VtrFrameHooks.clearArea = [] {
        glDrawBuffer(GL_FRONT_AND_BACK);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawBuffer(GL_BACK);
    };
    VtrFrameHooks.scissorVideo = [](int on) {
        VideoScissorOn = on != 0;
        if (!on) {
            glDisable(GL_SCISSOR_TEST);
            return;
        }
        glEnable(GL_SCISSOR_TEST);
        glScissor(VideoBufferX, VideoBufferY, VideoBufferXX - VideoBufferX + 1,
                  VideoBufferYY - VideoBufferY + 1);
    };
}

// What the error handler resets, in its order, for the modules that are built.
void ResetState(int number) {
    // Each step runs whatever came of the one before: a step that reaches a device which fails
    // again has that logged, and the rest of the state is still put back.
    // A capture or print cut short trims or deletes its partial clip and takes the deck out of
    // edit before the empty clips go; the volume lock it held is released with it.
    ErrorResetStep([](int) { VtrError(); }, number);
    VideoScissorOn = false;
    if (IsVolumeLock() == int(getpid())) UnlockVolume();
    CursorOn();
    ErrorResetStep([](int) { PaintErrorReset(); }, number); // a stroke cut short ends its apply
    // Nothing is left half made on the reels: clips an error left without frames go, and no
    // frame stays picked.
    ErrorResetStep([](int) { ReelRemoveEmptyClips(); }, number);
    ClipClearSelectedFrames();
    MenuErrorReset(number);
    GraphicsKnownState();
    GraphicsScreen();
    CursorChange(1);
    PointerStart();
}

// The paint filter: a filter file of the filter library (a bare name or a path) loaded into the
// setup the paint page's filter runs, and that setup run over a rectangle.
FilterRecord PaintFilterSetup;

void PaintFilterLoad(const char* nameOrPath) {
    if (!nameOrPath || !*nameOrPath) return;
    char path[LIBRARY_PATH_SIZE];
    if (std::strchr(nameOrPath, '/'))
        std::snprintf(path, sizeof path, "%s", nameOrPath);
    else
        LibraryMakePath(FilterDirectory, FilterExtension, nameOrPath, path);
    FilterLoadInTo(path, &PaintFilterSetup, 0); // a file that cannot be read says so, numbered
    std::snprintf(PaintFilterGroup, sizeof PaintFilterGroup, "%s", PaintFilterSetup.name);
}

int PaintFilterRun(const void* source, void* result, void* work1, void* work2, void* work3,
                   const Rect* rect, int fmt, const char*) {
    FilterRegion(const_cast<void*>(source), result, work1, work2, work3, rect, fmt,
                 &PaintFilterSetup);
    return 1;
}

// Starts the program again as it was started, once the framestore and the display are let go:
// after a repair chosen on the refusal screen, start-up runs whole again.
[[noreturn]] void RestartProgram() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> words;
    for (std::string w; std::getline(in, w, '\0');)
        words.push_back(w);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    if (ErrorHooks.releaseTasksAndFramestore) ErrorHooks.releaseTasksAndFramestore();
    if (ErrorHooks.releaseDisplay) ErrorHooks.releaseDisplay();
    LogStart(false); // this attempt's lines, the refusal among them, before the next run's
    std::fflush(nullptr);
    execv("/proc/self/exe", argv.data());
    std::fprintf(stderr, "Cannot start the program again: %s\n", std::strerror(errno));
    std::exit(1);
}

void WaitEscapeHeld() {
    while (!getbutton(ESCKEY)) {
        // The program is ending: an error a pending edit raises while the operator is asked
        // for Escape must not end it before the framestore and the display are let go.
        try {
            XG_QueueCheck();
        } catch (const ErrorJump&) {
        }
        // A file that kept the partition closed, restored or set aside: start again.
        if (FramesRefusedFileTryChoice() == 1) RestartProgram();
        usleep(10000);
    }
}

} // namespace

void ModulesApplyOptions(const ProgramOptions& o) {
    Processors = o.processors;
    if (o.menu[0]) std::snprintf(FlexDefault, sizeof FlexDefault, "%s", o.menu);
    if (o.mouse) PointerDevice = 0;
    if (o.cursorToggles) CursorChangeEnable = !CursorChangeEnable;
    FontInstallAtStart = o.installFonts;
}

void ModulesRegister() {
    // The stroke model's services to the paint engine (records, points, counts, disposal).
    StrokesInstallHooks();
    StrokesInstallLibraryHooks();
    StrokeSettingsUsePage();
    GeomEditInstallHooks(); // stroke editing, setting updates, numerics, auto-paint conversion
    // Numbered texts, configuration, log, saved state, setup-file library, AppleSingle files.
    InitSetHook(INIT_ERROR_INIT, ErrorInit);
    InitSetHook(INIT_MESSAGE_INIT, MessageInit);
    InitSetHook(INIT_CONFIG_PARSE, ConfigParse);
    InitSetHook(INIT_LOG_INIT, LogInitHeld);
    // The saved state, and beside it the transfer pages' frame counts (read before the transfer
    // modules start, which cut each count to its device's frames).
    InitSetHook(INIT_STATUS_LOAD, [] {
        StatusLoad();
        TransferStateLoad(StatusDirectory);
    });
    InitSetHook(INIT_LIBRARY_INIT, LibraryInit);
    InitSetHook(INIT_APPLE_INIT, AppleInit);
    InitSetHook(INIT_STATUS_SAVE, [] {
        StatusSave();
        TransferStateSave(StatusDirectory);
    });
    InitSetHook(INIT_LIBRARY_UNINIT, LibraryUnInit);
    InitSetHook(INIT_APPLE_UNINIT, AppleUnInit);
    InitSetHook(INIT_LOG_UNINIT, LogUnInit);

    // Framestore: the volume and partition (FramesInit), the memory budget and frame-buffer
    // pool, the image operators' buffers, the screen tiles, proxies and the reserved frames.
    ConfigSetHandler(CONFIG_MEMORY, MemoryConfig);
    ConfigSetHandler(CONFIG_FRAMES, FramesConfig);
    InitSetHook(INIT_FRAMES_INIT, StartFrames);
    InitSetHook(INIT_FRAMES_UNINIT, StopFrames);
    InitSetHook(INIT_MEMORY_INIT, MemoryInit);
    InitSetHook(INIT_MEMORY_REINIT, MemoryReInit);
    InitSetHook(INIT_MEMORY_UNINIT, MemoryUninit);
    InitSetHook(INIT_IP_INIT, StartOperators);
    InitSetHook(INIT_TILE_INIT, StartTiles);
    InitSetHook(INIT_PROXY_REGEN, [] {
        if (getCurrentPartitionManager()) FramesProxyRegen();
    });
    InitSetHook(INIT_RESERVED_FRAMES, WriteReservedFrames);
    FramesNoFreeFrameReels = ReelCenterDestination;

    // Archives: the pen, the frame-id map and the proxy setting of the frame module, and the
    // screen for the list display's slate pictures. The page's message lines, the slate font and
    // the audio files' references are filled with their modules below.
    archiveHooks.userInterrupt = PointerGetUserInterrupt;
    archiveHooks.getFrameId = getFrameId;
    archiveHooks.getFrameNb = getFrameNb;
    archiveHooks.setFrameId = setFrameId;
    archiveHooks.saveFrameIdMap = saveFrameIdMap;
    // Audio segments: the local device's samples to and from the AIFF files archives hold.
    archiveHooks.exportToAIFF = exportToAIFF;
    archiveHooks.importFromAIFF = importFromAIFF;
    archiveHooks.importFromRAW = importFromRAW;
    archiveHooks.audioBufferBytes = [] {
        return AudioDeviceLocal() ? long(AudioState.AudioBufferSize) : 0L;
    };
    archiveHooks.frameIdMapSize = getFrameIdMapSize;
    archiveHooks.proxyType = [] { return ProxyType; };
    archiveHooks.proxyBuffer = [] { return ProxyBuffer; };
    archiveHooks.proxiesInUse = [] { return Proxys; };
    archiveHooks.drawPicture = [](int x, int y, int width, int height, const uint8_t* pixels) {
        FrameHeader fh;
        FrameHeaderInit(&fh, const_cast<uint8_t*>(pixels), CLR_FMT_RGB, 8, width, height);
        const Rect image{0, 0, width - 1, height - 1};
        const Rect screen{x, y, x + width - 1, y + height - 1};
        // The rows are padded to 4 bytes, as a frame header's; the menu's icons leave the
        // unpacking alignment at 1, which would shear a picture whose rows are padded.
        GLint alignment = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        lrectwriteFH(&fh, &image, &screen);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    };
    InitQuery.framePixels = [] { return int(FramePixelSize); };
    ProgramFrames.total = [] { return getCurrentPartitionManager() ? FramesTotal : 0; };
    StatusClipDirectory = []() -> const char* {
        return ClipDirectory[0] ? ClipDirectory : nullptr;
    };
    MpSetFrameSizeFunction([](int* w, int* h) {
        *w = FrameWidth;
        *h = FrameHeight;
    });
    displayHooks.zoomBuffer = IP_Zoom_Buffer;
    displayHooks.frameSize = [](int* w, int* h) {
        *w = FrameWidth;
        *h = FrameHeight;
        return FrameWidth > 0;
    };
    LibraryHooks.frameSize = [](int* w, int* h) {
        *w = FrameWidth;
        *h = FrameHeight;
    };
    // A setup's picture: the frame (the partition's size and depth, as every caller passes)
    // reduced by the framestore's library resize into a buffer kept for the next save.
    LibraryHooks.resizeToProxy = [](const void* frame, int w, int h, int code) -> const void* {
        if (!frame || FrameWidth <= 0 || FrameHeight <= 0 || w <= 0 || h <= 0) return nullptr;
        static std::vector<uint8_t> proxy;
        proxy.assign(size_t(FramesDepthToStride(w, code)) * size_t(h), 0);
        FrameHeader src, dst;
        FrameHeaderInit(&src, const_cast<void*>(frame), CLR_FMT_RGB,
                        FramesDepthToClrDepth(FrameDepth), FrameWidth, FrameHeight);
        FrameHeaderInit(&dst, proxy.data(), FramesDepthToClrFormat(code),
                        FramesDepthToClrDepth(code), w, h);
        IP_ResizeLibraryProxy(&src, &dst);
        return proxy.data();
    };
    LibraryHooks.partitionProxy = [](int* w, int* h, int* depth, float* aspect) {
        *w = ProxyWidth;
        *h = ProxyHeight;
        *depth = ProxyDepth;
        *aspect = GraphicsPixelAspectRatio;
    };
    libio::IoSetErrorHandler(StorageFailure);
    FlexRegisterFunctions(FLEX_FRAMES, FramesMenuFunctions);
    FlexRegisterFunctions(FLEX_CONFIG, ConfigMenuFunctions);
    FlexRegisterFunctions(FLEX_MEMORY, MemoryMenuFunctions);

    // Framestore storage: the volume the framestore module opens (FramesInit) takes the largest
    // transfer chunk and lends its arena to the task layer; the title line counts its frames.
    InitSetHook(INIT_MAX_TRANSFER, [] {
        if (getCurrentVolumeManager()) SetMaxTransferSize(MaxTransferChunk);
    });
    InitQuery.sharedArena = []() -> void* {
        return getCurrentVolumeManager() ? static_cast<void*>(GetSharedArenaPtr()) : nullptr;
    };
    ProgramFrames.available = getNbAvailableFrames;
    ProgramFrames.freeFrames = getNbFreeFrames;

    ReInitialiseSequence = InitReInitialise;

    // Task layer and processor pool.
    InitSetHook(INIT_MP_INIT, StartTasks);
    InitSetHook(INIT_MP_FORK_INIT, StartPool);
    InitSetHook(INIT_MP_UNINIT, MpUnInit);
    ErrorHooks.releaseTasksAndFramestore = [] {
        MpUnInit();
        FramesUnInit();
    };

    // Configuration keywords of the built modules, in their slots.
    ConfigSetHandler(CONFIG_VIDEO, VideoConfig);
    ConfigSetHandler(CONFIG_VTR, VtrConfig);
    ConfigSetHandler(CONFIG_COLOUR, ColourConfig);
    ConfigSetHandler(CONFIG_KEY, KeyConfig);
    ConfigSetHandler(CONFIG_DIFFERENCE, DifferenceConfig);
    ConfigSetHandler(CONFIG_GRAPHICS, GraphicsConfig);
    ConfigSetHandler(CONFIG_MENU, MenuConfig);
    ConfigSetHandler(CONFIG_POINTER, PointerConfig);

    // Window, graphics, pointer, cursors, menus and the clock.
    // The menu engine gets no inverse gamma ramps: the display's gamma map applies the ramps
    // to the whole picture, so its colours, cursors and icons are drawn as they are defined
    // (corrected as well, they would show through two gammas beside the pictures).
    InitSetHook(INIT_OPEN_DISPLAY, [] {
        XGraphicsOpenDisplay();
        GraphicsGammaInit();
    });
    InitSetHook(INIT_FLEX_READ, FlexReadDefault);
    InitSetHook(INIT_GRAPHICS_INIT, GraphicsInit);
    InitSetHook(INIT_CURSOR_INIT, CursorInit);
    InitSetHook(INIT_MENU_INIT, MenuInit);
    InitSetHook(INIT_CURSOR_READY, [] { CursorChange(1); });
    InitSetHook(INIT_CURSOR_WORKING, [] { CursorChange(0); });
    InitSetHook(INIT_MENU_DISPLAY, MenuDisplay);
    InitSetHook(INIT_MULTISAMPLES_INIT, GraphicsMultiSamplesInit);
    InitSetHook(INIT_GRAPHICS_VALUES_INIT, GraphicsValuesInit);
    InitSetHook(INIT_POINTER_INIT, PointerInit);
    InitSetHook(INIT_CLOCK_INIT, ClockInit);
    InitSetHook(INIT_POINTER_UNINIT, PointerUnInit);
    InitSetHook(INIT_GRAPHICS_UNINIT, GraphicsUnInit);
    InitSetHook(INIT_CLOCK_UNINIT, ClockUninit);

    // The main loop's passes.
    InitSetHook(INIT_MENU_CHECK, MenuCheck);
    InitSetHook(INIT_QUEUE_CHECK, QueueCheck);
    InitSetHook(INIT_MENU_CHECK_GHOST, [] { MenuCheckGhost(); });
    InitSetHook(INIT_MENU_CHECK_HELP, MenuCheckHelp);
    // After the page's idle work, reels whose clips changed are drawn again.
    InitSetHook(INIT_IDLE_CHECK, [] {
        IdleCheck();
        ReelsRedrawPending();
    });

    // The program's own menu functions and the menu editor's files.
    FlexRegisterFunctions(FLEX_PROGRAM, ProgramMenuFunctions);
    FlexRegisterFunctions(FLEX_LIBRARY, LibraryMenuFunctions);
    FlexRegisterFunctions(FLEX_VIEWING, ViewingMenuFunctions);
    GraphicsRegisterMenuFunctions();
    PointerRegisterMenuFunctions();
    displayHooks.menuColor = MenuColorDisplayed;
    displayHooks.setMenuColor = MenuSetColorDisplayed;
    displayHooks.viewingGraphicsFrameMask = ViewingGraphicsFrameMask;
    displayHooks.menuEdit = MenuEdit;
    MenuEditHooks.programExit = [] { ProgramExit(); };
    LibraryHooks.scanFiles = LibraryScanFiles;
    MenuHooks.libraryActive = &LibraryActive;
    displayHooks.menuFonts = MenuFontSlots;
    displayHooks.menuDisplay = MenuDisplay;
    displayHooks.menuDisplayExposed = MenuDisplayExposed;
    displayHooks.programExit = [] { ProgramExit(); };
    displayHooks.keyboardInput = [](int c) { KeyboardInput(c, 0, 0, 0); };
    displayHooks.textEntryRunning = KeyboardEntryRunning;
    displayHooks.speed = &Speed;

    // The numeric editor: every editable integer, float and timecode item opens it, and the
    // keypad page's rows. The engine hands over the item's action as a plain function; the
    // editor calls it with the phase, which the actions of numeric items take.
    MenuHooks.numericInit = [](void* value, int kind, int32_t* active, void (*check)(),
                               void* limits, int keypad) {
        NumericInit(value, kind, active, reinterpret_cast<void (*)(int)>(check), limits, keypad);
    };
    MenuHooks.numericEnd = NumericEnd;
    MenuHooks.numericUpdate = NumericUpdate;
    MenuHooks.numericAbort = NumericAbort;
    MenuHooks.numericActive = NumericIsActive;
    MenuHooks.timecodeDropFrame = NumericTimecodeDropFrame;
    FlexRegisterFunctions(FLEX_NUMERIC, NumericMenuFunctions);

    // The colour picker every colour item opens. The engine hands over the item's action as a
    // plain function; the picker calls it with (phase, kind), which colour items' actions take.
    MenuHooks.colorPickerInit = [](void* colour, int32_t* active, void (*callback)()) {
        ColorPickerInit(colour, active, reinterpret_cast<ColorPickerCallback>(callback));
    };
    MenuHooks.colorPickerEnd = [] { ColorPickerEnd(); };
    MenuHooks.colorPickerUpdate = ColorPickerUpdate;
    MenuHooks.colorPickerAbort = ColorPickerAbort;
    MenuHooks.colorPickerActive = ColorPickerGetActive;
    FlexRegisterFunctions(FLEX_COLOR_PICKER, ColorPickerMenuFunctions);
    InitSetHook(INIT_COLOR_PICKER_UNINIT, ColorPickerUnInit);

    // The colour page (on the effect-module frame), reached from the Effects page.
    FlexRegisterFunctions(FLEX_COLOUR, ColourMenuFunctions);
    InitSetHook(INIT_COLOUR_INIT, ColourInit);
    InitSetHook(INIT_COLOUR_UNINIT, ColourUnInit);

    // The glow page (on the effect-module frame, driving the shared timeline while open), reached
    // from the Effects page.
    FlexRegisterFunctions(FLEX_OPTICS, OpticsMenuFunctions);
    InitSetHook(INIT_OPTICS_INIT, OpticsInit);
    InitSetHook(INIT_OPTICS_UNINIT, OpticsUnInit);

    // The jitter tables of the anti-aliased renders, filled once before the compositing page.
    InitSetHook(INIT_SUBPIXEL_INIT, SubPixelInit);
    // The grain-removal page (on the effect-module frame), reached from the Effects page.
    FlexRegisterFunctions(FLEX_DEGRAIN, DeGrainMenuFunctions);
    InitSetHook(INIT_DEGRAIN_INIT, DeGrainInit);
    InitSetHook(INIT_DEGRAIN_UNINIT, DeGrainUnInit);
    ConfigSetHandler(CONFIG_DEGRAIN, DeGrainConfig);

    // The grain-synthesis page (on the effect-module frame), reached from the Effects page.
    FlexRegisterFunctions(FLEX_REGRAIN, ReGrainMenuFunctions);
    InitSetHook(INIT_REGRAIN_INIT, ReGrainInit);
    InitSetHook(INIT_REGRAIN_UNINIT, ReGrainUnInit);
    ConfigSetHandler(CONFIG_REGRAIN, ReGrainConfig);

    // The warp and morph page, reached from the Effects page; its keyword names the setup
    // directory and extension.
    FlexRegisterFunctions(FLEX_MORF, MorfMenuFunctions);
    InitSetHook(INIT_MORF_INIT, MorfInit);
    InitSetHook(INIT_MORF_UNINIT, MorfUnInit);
    ConfigSetHandler(CONFIG_MORF, MorfConfig);

    // The LUT editor for the input LUTs of 10-bit log scans, opened from the Images page while
    // that type is chosen for import (its button follows CineonLutEditorEnable).
    FlexRegisterFunctions(FLEX_LUT_EDITOR, LutEditorMenuFunctions);
    InitSetHook(INIT_LUT_EDITOR_INIT, LutEditorInit);
    InitSetHook(INIT_LUT_EDITOR_UNINIT, LutEditorUnInit);

    // Monitor calibration: the display's ramps built before the display opens, loaded once it
    // is up, the display's own map put back at exit and on the fatal-error path; the
    // calibration page from the System page.
    ConfigSetHandler(CONFIG_MONCAL, MoncalConfig);
    InitSetHook(INIT_MONCAL_PRE_PRE_INIT, MoncalPrePreInit);
    InitSetHook(INIT_MONCAL_PRE_INIT, MoncalPreInit);
    InitSetHook(INIT_MONCAL_INIT, MoncalInit);
    InitSetHook(INIT_MONCAL_UNINIT, MoncalUnInit);
    FlexRegisterFunctions(FLEX_MONCAL, MoncalMenuFunctions);
    // The keyer page (Effects, Keyer), and the lasso library behind the colour pages' sampling
    // box.
    FlexRegisterFunctions(FLEX_KEY, KeyMenuFunctions);
    InitSetHook(INIT_KEY_INIT, KeyInit);
    InitSetHook(INIT_KEY_UNINIT, KeyUnInit);
    // The compositing page (Effects, Compositing).
    ConfigSetHandler(CONFIG_COMPOSITE, CompositeConfig);
    FlexRegisterFunctions(FLEX_COMPOSITE, CompositeMenuFunctions);
    InitSetHook(INIT_COMPOSITE_INIT, CompositeInit);
    InitSetHook(INIT_COMPOSITE_UNINIT, CompositeUnInit);
    // The 3D compositing page (Effects, 3D): its setup line, start-up, shutdown and menu rows.
    ConfigSetHandler(CONFIG_ACTION, ActionConfig);
    FlexRegisterFunctions(FLEX_ACTION, ActionMenuFunctions);
    InitSetHook(INIT_ACTION_INIT, ActionInit);
    InitSetHook(INIT_ACTION_UNINIT, ActionUnInit);
    // The difference-matte page (Effects, Difference).
    FlexRegisterFunctions(FLEX_DIFFERENCE, DifferenceMenuFunctions);
    InitSetHook(INIT_DIFFERENCE_INIT, DifferenceInit);
    InitSetHook(INIT_DIFFERENCE_UNINIT, DifferenceUnInit);
    ColourLassoHooks = {
        [](int kind) -> void* { return LassoAllocate(kind); },
        [](void* lasso) {
            LassoSet(static_cast<LassoRecord*>(lasso));
            // The box is drawn over the picture as the pen traces it.
            LassoSetDrawCallBack([] { LassoDraw(1); });
        },
        LassoSetActive,
        [](void* lasso) { return LassoHandle(static_cast<LassoRecord*>(lasso)); },
        [](float box[4]) {
            RectF r;
            if (!LassoGetBox(&r)) return 0;
            box[0] = r.x1, box[1] = r.y1, box[2] = r.x2, box[3] = r.y2;
            return 1;
        },
        LassoClear,
    };
    // The LUT editor's sample rows: the same box, its positions mapped through the preview's fit
    // instead of the viewer's for as long as the drag lasts.
    LutEditorLasso = {[](float box[4]) {
        const LassoPointerHooks viewer = LassoPointer;
        LassoPointer.inside = LutEditorPreviewInside;
        LassoPointer.toImage = LutEditorPreviewToFrame;
        LassoPointer.toWindow = LutEditorPreviewToWindow;
        LassoPointer.mask = LutEditorPreviewMask;
        const int made = ColourLassoSampleBox(box);
        LassoPointer = viewer;
        return made;
    }};
    // The test signals' tables at the program's depth; the Format, Composite and Processing pages.
    InitSetHook(INIT_PROCESS_INIT, ProcessInit);
    FlexRegisterFunctions(FLEX_FORMAT, FormatMenuFunctions);
    FlexRegisterFunctions(FLEX_EFFECTS, EffectsMenuFunctions);
    FlexRegisterFunctions(FLEX_PROCESSING, ProcessingMenuFunctions);
    // The batch page takes the configuration slot and hands the processing page's lines on.
    ConfigSetHandler(CONFIG_BATCH, BatchConfig);
    InitSetHook(INIT_BATCH_INIT, BatchInit);
    FlexRegisterFunctions(FLEX_BATCH, BatchMenuFunctions);
    InitSetHook(INIT_BATCH_UNINIT, BatchUnInit);

    // The filter pages and filter files, reached from the Effects page.
    FlexRegisterFunctions(FLEX_FILTER, FilterMenuFunctions());
    ConfigSetHandler(CONFIG_FILTER, FilterConfig);
    // The paint page's configuration lines.
    ConfigSetHandler(CONFIG_PAINT, PaintConfig);
    FlexRegisterFunctions(FLEX_PAINT, PaintMenuFunctions());
    FlexRegisterFunctions(FLEX_PAINT_GEOMETRY, GeomMenuFunctions());
    FlexRegisterFunctions(FLEX_PAINT_GEOMETRY_EDIT, GeomEditMenuFunctions());
    FlexRegisterFunctions(FLEX_PAINT_PASTE, PasteMenuFunctions());
    FlexRegisterFunctions(FLEX_PAINT_FILES, GeomFileMenuFunctions());
    FlexRegisterFunctions(FLEX_PAINT_SETTINGS, PaintSettingsMenuFunctions());
    // The paint page's rows whose module is not in the program yet say "not available".
    FlexRegisterFunctions(FLEX_PAINT_WAITING, PaintMenuWaitingFunctions());
    PaintPlayDestinationHook = PlayDestination;
    FilterRecordDefaults(&PaintFilterSetup);
    PaintFilterLoadHook = PaintFilterLoad;
    StrokeFilterLoadHook = PaintFilterLoad;
    PaintEngineHook.filterRegion = PaintFilterRun;
    PaintColourPickerAbort = ColorPickerAbort;
    InitSetHook(INIT_PAINT_INIT, PaintInit);
    InitSetHook(INIT_PAINT_UNINIT, PaintUnInit);
    ColorPickerBrush = {PaintColorPickerInitBrush, PaintColorPickerUninitBrush,
                        PaintColorPickerSetPressure, PaintColorPickerDrawBrush};
    InitSetHook(INIT_FILTER_INIT, FilterInit);
    // The stabilizer page and its tracking engine, reached from the Effects page.
    FlexRegisterFunctions(FLEX_STABILIZER, StabilizerMenuFunctions);
    ConfigSetHandler(CONFIG_STABILIZER, StabilizerConfig);
    InitSetHook(INIT_STABILIZER_INIT, StabilizerInit);
    InitSetHook(INIT_STABILIZER_UNINIT, StabilizerUnInit);
    // The compositing page's tracker button runs this engine in track-only mode.
    CompStabJoin();
    // The 3D page's tracker button runs it too, in track-only and stabilise modes.
    Action3DTrackJoin();

    // The effect-module frame and the mix and dissolve pages on it, with their setup files.
    FlexRegisterFunctions(FLEX_MODULE, ModuleMenuFunctions);
    FlexRegisterFunctions(FLEX_DISSOLVE, DissolveMenuFunctions);
    ConfigSetHandler(CONFIG_DISSOLVE, DissolveConfig);
    InitSetHook(INIT_MIX_INIT, MixInit);
    InitSetHook(INIT_DISSOLVE_INIT, DissolveInit);

    // The OMF page on the effect-module frame (Effects, Editing, OMF) and the crop box it drags
    // over its viewer.
    ConfigSetHandler(CONFIG_OMF, OMFConfig);
    FlexRegisterFunctions(FLEX_OMF, OMFMenuFunctions);
    FlexRegisterFunctions(FLEX_CROP_BOX, CropBoxMenuFunctions);
    InitSetHook(INIT_OMF_INIT, OMFInit);
    InitSetHook(INIT_OMF_UNINIT, OMFUnInit);

    // The EDL page (Effects, Editing, EDL): its configuration line and rows. The configuration
    // handler sets the page up, so it has no start-up step.
    ConfigSetHandler(CONFIG_EDL, EDLConfig);
    FlexRegisterFunctions(FLEX_EDL, EDLMenuFunctions);

    // The tape page (Clip library, Tape): its devices, start-up and exit steps, and the idle
    // check that finishes its background transfers.
    ConfigSetHandler(CONFIG_TAPE, TapeConfig);
    FlexRegisterFunctions(FLEX_TAPE, TapeMenuFunctions);
    InitSetHook(INIT_TAPE_INIT, TapeInit);
    InitSetHook(INIT_TAPE_UNINIT, TapeUnInit);
    InitSetHook(INIT_TAPE_CHECK_UNINIT, TapeCheckUnInit);
    MenuHooks.tapeCheckIdle = TapeCheckIdle;

    // Plug-ins: the slots and their list file, loading into the runner, processing and setups.
    FlexRegisterFunctions(FLEX_SPREL, SprelMenuFunctions);
    ConfigSetHandler(CONFIG_SPREL, SprelConfig);
    InitSetHook(INIT_SPREL_INIT, SprelInit);
    InitSetHook(INIT_SPREL_UNINIT, SprelUnInit);

    // Reel editing and dissolve edits on the Editing page.
    FlexRegisterFunctions(FLEX_EDITING, EditingMenuFunctions);

    // Timewarps: their pages, setup files and channels.
    FlexRegisterFunctions(FLEX_TIMEWARP, TimewarpMenuFunctions);
    ConfigSetHandler(CONFIG_TIMEWARP, TimewarpConfig);
    InitSetHook(INIT_TIMEWARP_INIT, TimewarpInit);
    InitSetHook(INIT_TIMEWARP_UNINIT, TimewarpUnInit);

    // The reels: their records, the clip model's reach into them and the menus' reel items.
    InitSetHook(INIT_REEL_INIT, ReelInit);
    // The video settings and the VTRs: the frame size and rate first, the decks' drivers with
    // the devices, the board's start after them.
    InitSetHook(INIT_VIDEO_INIT_0, [] {
        // A monitor timing the display refuses is told (error 136) and start-up goes on at the
        // display's own timing: the frame clock has its rate by then.
        try {
            VideoInit(0);
        } catch (const ErrorJump& j) {
            if (j.number != 136) throw;
            std::printf("%s\n", ErrorLastText());
            Log("%s\n", ErrorLastText());
        }
    });
    InitSetHook(INIT_VTR_INIT, VtrInit);
    InitSetHook(INIT_VIDEO_INIT_1, [] {
        VideoInit(1);
        // The paint page's grab takes the live picture of a configured board (board 0's
        // stand-in: the deck's output); without a board it stays "not available".
        PaintVideoGrabFrameHook = nullptr;
        if (VideoDevice == VIDEO_BOARD_0) PaintVideoGrabFrameHook = [](int) { VideoGrabFrame(); };
    });
    InitSetHook(INIT_VIDEO_UNINIT, VideoUnInit);
    InitSetHook(INIT_VTR_UNINIT, VtrUnInit);
    DeviceChecks.vtr = VtrCheckSelection;
    FlexRegisterFunctions(FLEX_VTR, VtrMenuFunctions);
    FlexRegisterFunctions(FLEX_VIDEO, VideoMenuFunctions);
    displayHooks.videoOutput = VideoOutput;
    MenuHooks.videoOutput = VideoOutput;
    VideoDisplay.placeImage = [](int w, int h, int16_t* x, int16_t* y, int16_t* xx, int16_t* yy) {
        // Where a viewer places a video frame above the page's lower band: the live area.
        ViewingRecord* v = ViewingOpen(w, h, 0);
        if (!v) return;
        const Rect r = v->layouts[1].image;
        ViewingClose(v);
        x11shim::Board0SetArea(r.x1, r.y1, r.x2, r.y2, w, h);
        *x = int16_t(r.x1);
        *y = int16_t(r.y1);
        *xx = int16_t(r.x2);
        *yy = int16_t(r.y2);
        static int area[4];
        area[0] = r.x1;
        area[1] = r.y1;
        area[2] = r.x2;
        area[3] = r.y2;
        displayHooks.videoBuffer = area;
    };
    // The video module's frame clock is the program's, shared with the simulated peers when
    // the run names a clock file; each swap of board 0 waits for its next frame.
    VideoDisplay.setFrameRate = [](double perSecond) {
        platform::ProgramFrameClock().SetRate(perSecond);
    };
    VideoDisplay.setMonitorTiming = XG_MonitorSetTiming;
    VideoDisplay.frameCount = [] { return x11shim::RetraceCount(); };
    VideoDisplay.waitFrame = [] { return x11shim::RetraceWait(1, 0); };
    VideoDisplay.liveRefresh = [] { x11shim::Board0LiveRefresh(); };
    VideoDisplay.liveShow = [] { x11shim::Board0LiveShow(x11shim::RetraceCount()); };
    // A wait on the deck with live video keeps the live area going, a frame each pass, drawn
    // as a monitor shows it: nothing reads the area back during such a wait.
    VtrHooks.liveVideoBoth = [] {
        if (VideoDevice == VIDEO_BOARD_0)
            x11shim::Board0LiveRefreshAsMonitor();
        else
            VideoGrabFrame();
    };
    // The frame the coming swap shows, taken from the back buffer before the swap: a software
    // GL's front buffer read back after it may still hold an older picture.
    VideoDisplay.sendFrame = [] { x11shim::Board0SendBack(x11shim::RetraceCount()); };
    displayHooks.videoDebug = &VideoDebug;
    archiveHooks.videoFrameSize = [](int* width, int* height) {
        *width = VideoWidth;
        *height = VideoHeight;
    };
    VtrHooks.penDown = [] { return PointerRead() != 0 ? 1 : 0; };
    VtrHooks.penX = [] { return int(PointerX); };
    VtrHooks.screenCentre = [] { return (GraphicsMaxX + 1) / 2; };
    VtrHooks.update = [](const void* value) { MenuUpdate(value, 1); };
    VtrHooks.waitPenUp = [] { PointerWaitOff(); };
    InstallVtrCaptureHooks();
    InstallVideoBoards();
    VtrHooks.pointerSuppressed = PointerSuppressed;
    VtrHooks.pointerStream = [] {
        PointerStream();
        PointerSwitchStream();
    };
    ReelInstallClipHooks();
    FlexRegisterFunctions(FLEX_REEL, ReelMenuFunctions);
    MenuHooks.checkReel = CheckReel;
    MenuHooks.reelReset = ReelReset;
    MenuHooks.reelDisplayInit = ReelDisplayInit;
    MenuHooks.clipClearSelectedFrames = ClipClearSelectedFrames;
    MenuHooks.displayScreen = [](int row) { DisplayScreen(row); };
    MenuDrawnExtra = ReelDrawnList;
    displayHooks.reelReDraw = &ReelReDraw;
    MenuEditHooks.reelReDraw = [] { ReelReDraw = 1; };
    MessageHooks.draw = MenuMessageDraw;
    MessageHooks.currentPage = [] { return int(MenuCurrent); };

    // Derived clips and the soft-edit reel: the clip model renders edited clips through the
    // reels, whose transitions and timewarps render through the editing module; the main loop
    // runs the background render when it is due, and the program does not quit while one is
    // pending or the soft-edit panel is active. The play page opens and closes soft editing.
    SoftEditInstallClipHooks();
    FlexRegisterFunctions(FLEX_SOFT_EDIT, SoftEditMenuFunctions);
    MenuHooks.softEditDue = SoftEditTaskDue;
    MenuHooks.softEditProcess = SoftEditTaskProcess;
    // The exit waits for the soft-edit page and for the VTR page's video idle alike.
    displayHooks.exitBlocked = [] { return SoftEditExitBlocked() || VtrVideoIdleActive(); };
    ClipHooks.timewarpDoProcess = TimewarpDoProcess;
    ClipHooks.timewarpSave = TimewarpSave;
    ClipHooks.timewarpLoadChannel = [](const char* name) {
        return TimewarpLoadChannel(name, 0, nullptr);
    };
    ClipHooks.dissolveCompute = DissolveCompute;
    ClipHooks.dissolveRenderFrame = DissolveRenderFrame;
    ClipHooks.dissolveSave = DissolveSave;
    ClipHooks.dissolveLoadChannel = DissolveLoadChannel;
    ClipHooks.play = Play;
    ClipHooks.endPlay = EndPlay;
    // The clip the player is given brings its track into the local buffer for playback.
    ClipHooks.playSetViewerClip = [](ClipRecord* clip) {
        PlaySetViewerClip(clip);
        if (clip) AudioEnable = AudioSetup(clip, PlayFrameNumeric.value);
    };
    // The Audio page keeps its clip between visits: it lets go of one that is deleted.
    ReelHooks.clipDeleted = AudioForgetClip;
    ClipHooks.audioReadSamples = AudioClipReadSamples;
    ClipHooks.audioWriteSamples = AudioClipWriteSamples;
    PlayPageHooks.softEditMenuInit = SoftEditMenuInit;
    PlayPageHooks.softEditMenuUnInit = SoftEditMenuUnInit;
    PlayPageHooks.softEditLoadReel = SoftEditLoadReel;
    PlayPageHooks.softEditKeyEvent = SoftEditKeyEvent;
    PlayHooks.softEditUpdateReel = SoftEditUpdateReel;
    PlayHooks.softEditUpdateMenus = SoftEditUpdateMenus;
    // The local device's sound plays beside the picture; with nothing held it stays silent.
    PlayHooks.audioPlaySet = AudioPlaySet;
    // Each picture shown: the sound goes on, and the Play page's meter panel and play displays
    // follow it (on other pages the items are not there and nothing is drawn).
    PlayHooks.audioPlayGo = [](int state) {
        AudioPlayGo(state);
        if (!AudioEnable || AudioState.AudioNumSamples <= 0) return;
        const int levels[2] = {AudioMeterLeft.load(), AudioMeterRight.load()};
        AudioRefreshMeters(levels);
        MenuUpdateItemNamed("AudioMeterPanel");
        MenuUpdateItemNamed("AudioPlayDisplayLeft");
        MenuUpdateItemNamed("AudioPlayDisplayRight");
    };
    PlayHooks.audioPlayStop = AudioPlayStop;
    PlayHooks.audioPlayFrame = AudioPlayPictureStep;
    PlayHooks.audioEnabled = [] { return AudioEnable && AudioState.AudioNumSamples > 0 ? 1 : 0; };
    PlayHooks.audioSetup = [](ClipRecord* clip, int frame) {
        AudioEnable = AudioSetup(clip, frame);
    };
    PlayHooks.audioUpdateTrack = AudioUpdateTrack;
    // The timewarp page edits the timewarp clip of the shot under soft edit and gives it back.
    TimewarpSoftEditHooks.clip = [](TimewarpClipInfo* info, const ClipRecord** input) {
        MoClip* clip = SoftEditGetTWSoftClip();
        SoftTimewarpInfo tw{};
        if (!clip || !timewarpGetInfo(clip, &tw) || clip->GetNumberInputClips() < 1) return 0;
        info->mix = tw.mix;
        info->renderMode = tw.renderMode;
        info->length = tw.length;
        info->channel = tw.setup && *tw.setup ? TimewarpLoadChannel(tw.setup, 0, nullptr) : nullptr;
        short reel = 0, pos = 0;
        *input = softGetCoordinates(clip->GetInputClip(0).get(), &reel, &pos);
        return *input ? 1 : 0;
    };
    TimewarpSoftEditHooks.clipStruct = SoftEditGetClipStruct;
    TimewarpSoftEditHooks.set = [](int renderMode, float mix, Channel* channel) {
        MoClip* clip = SoftEditGetTWSoftClip();
        if (!clip) return;
        timewarpSetRenderMode(clip, renderMode);
        timewarpSetMixFactor(clip, mix);
        if (channel) timewarpSetChannel(clip, channel);
    };
    TimewarpSoftEditHooks.menuUpdate = [] { SoftEditUpdateMenus(); };
    TimewarpSoftEditHooks.render = [](short reel, short position) {
        if (MoClip* clip = SoftEditGetTWSoftClip()) SoftEditRender(clip, reel, position);
    };
    SoftEditPlayFrame = [] { return int(PlayFrameNumeric.value); };
    // The player shows the soft-edit frame: from memory at once; from disk its read-ahead starts
    // again there, or the page's next drawing would show the frame the read-ahead was at.
    SoftEditShowPlayFrame = [](int frame) {
        PlayFrameNumeric.value = frame;
        if (PlayFromMemory)
            RefreshViewer();
        else
            PlayResetViewer(-1);
        MenuReDraw = 1;
    };

    // Playback: the player's start-up and shutdown, the play page, its timeline and the system
    // page; the saved state keeps the clip display modes and the setup scaling.
    InitSetHook(INIT_PLAY_INIT, PlayInit);
    InitSetHook(INIT_PLAY_UNINIT, PlayUnInit);
    FlexRegisterFunctions(FLEX_PLAY, PlayMenuFunctions);
    FlexRegisterFunctions(FLEX_SYSTEM, SystemMenuFunctions);
    FlexRegisterFunctions(FLEX_TIMELINE, TimeLineMenuFunctions);
    StatusBind(STATUS_CLIP_DISPLAY_MODE,
               {[] { return ClipDisplayMode; }, [](int32_t v) { ClipDisplayMode = v; }});
    StatusBind(STATUS_SCALE_SETUPS,
               {[] { return SystemScaleSetups; }, [](int32_t v) { SystemScaleSetups = v; }});
    StatusRestoreDisplay = [](int32_t mode) { SystemRestoreDisplayVariables(unsigned(mode)); };
    // The image page: the SGI image library's error callback (before the configuration is
    // read), the page's configuration lines (directory, LUTs, format extensions), its LUTs at
    // start-up, its menu functions, the pen that stops its long operations and the file name
    // the error handler reports.
    ImageSetErrorHandler();
    ConfigSetHandler(CONFIG_IMAGE, ImageConfig);
    InitSetHook(INIT_IMAGE_INIT, [] {
        ImageInit();
        ImageMenusInit();
    });
    InitSetHook(INIT_IMAGE_UNINIT, ImageUnInit);
    FlexRegisterFunctions(FLEX_IMAGE, ImageMenuFunctions);
    // The press that started an import or export, still held, does not stop it; a new one does.
    ImagePenPressed = [] { return PointerReadPressure() > 0 && !MenuPressStillHeld() ? 1 : 0; };
    ErrorHooks.imageFileName = ImageErrorFileName;
    // The saved state keeps the page's file format and compression; a value no format has (a
    // damaged file) leaves the default.
    StatusBind(STATUS_IMAGE_FILE_TYPE, {[] { return int32_t(ImageFileType); },
                                        [](int32_t v) {
                                            if (IM_TypeExt(int(v))) ImageFileType = int(v);
                                        }});
    StatusBind(STATUS_IMAGE_COMPRESSION, {[] { return int32_t(ImageCompression); },
                                          [](int32_t v) { ImageCompression = v != 0; }});
    // Its import mode (single file, sequence, every file) and export mode (frame, clip) share
    // the pages' mode word, a byte each; a byte no mode has leaves that mode's default. The
    // Record page's frame count for a dump in has the word's two high bytes (up to 65535
    // frames; 0, what a program that keeps nothing there writes, leaves the page's count).
    StatusBind(STATUS_PAGE_MODES,
               {[] {
                    const uint32_t frames =
                        uint32_t(std::clamp(DumpClipInFramesNumeric.value, 1, 0xffff));
                    return int32_t(uint32_t(ImageImportMode & 0xff) |
                                   uint32_t(ImageExportMode & 0xff) << 8 | frames << 16);
                },
                [](int32_t v) {
                    const int import = v & 0xff, exportMode = v >> 8 & 0xff;
                    ImageImportMode = import <= 2 ? import : 0;
                    ImageExportMode = exportMode <= 1 ? exportMode : 0;
                    const int frames = int(uint32_t(v) >> 16);
                    if (frames >= 1) DumpClipInFramesNumeric.value = frames;
                }});

    // Fonts: the configuration lines, the font list at start-up (rebuilt with -F), the Fonts
    // page, the keyboard's test of typed characters, the slates' text lines, and the frame
    // module's image buffer that the proxy samples are read back into.
    ConfigSetHandler(CONFIG_FONT, FontConfig);
    InitSetHook(INIT_FONT_INIT, FontInitStep);
    InitSetHook(INIT_FONT_UNINIT, FontUnInit);
    FlexRegisterFunctions(FLEX_FONT, FontMenuFunctions);
    KeyboardHooks.fontValidCharacter = GFontIsValidCharacter;
    archiveHooks.slateText = FontSlateText;
    FontHooks.penPressed = [] { return PointerReadPressure() > 0 ? 1 : 0; };
    FontHooks.penWaitUp = [] { PointerWaitOff(); };
    FontHooks.sampleBuffer = [](size_t* bytes) -> void* {
        *bytes = IP_Buffer ? size_t(FrameByteSize) : 0;
        return IP_Buffer;
    };

    // Text: the configuration lines, the font kit and the generator at start-up (after the
    // fonts), the Text page's functions, and the keys and bell the editing asks.
    ConfigSetHandler(CONFIG_TEXT, TextConfig);
    InitSetHook(INIT_TEXT_INIT, [] {
        TextInit();
        TextPageInit();
    });
    InitSetHook(INIT_TEXT_UNINIT, TextUnInit);
    FlexRegisterFunctions(FLEX_TEXT, TextMenuFunctions);
    txKeys.keyDown = getbutton;
    txKeys.bell = ringbell;

    // Clip management: the saved desktop (loaded at start, saved at exit, before reel changes
    // that ask for it and by the auto-save at the end of every pass), the partition's clip
    // libraries, the clip server every clip id is resolved through, the page's message lines.
    clipMgtRegisterClasses();
    ConfigSetHandler(CONFIG_CLIPMGT, clipMgtConfig);
    InitSetHook(INIT_RESET_DESKTOP, [] { clipMgtResetDesktop(ClipDirectory); });
    InitSetHook(INIT_CLIPMGT_INIT, [] { clipMgtInit(4); });
    InitSetHook(INIT_LOAD_DESKTOP, [] { clipMgtLoadDesktop(); });
    InitSetHook(INIT_AUTO_SAVE_DESKTOP, [] { clipMgtAutoSaveDesktop(); });
    // At exit a desktop that cannot be saved keeps the previous file; the shutdown reports it
    // and asks whether to leave without it.
    InitSetHook(INIT_SAVE_DESKTOP, [] { clipMgtSaveDesktop(); });
    InitSetHook(INIT_CLIPMGT_UNINIT, clipMgtUnInit);
    FramesResetClipLibraries = [](const char* directory) {
        clipMgtResetClipLibraries(directory);
        clipMgtResetDesktop(directory);
    };
    MenuHooks.clipMgtClearMsgArea = clipMgtClearMsgArea;
    FlexRegisterFunctions(FLEX_CLIPMGT, ClipMgtMenuFunctions);
    FlexRegisterFunctions(FLEX_OLD_CLIPMGT, OldClipMgtMenuFunctions);
    ClipMgtEntryAltPress = clipMgtStartRename;
    StatusBind(STATUS_AUTO_SAVE_DELAY, {[] { return int32_t(clipMgtGetAutoSaveDelay()); },
                                        [](int32_t v) { clipMgtSetAutoSaveDelay(int(v)); }});
    ClipHooks.saveDesktop = [] { clipMgtSaveDesktop(); };
    ClipHooks.keepDesktop = [] { clipMgtKeepDesktop(); };
    MessageBeforeTold = [](const char*, bool repeated) { clipMgtKeepBeforeTold(repeated); };
    ClipHooks.findClip = [](const PbUId& id, const char* name) {
        return clipMgtFindClip(&id, name);
    };
    archiveHooks.auxMessage = [](const char* text) {
        if (text && *text)
            displayAuxMsg("%s", text);
        else
            displayAuxMsg(nullptr);
    };

    // Confirmations and the Alt key.
    InitQuery.graphicsUp = [] { return GraphicsInitFlag; };
    InitQuery.altHeld = [] { return KeyboardCheckStatus() & 4; };
    InitQuery.confirm = [] { return MenuCheckConfirm(nullptr); };
    LibraryHooks.altHeld = InitQuery.altHeld;
    LibraryHooks.confirm = InitQuery.confirm;
    LibraryHooks.confirmOnly = [] { return MenuCheckConfirmOnly(nullptr); };

    // The error handler's reach into the display and the menus.
    ErrorHooks.graphicsUp = InitQuery.graphicsUp;
    ErrorHooks.resetState = ResetState;
    ErrorHooks.redisplay = MenuDisplay;
    ErrorHooks.bell = ringbell;
    ErrorHooks.waitPenLifted = [] { PointerWaitOff(); };
    ErrorHooks.waitEscapeHeld = WaitEscapeHeld;
    ErrorHooks.showFatal = MenuFatalDraw;
    ErrorHooks.releaseDisplay = [] {
        MoncalUnInit();
        GraphicsUnInit();
    };

    // Sound for clips: the configuration, the three start-up stages and shutdown, the clip
    // libraries' counts of the audio store's files, monitoring for the VTRs, the tone's record.
    ConfigSetHandler(CONFIG_AUDIO, AudioConfig);
    InitSetHook(INIT_AUDIO_INIT_0, AudioInit_0);
    InitSetHook(INIT_AUDIO_INIT_1, AudioInit_1);
    InitSetHook(INIT_AUDIO_INIT_2, AudioInit_2);
    InitSetHook(INIT_AUDIO_UNINIT, AudioUnInit);
    archiveHooks.incAudioRef = [](const char* file) { AudioLibraryIncRef(file); };
    archiveHooks.decAudioRef = [](const char* file) { AudioLibraryDecRef(file); };
    VtrHooks.audioMonitor = AudioMonitorSet;
    // The audio page: its rows, the redraw of the values the module changes, the record limits
    // after a rate or channel change, the meters when play stops.
    FlexRegisterFunctions(FLEX_AUDIO, AudioMenuFunctions);
    // Sound recorded beside a VTR capture becomes the captured clip's track.
    VtrHooks.audioInputSelect = AudioVtrInputSelect;
    VtrHooks.audioOutputSelect = AudioVtrOutputSelect;
    VtrHooks.audioCaptureStart = AudioVtrCaptureStart;
    VtrHooks.audioCaptureCued = AudioVtrCaptureCued;
    VtrHooks.audioCaptureHold = AudioVtrCaptureHold;
    VtrHooks.audioCaptureEnd = [](ClipRecord* clip) { AudioEndVtrCapture(clip, 0); };
    VtrHooks.audioPrintEnd = AudioVtrPrintEnd;
    AudioRedraw = [](const void* record) { MenuUpdate(record, 0); };
    AudioLengthChanged = [] { AudioSetLength(AudioState.AudioNumSamples); };
    AudioMetersChanged = [] {
        const int levels[2] = {AudioMeterLeft.load(), AudioMeterRight.load()};
        AudioRefreshMeters(levels);
        MenuUpdateItemNamed("AudioMeterPanel");
    };
    ProcessingToneParams = [](AudioParams* params) {
        resetAudioParams(params);
        if (AudioDevice == AUDIO_DEVICE_NONE) *params = audioDefaultParams();
    };

    // Frames to and from outside recorders: the network, SCSI and GIO modules' keywords,
    // start-up, exit confirmation and shutdown, pages, idle checks and selection checks. Each
    // protocol's driver moves its devices' frames (video/netdrivers, scsidrivers, giowsd); only
    // the SCSI module's OSCON devices have none, and their transfers are refused.
    ConfigSetHandler(CONFIG_ETHERNET, EthernetConfig);
    ConfigSetHandler(CONFIG_SCSI, ScsiConfig);
    ConfigSetHandler(CONFIG_GIO, GioConfig);
    InitSetHook(INIT_ETHERNET_INIT, EthernetInit);
    InitSetHook(INIT_SCSI_INIT, ScsiInit);
    InitSetHook(INIT_GIO_INIT, GioInit);
    InitSetHook(INIT_ETHERNET_EXIT_CONFIRM, EthernetExitConfirm);
    InitSetHook(INIT_SCSI_EXIT_CONFIRM, ScsiExitConfirm);
    InitSetHook(INIT_GIO_EXIT_CONFIRM, GioExitConfirm);
    InitSetHook(INIT_ETHERNET_UNINIT, EthernetUnInit);
    InitSetHook(INIT_SCSI_UNINIT, ScsiUnInit);
    InitSetHook(INIT_GIO_UNINIT, GioUnInit);
    MenuHooks.ethernetIdleCheck = EthernetIdleCheck;
    MenuHooks.scsiIdleCheck = ScsiIdleCheck;
    MenuHooks.gioIdleCheck = GioIdleCheck;
    DeviceChecks.ethernet = EthernetCheckSelection;
    DeviceChecks.scsi = ScsiCheckSelection;
    DeviceChecks.gio = GioCheckSelection;
    FlexRegisterFunctions(FLEX_ETHERNET, EthernetMenuFunctions);
    FlexRegisterFunctions(FLEX_SCSI, ScsiMenuFunctions);
    FlexRegisterFunctions(FLEX_GIO, GioMenuFunctions);
    TransferHooks.penDown = [] { return PointerRead() != 0 ? 1 : 0; };
    TransferHooks.waitPenUp = [] { PointerWaitOff(); };
    TransferHooks.bell = ringbell;
    TransferHooks.redrawPage = MenuDisplay;
    TransferHooks.confirm = [] { return MenuCheckConfirm(nullptr); };
    // The busy cursor while a background transfer starts, then the shape the page had.
    TransferHooks.busyCursor = [](int on) { CursorChange(on ? 0 : -3); };
    // The data-tape store's and the motion-JPEG recorder's client libraries.
    ScsiLibrariesInstallHooks();
    // The disk recorders.
    DdrInstallHooks();
    // The record page.
    RecordInstallHooks();
}
