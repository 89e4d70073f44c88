// The entry of zinth and its polling main loop. The recovery point of the whole program is the
// catch of ErrorJump around the loop: ErrorHandler reports the error, resets the state and
// either lets the loop go on or ends the program.
#include "app/program.h"

#include "app/init.h"
#include "app/modules.h"
#include "app/options.h"
#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "base/settings.h"
#include "menu/menu.h"
#include "tasks/mp.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

const char InternalBuffer[] = " RELEASE ";

namespace {

bool GraphicsUp() {
    return InitQuery.graphicsUp && InitQuery.graphicsUp();
}

} // namespace

void ProgramLoopPass() {
    InitRun(INIT_SOFT_EDIT_CHECK);
    InitRun(INIT_MENU_CHECK);
    InitRun(INIT_QUEUE_CHECK);
    InitRun(INIT_MENU_CHECK_GHOST);
    InitRun(INIT_MENU_CHECK_HELP);
    InitRun(INIT_IDLE_CHECK);
    InitRun(INIT_AUTO_SAVE_DESKTOP);
}

void program(int argc, char* argv[]) {
    // Help is answered before the title and the checks of the installation: it is what a newcomer
    // asks for before anything is set up.
    if (InitReadOptions(argc, argv, 1, 1).help) {
        InitPrintHelp(stdout, argc > 0 ? argv[0] : "zinth");
        std::exit(0);
    }
    // A file-size limit makes a write fail with an error the framestore reports, rather than
    // end the program with a signal in the middle of a frame.
    std::signal(SIGXFSZ, SIG_IGN);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::setvbuf(stderr, nullptr, _IOLBF, 0);
    std::printf("\n%s", ProgramTitle);
    std::printf(ProgramVersion, ProgramRelease);
    std::printf("\n%s\n\n", ProgramCopyright);

    const char* home = std::getenv("ZINTH_HOME");
    if (!home) {
        std::fprintf(stderr, "%s environment variable not defined.\n", "ZINTH_HOME");
        std::exit(1);
    }
    if (!SettingsSetBaseDirectory(home)) {
        std::fprintf(stderr, "%s is longer than %d characters.\n", "ZINTH_HOME",
                     BASE_DIRECTORY_SIZE - 1);
        std::exit(1);
    }
    MpSetSignalHandler();
    ModulesRegister();

    bool started = false;
    for (;;) {
        try {
            // Before the graphics are up a jump back runs start-up again from its beginning
            // (errors there end the program; an abort does not).
            if (!started && !GraphicsUp()) {
                InitInitalise(argc, argv);
                started = true;
            }
            if (!InitGetHook(INIT_MENU_CHECK)) {
                // Without the menus the operator has no way in and no way out.
                std::printf("MENU       : no menus in this build: shutting down\n");
                ProgramExit();
            }
            for (;;) {
                ProgramLoopPass();
                // The pen is polled, not waited for: a short rest keeps the poll from
                // taking a whole processor while nothing happens.
                usleep(2000);
            }
        } catch (const ErrorJump&) {
            ErrorHandler();
        }
    }
}

void ProgramExitConfirm() {
    InitRun(INIT_ETHERNET_EXIT_CONFIRM);
    InitRun(INIT_SCSI_EXIT_CONFIRM);
    MessageDisplay(1);
    if (!InitQuery.confirm || !InitQuery.confirm()) Error(10);
}

void ProgramExit() {
    InitRun(INIT_CURSOR_WORKING);
    InitUnInitalise();
    std::fflush(nullptr);
    std::exit(0);
}

void ProgramTitleText(char* out, int size, int total, int available, int freeFrames, int debug) {
    char version[64];
    std::snprintf(version, sizeof version, ProgramVersion, ProgramRelease);
    if (total == 0 || available == -1)
        std::snprintf(out, size_t(size), "%s%s%s", ProgramTitle, InternalBuffer, version);
    else if (debug)
        std::snprintf(out, size_t(size), "%s%s%s - Frames %d Available %d Free %d", ProgramTitle,
                      InternalBuffer, version, total - 10, available, freeFrames);
    else
        std::snprintf(out, size_t(size), "%s%s%s - Frames %d Available %d", ProgramTitle,
                      InternalBuffer, version, total - 10, available);
}

ProgramFrameCounts ProgramFrames;

namespace {

// The title line: the page's own title when its item has one (pages too narrow for the
// program's title, typing pages), else the program's title with the frame counts.
void DisplayTitle() {
    if (MenuItem && MenuItem->labels && MenuItem->state >= 0 &&
        MenuItem->state < std::max<int>(MenuItem->stateCount, 1)) {
        const char* label = MenuItem->labels[MenuItem->state];
        if (label && label[0]) {
            MenuDrawItemTitle(label);
            return;
        }
    }
    char text[256];
    const int total = ProgramFrames.total ? ProgramFrames.total() : 0;
    const int available = ProgramFrames.available ? ProgramFrames.available() : -1;
    const int freeFrames = ProgramFrames.freeFrames ? ProgramFrames.freeFrames() : 0;
    ProgramTitleText(text, sizeof text, total, available, freeFrames, Debug);
    MenuDrawItemTitle(text);
}

void ExitPostAction() {
    ProgramExit();
}

} // namespace

MenuFunctionRecord ProgramMenuFunctions[] = {
    {"ProgramTitle", MENU_TYPE_BUTTON, 0, nullptr, nullptr, nullptr, 0, DisplayTitle, MenuPickRect,
     nullptr},
    {"Copyright", MENU_TYPE_DISPLAY, 0x2, const_cast<char*>(ProgramCopyright), nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"Exit", MENU_TYPE_BUTTON, 0x21a, nullptr, ProgramExitConfirm, ExitPostAction, 0, nullptr,
     MenuPickRect, nullptr},
    {"Debug", MENU_TYPE_BOOLEAN, 0x213, &Debug, nullptr, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
