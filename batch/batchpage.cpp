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
#include <string>

#include <unistd.h>

#include "base/config.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/outsidefile.h"
#include "scene/coNode.h"
#include "scene/coNodeIO.h"

// Builds paths in the batch library from a directory and an extension, and saves or loads the
// page's graph there. The configuration line sets those two strings, and save and load both send
// their name through BatchFilePath, which refuses what does not belong in the folder. A load reads
// into a second database and gives up the old graph only once the read has succeeded. BatchInit
// registers the node kinds with the scene files, so it has to run before a load.
char BatchDirectory[1024] = "~/batch";
char BatchExtension[32] = "batch";
// Declines by default: until the page installs its question, an existing file is left alone.
int (*BatchConfirmOverwrite)(const char*) = [](const char*) { return 0; };

namespace {

void BatchKeyword() {
    auto set = [](char* to, size_t size, const char* value) {
        // An empty or too long value keeps the old setting instead of being cut: a 31-character
        // extension fits with its terminator, a 32-character one is ignored.
        if (value && value[0] && std::strlen(value) < size) std::snprintf(to, size, "%s", value);
    };
    set(BatchDirectory, sizeof BatchDirectory, EvalChar[1]);
    set(BatchExtension, sizeof BatchExtension, EvalChar[2]);
}

const FlexCommand kBatchCommands[] = {{"Batch", 2, 0, BatchKeyword}, {"", 0, 0, nullptr}};

// The folder of the batch files, as a path.
std::string BatchFolder() {
    char path[LIBRARY_PATH_SIZE];
    // "x" is a placeholder name, cut off again at the last slash.
    LibraryMakePath(BatchDirectory, BatchExtension, "x", path);
    std::string folder = path;
    return folder.substr(0, folder.rfind('/'));
}

// A name picked from the page's list comes as the whole path the list built: a file of the
// batch folder is known by its bare name. Any other path is not the page's and stays refused.
std::string BareName(const char* name) {
    const char* slash = name ? std::strrchr(name, '/') : nullptr;
    if (!slash) return name ? name : "";
    std::error_code ec;
    // Both folders are resolved before comparing, so links, ".." and other spellings of the batch
    // folder still match.
    const auto dir = std::filesystem::weakly_canonical(std::string(name, slash), ec);
    // The last test reads the error of the second call, which has replaced the first one's by
    // then.
    if (ec || dir != std::filesystem::weakly_canonical(BatchFolder(), ec) || ec) return name;
    return slash + 1;
}

bool BatchFilePath(const char* given, char* path) {
    const std::string bare = BareName(given);
    const char* name = bare.c_str();
    // The 3 leaves room for the slash, the dot and the terminator.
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
    // With an error code passed, a directory that cannot be made raises no filesystem exception
    // here.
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

int BatchLoadFile(const char* name, std::string* why) {
    auto refuse = [why](std::string text) {
        if (why) *why = std::move(text);
        return 0;
    };
    char path[LIBRARY_PATH_SIZE];
    if (!BatchFilePath(name, path))
        return refuse(std::string(name ? name : "") + " is not a batch file of the folder " +
                      BatchFolder());
    OutsideFileStatus status;
    // Opened only to learn whether and why the file cannot be read; the reader is given the path,
    // not this descriptor.
    const int fd = OutsideFileOpen(path, OUTSIDE_LIST_BOUND, &status);
    if (fd < 0) return refuse(OutsideFileText(path, status));
    ::close(fd);
    // Read into a database of its own first, so a file that cannot be read changes nothing.
    CoDatabase* fresh = CoDatabaseAllocate();
    if (!fresh) return refuse("no memory for the batch");
    // The fresh database stands in as the page's during the read. Each failing exit below swaps
    // the old one back before disposing the fresh one, so the page is not left on a disposed
    // database.
    CoDatabase* kept = BatchSwapDatabase(fresh);
    int read = 0;
    try {
        read = CoNodeReadFile(path, fresh);
    } catch (...) {
        BatchSwapDatabase(kept); // the page keeps its graph, whatever stopped the read
        CoDatabaseDispose(&fresh);
        throw;
    }
    if (!read || CoNodeReadCycleLinks() > 0) {
        BatchSwapDatabase(kept);
        CoDatabaseDispose(&fresh);
        return refuse(std::string(path) + (read ? " holds a node that is its own input, or a loop"
                                                : " is damaged or not a batch file"));
    }
    BatchReleaseWorkFrames();
    // The current node belongs to the old graph, so the pointer is cleared before that graph is
    // disposed.
    BatchCurrentNode = nullptr;
    CoDatabaseDispose(&kept);
    return 1;
}
