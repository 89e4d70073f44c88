// Start-up and shutdown of zinth: every module's entry points, called in one fixed order.
//
// The program knows each step by name; a module takes part by having its entry point set in
// the step table (InitSetHook, done in app/modules.cpp, the one place that knows every module).
// A step whose module is not built has no hook and is skipped; in debug mode each skipped step
// is named once on the console.
#pragma once

#include <ctime>
#include <string>

// Every step of start-up, the main loop and shutdown, in the order start-up and shutdown run
// them (loop steps sit where the main loop calls them).
// clang-format off
#define ZINTH_INIT_STEPS(X)                          \
    X(ERROR_INIT, "ErrorInit")                       \
    X(MESSAGE_INIT, "MessageInit")                   \
    X(CONFIG_PARSE, "ConfigParse")                   \
    X(MONCAL_PRE_PRE_INIT, "MoncalPrePreInit")       \
    X(OPEN_DISPLAY, "XGraphicsOpenDisplay")          \
    X(FLEX_READ, "FlexReadDefault")                  \
    X(GRAPHICS_INIT, "GraphicsInit")                 \
    X(MONCAL_PRE_INIT, "MoncalPreInit")              \
    X(CURSOR_INIT, "CursorInit")                     \
    X(MENU_INIT, "MenuInit")                         \
    X(LOG_INIT, "LogInit")                           \
    X(CURSOR_READY, "CursorChange(1)")               \
    X(MENU_DISPLAY, "MenuDisplay")                   \
    X(MENU_CHECK, "MenuCheck")                       \
    X(QUEUE_CHECK, "QueueCheck")                     \
    X(FRAMES_INIT, "FramesInit")                     \
    X(STATUS_LOAD, "StatusLoad")                     \
    X(MAX_TRANSFER, "SetMaxTransferSize")            \
    X(MULTISAMPLES_INIT, "GraphicsMultiSamplesInit") \
    X(AUDIO_INIT_0, "AudioInit_0")                   \
    X(GRAPHICS_VALUES_INIT, "GraphicsValuesInit")    \
    X(MP_INIT, "MpInit")                             \
    X(MP_FORK_INIT, "MpForkInit")                    \
    X(REEL_INIT, "ReelInit")                         \
    X(LIBRARY_INIT, "LibraryInit")                   \
    X(POINTER_INIT, "PointerInit")                   \
    X(VIDEO_INIT_0, "VideoInit(0)")                  \
    X(MEMORY_INIT, "MemoryInit")                     \
    X(AUDIO_INIT_1, "AudioInit_1")                   \
    X(CLOCK_INIT, "ClockInit")                       \
    X(TILE_INIT, "TileInitScreen")                   \
    X(IP_INIT, "IP_Init")                            \
    X(VTR_INIT, "VtrInit")                           \
    X(VIDEO_INIT_1, "VideoInit(1)")                  \
    X(DDR_INIT, "DdrInit")                           \
    X(ETHERNET_INIT, "EthernetInit")                 \
    X(SCSI_INIT, "ScsiInit")                         \
    X(GIO_INIT, "GioInit")                           \
    X(PROCESS_INIT, "ProcessInit")                   \
    X(PAINT_INIT, "PaintInit")                       \
    X(FONT_INIT, "FontInit")                         \
    X(TEXT_INIT, "TextInit")                         \
    X(DIFFERENCE_INIT, "DifferenceInit")             \
    X(COLOUR_INIT, "ColourInit")                     \
    X(OPTICS_INIT, "OpticsInit")                     \
    X(SUBPIXEL_INIT, "SubPixelInit")                 \
    X(COMPOSITE_INIT, "CompositeInit")               \
    X(ACTION_INIT, "ActionInit")                     \
    X(STABILIZER_INIT, "StabilizerInit")             \
    X(KEY_INIT, "KeyInit")                           \
    X(MORF_INIT, "MorfInit")                         \
    X(PLAY_INIT, "PlayInit")                         \
    X(APPLE_INIT, "AppleInit")                       \
    X(IMAGE_INIT, "ImageInit")                       \
    X(BATCH_INIT, "BatchInit")                       \
    X(OMF_INIT, "OMFInit")                           \
    X(SPREL_INIT, "SprelInit")                       \
    X(FILTER_INIT, "FilterInit")                     \
    X(LUT_EDITOR_INIT, "LutEditorInit")              \
    X(DEGRAIN_INIT, "DeGrainInit")                   \
    X(REGRAIN_INIT, "ReGrainInit")                   \
    X(MONCAL_INIT, "MoncalInit")                     \
    X(TAPE_INIT, "TapeInit")                         \
    X(MIX_INIT, "MixInit")                           \
    X(DISSOLVE_INIT, "DissolveInit")                 \
    X(TIMEWARP_INIT, "TimewarpInit")                 \
    X(AUDIO_INIT_2, "AudioInit_2")                   \
    X(RESET_DESKTOP, "clipMgtResetDesktop")          \
    X(CLIPMGT_INIT, "clipMgtInit")                   \
    X(PROXY_REGEN, "FramesProxyRegen")               \
    X(LOAD_DESKTOP, "clipMgtLoadDesktop")            \
    X(RESERVED_FRAMES, "WriteReservedFrames")        \
    X(SOFT_EDIT_CHECK, "SoftEditCheck")              \
    X(MENU_CHECK_GHOST, "MenuCheckGhost")            \
    X(MENU_CHECK_HELP, "MenuCheckHelp")              \
    X(IDLE_CHECK, "IdleCheck")                       \
    X(AUTO_SAVE_DESKTOP, "clipMgtAutoSaveDesktop")   \
    X(CURSOR_WORKING, "CursorChange(0)")             \
    X(ETHERNET_EXIT_CONFIRM, "EthernetExitConfirm")  \
    X(SCSI_EXIT_CONFIRM, "ScsiExitConfirm")          \
    X(GIO_EXIT_CONFIRM, "GioExitConfirm")            \
    X(TAPE_CHECK_UNINIT, "TapeCheckUnInit")          \
    X(SAVE_DESKTOP, "clipMgtSaveDesktop")            \
    X(CLIPMGT_UNINIT, "clipMgtUnInit")               \
    X(STATUS_SAVE, "StatusSave")                     \
    X(GIO_UNINIT, "GioUnInit")                       \
    X(SCSI_UNINIT, "ScsiUnInit")                     \
    X(ETHERNET_UNINIT, "EthernetUnInit")             \
    X(AUDIO_UNINIT, "AudioUnInit")                   \
    X(DDR_UNINIT, "DdrUnInit")                       \
    X(VIDEO_UNINIT, "VideoUnInit")                   \
    X(VTR_UNINIT, "VtrUnInit")                       \
    X(KEY_UNINIT, "KeyUnInit")                       \
    X(MORF_UNINIT, "MorfUnInit")                     \
    X(PAINT_UNINIT, "PaintUnInit")                   \
    X(COMPOSITE_UNINIT, "CompositeUnInit")           \
    X(ACTION_UNINIT, "ActionUnInit")                 \
    X(STABILIZER_UNINIT, "StabilizerUnInit")         \
    X(DEGRAIN_UNINIT, "DeGrainUnInit")               \
    X(REGRAIN_UNINIT, "ReGrainUnInit")               \
    X(FONT_UNINIT, "FontUnInit")                     \
    X(LIBRARY_UNINIT, "LibraryUnInit")               \
    X(TEXT_UNINIT, "TextUnInit")                     \
    X(DIFFERENCE_UNINIT, "DifferenceUnInit")         \
    X(COLOUR_UNINIT, "ColourUnInit")                 \
    X(OPTICS_UNINIT, "OpticsUnInit")                 \
    X(POINTER_UNINIT, "PointerUnInit")               \
    X(PLAY_UNINIT, "PlayUnInit")                     \
    X(APPLE_UNINIT, "AppleUnInit")                   \
    X(IMAGE_UNINIT, "ImageUnInit")                   \
    X(TAPE_UNINIT, "TapeUnInit")                     \
    X(SPREL_UNINIT, "SprelUnInit")                   \
    X(BATCH_UNINIT, "BatchUnInit")                   \
    X(MONCAL_UNINIT, "MoncalUnInit")                 \
    X(GRAPHICS_UNINIT, "GraphicsUnInit")             \
    X(MEMORY_UNINIT, "MemoryUninit")                 \
    X(CLOCK_UNINIT, "ClockUninit")                   \
    X(OMF_UNINIT, "OMFUnInit")                       \
    X(MIX_UNINIT, "MixUnInit")                       \
    X(DISSOLVE_UNINIT, "DissolveUnInit")             \
    X(TIMEWARP_UNINIT, "TimewarpUnInit")             \
    X(COLOR_PICKER_UNINIT, "ColorPickerUnInit")      \
    X(LUT_EDITOR_UNINIT, "LutEditorUnInit")          \
    X(LOG_UNINIT, "LogUnInit")                       \
    X(MP_UNINIT, "MpUnInit")                         \
    X(FRAMES_UNINIT, "FramesUnInit")                 \
    X(MEMORY_REINIT, "MemoryReInit")
