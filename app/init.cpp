// Start-up and shutdown of zinth in their fixed orders, through the step table.
#include "app/init.h"

#include "app/modules.h"
#include "app/options.h"
#include "app/program.h"
#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "base/programflags.h"
#include "base/settings.h"
#include "tasks/mp.h"

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

struct StepRecord {
    const char* name;
    InitFunction run;
    bool reported; // named once as not built
};

StepRecord Steps[INIT_STEPS] = {
#define ZINTH_INIT_ROW(id, name) {name, nullptr, false},
    ZINTH_INIT_STEPS(ZINTH_INIT_ROW)
#undef ZINTH_INIT_ROW
};

ProgramOptions Options;
bool OptionsRead = false;

// Every resource is local: the display is always one of this machine's.
void LocalDisplay() {
    const char* display = std::getenv("DISPLAY");
    const char* colon = display ? std::strchr(display, ':') : nullptr;
    setenv("DISPLAY", colon ? colon : ":0.0", 1);
}

void ApplyOptions(const ProgramOptions& o) {
    AudioFilesCleanUp = o.audioCleanUp;
    if (o.config[0]) std::snprintf(ConfigDefault, sizeof ConfigDefault, "%s", o.config);
    if (o.debug) Debug = 1;
    PartitionInitFlag = o.partitionInit;
    FrameCacheEnable = o.frameCache;
    LogActive = o.logActive;
    LogInitalise = o.logInitalise;
    ReelsInitFlag = o.reelsInit;
    if (o.speed) Speed = 1;
    VolumeInitFlag = o.volumeInit;
    VideoOutputBlank = o.videoBlank;
    if (o.partition >= 0) FrameStorePartition = o.partition;
    MaxTransferChunk = o.maxChunk;
    ModulesApplyOptions(o);
}

void QuietNote(const char*) {}

// The program runs as an ordinary user: what needs root is said once and left out. -u changes
// the real user only for a program started by root.
void CheckUser(const ProgramOptions& o) {
    if (o.realUser >= 0) {
        if (getuid() == 0) {
            if (setreuid(uid_t(o.realUser), uid_t(-1)) != 0)
                std::fprintf(stderr, "USER       : real user id %d refused, keeping %d\n",
                             o.realUser, int(getuid()));
        } else {
            std::fprintf(stderr, "USER       : -u %d ignored: only root may change the real user\n",
                         o.realUser);
        }
    }
    SettingsReadIds();
    if (EffectiveUserID != 0) {
        std::fprintf(stderr, "USER       : not root: real-time mode and memory locking are not "
                             "available, going on without them\n");
        MpSetNoteFunction(QuietNote); // said once here; the task layer need not repeat it
    }
}

} // namespace

InitQueries InitQuery;
void (*InitTrace)(InitStep step, bool ran) = nullptr;

void InitSetHook(InitStep step, InitFunction function) {
    if (step >= 0 && step < INIT_STEPS) Steps[step].run = function;
}

InitFunction InitGetHook(InitStep step) {
    return step >= 0 && step < INIT_STEPS ? Steps[step].run : nullptr;
}

std::string InitDateWords(std::time_t when) {
    std::tm t{};
    localtime_r(&when, &t);
    char words[96];
    std::strftime(words, sizeof words, "%A %B ", &t);
    std::string out = words;
    out += std::to_string(t.tm_mday);
    std::strftime(words, sizeof words, " %Y %I:%M %p", &t);
    return out + words;
}

const char* InitStepName(InitStep step) {
    return step >= 0 && step < INIT_STEPS ? Steps[step].name : "";
}

void InitClearHooks() {
    for (StepRecord& s : Steps) {
        s.run = nullptr;
        s.reported = false;
    }
}

// With ZINTH_STEP_TIMES set, every step that takes a millisecond or more says how long it took
// on the console: where start-up spends its time, measured on the machine it runs on.
static bool StepTimes() {
    static const bool on = std::getenv("ZINTH_STEP_TIMES") != nullptr;
    return on;
}

