// The batch page's life and its batch files (see batchpage.h).
#include "batch/batchpage.h"

#include "batch/batchbridges.h"
#include "batch/batcheval.h"
#include "batch/batchnode.h"
#include "batch/batchparams.h"
#include "batch/batchrecords.h"
#include "batch/batchschematic.h"
#include "batch/processing.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/config.h"
#include "base/eval.h"
#include "base/library.h"
#include "scene/coNode.h"
#include "scene/coNodeIO.h"

char BatchDirectory[1024] = "~/batch";
char BatchExtension[32] = "batch";
int (*BatchConfirmOverwrite)(const char*) = [](const char*) { return 0; };

namespace {

void BatchKeyword() {
    auto set = [](char* to, size_t size, const char* value) {
        if (value && value[0] && std::strlen(value) < size) std::snprintf(to, size, "%s", value);
    };
    set(BatchDirectory, sizeof BatchDirectory, EvalChar[1]);
    set(BatchExtension, sizeof BatchExtension, EvalChar[2]);
}

const FlexCommand kBatchCommands[] = {{"Batch", 2, 0, BatchKeyword}, {"", 0, 0, nullptr}};

bool BatchFilePath(const char* name, char* path) {
    if (!BatchSetupNameSafe(name) ||
        std::strlen(BatchDirectory) + std::strlen(name) + std::strlen(BatchExtension) + 3 >
            LIBRARY_PATH_SIZE)
        return false;
    return LibraryMakePath(BatchDirectory, BatchExtension, name, path) != nullptr;
}

} // namespace

void BatchMakeDirectory() {
    char path[LIBRARY_PATH_SIZE];
    if (!BatchFilePath("x", path)) return;
    if (char* slash = std::strrchr(path, '/')) *slash = 0;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
}

int BatchConfig(const char* line) {
    return ConfigParseCommands(line, kBatchCommands) || ProcessingConfig(line);
}

void BatchInit() {
    BatchRegisterKinds();
    BatchParamsInit();
    BatchResetNames();
}

void BatchLeave() {
    BatchReleaseWorkFrames();
}

void BatchUnInit() {
    BatchSchematicUnInit();
    BatchBridgesUnInit();
    BatchReleaseWorkFrames();
    BatchCurrentNode = nullptr;
    BatchGraphClear();
}

int BatchSaveFile(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    if (!BatchFilePath(name, path)) return 0;
    if (CheckFileExists(path) == 1 && !BatchConfirmOverwrite(name)) return 0;
    return CoNodeSaveFile(path, CoDatabaseGetRoot(BatchDatabase()));
}

int BatchLoadFile(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    if (!BatchFilePath(name, path) || CheckFileExists(path) != 1) return 0;
    // Read into a database of its own first, so a file that cannot be read changes nothing.
    CoDatabase* fresh = CoDatabaseAllocate();
    if (!fresh) return 0;
    CoDatabase* kept = BatchSwapDatabase(fresh);
    if (!CoNodeReadFile(path, fresh)) {
        BatchSwapDatabase(kept);
        CoDatabaseDispose(&fresh);
        return 0;
    }
    BatchReleaseWorkFrames();
    BatchCurrentNode = nullptr;
    CoDatabaseDispose(&kept);
    return 1;
}