// clang-format on

enum InitStep {
#define ZINTH_INIT_ENUM(id, name) INIT_##id,
    ZINTH_INIT_STEPS(ZINTH_INIT_ENUM)
#undef ZINTH_INIT_ENUM
        INIT_STEPS
};

// A step's entry point. Entry points that take arguments are wrapped where the hook is set
// (a lambda without captures reading the program's settings).
using InitFunction = void (*)();

void InitSetHook(InitStep step, InitFunction function); // null withdraws the hook
InitFunction InitGetHook(InitStep step);
const char* InitStepName(InitStep step);
// A time in the start-up's words, as the build date is written ("Tuesday December 29 2026
// 11:05 PM").
std::string InitDateWords(std::time_t when);
void InitClearHooks();

// Runs one step: its hook when set; otherwise, in debug mode, names it once as not built.
// Returns whether a hook ran.
bool InitRun(InitStep step);

// Values start-up asks of modules, each optional (null: the module is not built).
struct InitQueries {
    int (*graphicsUp)() = nullptr;    // GraphicsInitFlag
    int (*altHeld)() = nullptr;       // Alt held: the exit asks no questions
    int (*confirm)() = nullptr;       // waits for the Confirm press: 1 confirmed
    void* (*sharedArena)() = nullptr; // the framestore's shared arena
    int (*framePixels)() = nullptr;   // pixels of one frame of the partition
};
extern InitQueries InitQuery;

// Watches every step as it is met (tests record the order with it): ran is whether a hook ran.
extern void (*InitTrace)(InitStep step, bool ran);

// Start-up: the options (read once per run), the user ids and every module in order. Ends the
// program itself on a bad option. Returns when start-up is complete.
void InitInitalise(int argc, char* argv[]);
// Shutdown of every module, in its own order; the caller exits afterwards. A refused exit
// confirmation raises error 10 and stops it; past the saves a module that raises is named on the
// console and the shutdown goes on to its end.
void InitUnInitalise();
// After a partition change: MemoryReInit, TileInitScreen (the screen tiles cut again for the
// partition's frame size), IP_Init (the operators given the new pool's buffers),
// GraphicsValuesInit, PlayUnInit, PlayInit (the framework's ReInitialise runs this).
void InitReInitialise();

// The reduced loop run when the configuration file could not be read: pen dispatch and X events
// only, until a complete configuration read sets ConfigOk. Errors (aborts included) come back
// into it.
void InitReducedLoop();

// The options as read (valid after InitInitalise read them).
struct ProgramOptions;
const ProgramOptions& InitOptions();
// Forgets that the options were read (tests run start-up more than once in one process).
void InitResetOptions();