bool InitRun(InitStep step) {
    StepRecord& s = Steps[step];
    const bool ran = s.run != nullptr;
    if (InitTrace) InitTrace(step, ran);
    if (ran && StepTimes()) {
        const auto start = std::chrono::steady_clock::now();
        s.run();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (ms >= 1) std::fprintf(stderr, "STEP TIME  : %s %.1f ms\n", s.name, ms);
    } else if (ran) {
        s.run();
    } else if (Debug && !s.reported) {
        s.reported = true;
        std::printf("SKIPPED    : %s (module not built)\n", s.name);
    }
    return ran;
}

const ProgramOptions& InitOptions() {
    return Options;
}

void InitResetOptions() {
    OptionsRead = false;
    Options = ProgramOptions();
}

void InitReducedLoop() {
    while (!ConfigOk) {
        try {
            while (!ConfigOk) {
                // Without the menus nothing can ever end this loop.
                if (!InitRun(INIT_MENU_CHECK)) {
                    std::fprintf(stderr,
                                 "CONFIG     : no menus to correct the configuration with\n");
                    std::exit(1);
                }
                InitRun(INIT_QUEUE_CHECK);
            }
        } catch (const ErrorJump&) {
            ErrorHandler();
        }
    }
}

void InitInitalise(int argc, char* argv[]) {
    LocalDisplay();
    if (!OptionsRead) {
        // A jump back before the graphics are up runs start-up again: the options stay read.
        OptionsRead = true;
        Options = InitReadOptions(argc, argv, LogActive, LogInitalise);
        if (Options.usage) {
            InitPrintUsage(stdout, argc > 0 ? argv[0] : "zinth", Options);
            std::fflush(nullptr);
            std::exit(1);
        }
        ApplyOptions(Options);
        CheckUser(Options);
    }

    InitRun(INIT_ERROR_INIT);
    InitRun(INIT_MESSAGE_INIT);
    InitRun(INIT_CONFIG_PARSE);
    InitRun(INIT_MONCAL_PRE_PRE_INIT);
    // The build date, then the start's own (the build date is the same every start).
    std::printf("DATE       : %s\n", DateCompiled);
    std::printf("STARTED    : %s\n", InitDateWords(std::time(nullptr)).c_str());

    InitRun(INIT_OPEN_DISPLAY);
    InitRun(INIT_FLEX_READ);
    InitRun(INIT_GRAPHICS_INIT);
    InitRun(INIT_MONCAL_PRE_INIT);
    InitRun(INIT_CURSOR_INIT);
    InitRun(INIT_MENU_INIT);
    InitRun(INIT_LOG_INIT);

    if (!ConfigOk) {
        InitRun(INIT_CURSOR_READY);
        InitRun(INIT_MENU_DISPLAY);
        // No framestore to wait for: the log is the set-up pages' from here.
        LogStart();
        Log("Configuration not read: set-up pages only\n");
        InitReducedLoop();
    }
    InitRun(INIT_MENU_DISPLAY);

    InitRun(INIT_FRAMES_INIT);
    if (!PartitionInitFlag && !VolumeInitFlag) InitRun(INIT_STATUS_LOAD);
    InitRun(INIT_MAX_TRANSFER);
    InitRun(INIT_MULTISAMPLES_INIT);
    InitRun(INIT_AUDIO_INIT_0);
    InitRun(INIT_GRAPHICS_VALUES_INIT);
    InitRun(INIT_MP_INIT);
    InitRun(INIT_MP_FORK_INIT);

    static const InitStep modules[] = {
        INIT_REEL_INIT,     INIT_LIBRARY_INIT,    INIT_POINTER_INIT,  INIT_VIDEO_INIT_0,
        INIT_MEMORY_INIT,   INIT_AUDIO_INIT_1,    INIT_CLOCK_INIT,    INIT_TILE_INIT,
        INIT_IP_INIT,       INIT_VTR_INIT,        INIT_VIDEO_INIT_1,  INIT_DDR_INIT,
        INIT_ETHERNET_INIT, INIT_SCSI_INIT,       INIT_GIO_INIT,      INIT_PROCESS_INIT,
        INIT_PAINT_INIT,    INIT_FONT_INIT,       INIT_TEXT_INIT,     INIT_DIFFERENCE_INIT,
        INIT_COLOUR_INIT,   INIT_OPTICS_INIT,     INIT_SUBPIXEL_INIT, INIT_COMPOSITE_INIT,
        INIT_ACTION_INIT,   INIT_STABILIZER_INIT, INIT_KEY_INIT,      INIT_MORF_INIT,
        INIT_PLAY_INIT,     INIT_APPLE_INIT,      INIT_IMAGE_INIT,    INIT_BATCH_INIT,
        INIT_OMF_INIT,      INIT_SPREL_INIT,      INIT_FILTER_INIT,   INIT_LUT_EDITOR_INIT,
        INIT_DEGRAIN_INIT,  INIT_REGRAIN_INIT,    INIT_MONCAL_INIT,   INIT_TAPE_INIT,
        INIT_MIX_INIT,      INIT_DISSOLVE_INIT,   INIT_TIMEWARP_INIT, INIT_AUDIO_INIT_2};
    for (InitStep s : modules)
        InitRun(s);

    if (ReelsInitFlag) InitRun(INIT_RESET_DESKTOP);
    InitRun(INIT_CLIPMGT_INIT);
    InitRun(INIT_PROXY_REGEN);
    InitRun(INIT_LOAD_DESKTOP);
    // Start-up is over: what said so while it lasted ("Initialising.") is not left on the line.
    MessageDone();

    ErrorOk = 1;
    InitRun(INIT_MENU_DISPLAY);
    if (Debug) {
        struct mallinfo2 m = mallinfo2();
        std::printf("MEMORY USE : %.2f MB\n", double(m.arena + m.hblkhd) / 1048576.0);
    }
    InitRun(INIT_CURSOR_READY);
    InitRun(INIT_RESERVED_FRAMES);
    Log("Start-up complete\n");
    std::fflush(stdout);
}

