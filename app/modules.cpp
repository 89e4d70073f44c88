// Which modules are built and how each joins the program. A module that is not built has no
// line here; its steps are skipped.
#include "app/modules.h"

#include "app/init.h"
#include "app/options.h"
#include "libsource/framework/apple.h"
#include "libsource/framework/config.h"
#include "libsource/framework/error.h"
#include "libsource/framework/library.h"
#include "libsource/framework/log.h"
#include "libsource/framework/message.h"
#include "libsource/framework/mp.h"
#include "libsource/framework/mpfork.h"
#include "libsource/framework/settings.h"
#include "libsource/framework/status.h"

namespace {

int Processors = 0;

// The pool keeps its barrier in ordinary shared memory; the arena is handed on for the
// framestore's locks once the framestore is built.
char NoArena;

void StartTasks() {
    void* arena = InitQuery.sharedArena ? InitQuery.sharedArena() : &NoArena;
    MpInit(arena, Processors, ErrorUnixAllCase, [](int) { ErrorSignalFPE(); }, Debug);
}

void StartPool() {
    MpForkInit(InitQuery.framePixels ? InitQuery.framePixels() : 0);
}

} // namespace

void ModulesApplyOptions(const ProgramOptions& o) {
    Processors = o.processors;
}

void ModulesRegister() {
    // Numbered texts, configuration, log, saved state, setup-file library, AppleSingle files.
    InitSetHook(INIT_ERROR_INIT, ErrorInit);
    InitSetHook(INIT_MESSAGE_INIT, MessageInit);
    InitSetHook(INIT_CONFIG_PARSE, ConfigParse);
    InitSetHook(INIT_LOG_INIT, LogInit);
    InitSetHook(INIT_STATUS_LOAD, StatusLoad);
    InitSetHook(INIT_LIBRARY_INIT, LibraryInit);
    InitSetHook(INIT_APPLE_INIT, AppleInit);
    InitSetHook(INIT_STATUS_SAVE, StatusSave);
    InitSetHook(INIT_LIBRARY_UNINIT, LibraryUnInit);
    InitSetHook(INIT_APPLE_UNINIT, AppleUnInit);
    InitSetHook(INIT_LOG_UNINIT, LogUnInit);

    // Task layer and processor pool.
    InitSetHook(INIT_MP_INIT, StartTasks);
    InitSetHook(INIT_MP_FORK_INIT, StartPool);
    InitSetHook(INIT_MP_UNINIT, MpUnInit);
    ErrorHooks.releaseTasksAndFramestore = [] { MpUnInit(); };
}