namespace {

// A step of the shutdown past its saves: a raise in it is reported on the console (and in the
// log while it is open) and the shutdown goes on.
void RunToTheEnd(InitStep step) {
    try {
        InitRun(step);
    } catch (const ErrorJump& j) {
        const std::string why = j.number ? ErrorLastText() : "abandoned";
        Log("Shutdown : %s failed: %s\n", InitStepName(step), why.c_str());
        std::fprintf(stderr, "SHUTDOWN   : %s failed: %s\n", InitStepName(step), why.c_str());
    }
}

} // namespace

void InitUnInitalise() {
    Log("Shutdown\n");
    if (!(InitQuery.altHeld && InitQuery.altHeld())) {
        InitRun(INIT_ETHERNET_EXIT_CONFIRM);
        InitRun(INIT_SCSI_EXIT_CONFIRM);
        InitRun(INIT_GIO_EXIT_CONFIRM);
        InitRun(INIT_TAPE_CHECK_UNINIT);
    }
    static const InitStep steps[] = {
        INIT_SAVE_DESKTOP,        INIT_CLIPMGT_UNINIT,   INIT_STATUS_SAVE,
        INIT_GIO_UNINIT,          INIT_SCSI_UNINIT,      INIT_ETHERNET_UNINIT,
        INIT_AUDIO_UNINIT,        INIT_DDR_UNINIT,       INIT_VIDEO_UNINIT,
        INIT_VTR_UNINIT,          INIT_KEY_UNINIT,       INIT_MORF_UNINIT,
        INIT_PAINT_UNINIT,        INIT_COMPOSITE_UNINIT, INIT_ACTION_UNINIT,
        INIT_STABILIZER_UNINIT,   INIT_DEGRAIN_UNINIT,   INIT_REGRAIN_UNINIT,
        INIT_FONT_UNINIT,         INIT_LIBRARY_UNINIT,   INIT_TEXT_UNINIT,
        INIT_DIFFERENCE_UNINIT,   INIT_COLOUR_UNINIT,    INIT_OPTICS_UNINIT,
        INIT_POINTER_UNINIT,      INIT_PLAY_UNINIT,      INIT_APPLE_UNINIT,
        INIT_IMAGE_UNINIT,        INIT_TAPE_UNINIT,      INIT_SPREL_UNINIT,
        INIT_BATCH_UNINIT,        INIT_MONCAL_UNINIT,    INIT_GRAPHICS_UNINIT,
        INIT_MEMORY_UNINIT,       INIT_CLOCK_UNINIT,     INIT_OMF_UNINIT,
        INIT_MIX_UNINIT,          INIT_DISSOLVE_UNINIT,  INIT_TIMEWARP_UNINIT,
        INIT_COLOR_PICKER_UNINIT, INIT_LUT_EDITOR_UNINIT};
    // The saves come first. One that fails (a full disk, a refused link) leaves the old file
    // whole and is reported with what was lost; the operator then leaves without it or stays:
    // either the whole shutdown runs or nothing of it beyond the saves.
    std::string notSaved;
    size_t at = 0;
    for (; at < sizeof steps / sizeof steps[0]; ++at) {
        const InitStep s = steps[at];
        if (s != INIT_SAVE_DESKTOP && s != INIT_CLIPMGT_UNINIT && s != INIT_STATUS_SAVE) break;
        if (InitGetHook(s)) Log("Shutdown : %s\n", InitStepName(s));
        try {
            InitRun(s);
        } catch (const ErrorJump& j) {
            const char* what = s == INIT_SAVE_DESKTOP  ? "desktop"
                               : s == INIT_STATUS_SAVE ? "status"
                                                       : InitStepName(s);
            const std::string why = j.number ? ErrorLastText() : "abandoned";
            Log("Shutdown : %s not saved: %s\n", what, why.c_str());
            std::fprintf(stderr, "SHUTDOWN   : %s not saved: %s\n", what, why.c_str());
            notSaved += (notSaved.empty() ? "" : ", ") + std::string(what);
        }
    }
    if (!notSaved.empty()) {
        MessageDisplay(16, notSaved.c_str());
        if (!InitQuery.confirm || !InitQuery.confirm()) Error(10);
        Log("Shutdown : leaving without %s\n", notSaved.c_str());
    }
    // From here on the operator has left: a module that raises on its way out is named and the
    // shutdown goes on to its end. Nothing brings the program back to its main loop with half of
    // it released (its screen cleared, its log closed, its tasks stopped).
    for (; at < sizeof steps / sizeof steps[0]; ++at) {
        const InitStep s = steps[at];
        if (InitGetHook(s)) Log("Shutdown : %s\n", InitStepName(s));
        RunToTheEnd(s);
    }
    RunToTheEnd(INIT_LOG_UNINIT);
    RunToTheEnd(INIT_MP_UNINIT);
    RunToTheEnd(INIT_FRAMES_UNINIT);
}

void InitReInitialise() {
    InitRun(INIT_MEMORY_REINIT);
    // The partition may hold frames of another size: the screen tiles are cut again for them,
    // as start-up cut them, before the operators that work through them are given the frame.
    InitRun(INIT_TILE_INIT);
    // A pool of another size is another work and accumulation buffer: the image operators are
    // given them (and the frame size) again, never left naming the freed ones.
    InitRun(INIT_IP_INIT);
    InitRun(INIT_GRAPHICS_VALUES_INIT);
    InitRun(INIT_PLAY_UNINIT);
    InitRun(INIT_PLAY_INIT);
}
