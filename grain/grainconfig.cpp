// The grain pages' configuration lines and the grain-removal page's setup files through the file
// library.
#include "grain/grainconfig.h"

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "files/libraryproxy.h"
#include "frames/framesinit.h"
#include "grain/degrainpage.h"
#include "grain/regrainpage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Too long for the setup directory or extension buffer; a setup file that does not read.
constexpr int ERR_CONFIG_TOO_LONG = 289, ERR_SETUP_UNREADABLE = 288;

char DeGrainFileName[LIBRARY_PATH_SIZE];
char ReGrainFileName[LIBRARY_PATH_SIZE];

// Both values checked before either is copied, so a refused line changes nothing.
void Check(size_t size, const char* value, const char* what) {
    if (value && std::strlen(value) >= size)
        ErrorFatal(ERR_CONFIG_TOO_LONG, what, int(size) - 1); // the reader adds file and line
}

void Set(char* destination, size_t size, const char* value) {
    if (value && value[0]) std::snprintf(destination, size, "%s", value);
}

void Keyword(char* directory, char* extension, size_t extensionSize, const char* page) {
    const std::string d = std::string("The ") + page + " directory";
    const std::string e = std::string("The ") + page + " extension";
    Check(LIBRARY_PATH_SIZE, EvalChar[1], d.c_str());
    Check(extensionSize, EvalChar[2], e.c_str());
    Set(directory, LIBRARY_PATH_SIZE, EvalChar[1]);
    Set(extension, extensionSize, EvalChar[2]);
}

void DeGrainKeyword() {
    Keyword(DeGrainDirectory, DeGrainExtension, sizeof DeGrainExtension, "grain removal");
}

void ReGrainKeyword() {
    Keyword(ReGrainDirectory, ReGrainExtension, sizeof ReGrainExtension, "grain");
}

const FlexCommand kDeGrain[] = {{"DeGrain", 2, 0, DeGrainKeyword}, {nullptr, 0, 0, nullptr}};
const FlexCommand kReGrain[] = {{"ReGrain", 2, 0, ReGrainKeyword}, {nullptr, 0, 0, nullptr}};

// The cells a setup sets, kept so that a malformed file leaves the node as it was.
struct Cells {
    NodeFloatParam gains[3], radii[3];
    NodeFlagParam fieldMode, crop;
    NodeIntParam box[4];
};

Cells Keep(const DeGrainNode& n) {
    return {{n.redGain, n.greenGain, n.blueGain},
            {n.redRadius, n.greenRadius, n.blueRadius},
            n.fieldMode,
            n.crop,
            {n.cropX1, n.cropY1, n.cropX2, n.cropY2}};
}

void Restore(DeGrainNode& n, const Cells& c) {
    n.redGain = c.gains[0];
    n.greenGain = c.gains[1];
    n.blueGain = c.gains[2];
    n.redRadius = c.radii[0];
    n.greenRadius = c.radii[1];
    n.blueRadius = c.radii[2];
    n.fieldMode = c.fieldMode;
    n.crop = c.crop;
    n.cropX1 = c.box[0];
    n.cropY1 = c.box[1];
    n.cropX2 = c.box[2];
    n.cropY2 = c.box[3];
}

const unsigned char* FrontOf(const DeGrainNode& n) {
    return n.frontBuffer;
}
const unsigned char* FrontOf(const ReGrainNode& n) {
    return n.front;
}

// A node's values written to a setup of the directory (message 784); a declined overwrite
// writes nothing, a file that cannot be written is an error naming it.
template <class Node>
void SaveSetup(Node* n, const char* directory, const char* extension, const char* name,
               const char* page) {
    if (!n) return;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(directory, extension, name, path);
    if (CheckFileExists(path) && !LibraryCheckOverwrite(path)) return;
    MessageDoing(784, page, path);
    FILE* f = std::fopen(path, "w");
    if (!f) ErrorUnix("%s", path);
    n->saveASCII(f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) ErrorUnix("%s", path);
    LibrarySetPermissions(path);
    // The setup's picture in the library is the front frame the values were set on (only a
    // buffer of the program's frame size can be made into one).
    const unsigned char* front = FrontOf(*n);
    if (front && n->frameWidth == FrameWidth && n->frameHeight == FrameHeight)
        LibrarySaveProxy(path, front);
}

} // namespace

char DeGrainDirectory[LIBRARY_PATH_SIZE] = "~/degrain", DeGrainExtension[32] = "degrain";
char ReGrainDirectory[LIBRARY_PATH_SIZE] = "~/regrain", ReGrainExtension[32] = "regrain";

LibraryFileRecord DeGrainLoadRecord = {DeGrainFileName,  LIBRARY_PATH_SIZE, 0,
                                       DeGrainLoadSetup, DeGrainDirectory,  DeGrainExtension};
LibraryFileRecord DeGrainSaveRecord = {DeGrainFileName,  LIBRARY_PATH_SIZE, 0,
                                       DeGrainSaveSetup, DeGrainDirectory,  DeGrainExtension};
LibraryFileRecord ReGrainLoadRecord = {ReGrainFileName,  LIBRARY_PATH_SIZE, 0,
                                       ReGrainLoadSetup, ReGrainDirectory,  ReGrainExtension};
LibraryFileRecord ReGrainSaveRecord = {ReGrainFileName,  LIBRARY_PATH_SIZE, 0,
                                       ReGrainSaveSetup, ReGrainDirectory,  ReGrainExtension};
LibraryFileRecord ReGrainRemoveRecord = {ReGrainFileName,  LIBRARY_PATH_SIZE, 0,
                                         LibraryRemoveAll, ReGrainDirectory,  ReGrainExtension};
LibraryFileRecord DeGrainRemoveRecord = {DeGrainFileName,  LIBRARY_PATH_SIZE, 0,
                                         LibraryRemoveAll, DeGrainDirectory,  DeGrainExtension};

int DeGrainConfig(const char* line) {
    return ConfigParseCommands(line, kDeGrain);
}

int ReGrainConfig(const char* line) {
    return ConfigParseCommands(line, kReGrain);
}

void DeGrainLoadSetup(const char* name) {
    DeGrainNode* n = DeGrainActiveNode;
    if (!n) return;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(DeGrainDirectory, DeGrainExtension, name, path);
    MessageDoing(783, "DEGRAIN", path);
    FILE* f = OutsideFileStreamChecked(path, OUTSIDE_SETUP_BOUND);
    if (!f) ErrorUnix("%s", path);
    const Cells kept = Keep(*n);
    const int ok = n->loadASCII(f);
    std::fclose(f);
    if (!ok) {
        Restore(*n, kept);
        Error(ERR_SETUP_UNREADABLE, path);
    }
    n->flush(0x20);
    DeGrainValuesChanged();
}

void DeGrainSaveSetup(const char* name) {
    SaveSetup(DeGrainActiveNode, DeGrainDirectory, DeGrainExtension, name, "DEGRAIN");
}

void ReGrainLoadSetup(const char* name) {
    ReGrainNode* n = ReGrainPageNode;
    if (!n) return;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(ReGrainDirectory, ReGrainExtension, name, path);
    MessageDoing(783, "REGRAIN", path);
    FILE* f = OutsideFileStreamChecked(path, OUTSIDE_SETUP_BOUND);
    if (!f) ErrorUnix("%s", path);
    // One undo step: Undo all takes the loaded values back, and a malformed file leaves the
    // values as they were.
    n->backupAll(1);
    const int ok = n->loadASCII(f);
    std::fclose(f);
    if (!ok) {
        n->undoAll();
        n->backupAll(1);
        ReGrainValuesChanged();
        Error(ERR_SETUP_UNREADABLE, path);
    }
    std::snprintf(ReGrainFileName, sizeof ReGrainFileName, "%s", "Untitled");
    ReGrainValuesChanged();
}

void ReGrainSaveSetup(const char* name) {
    SaveSetup(ReGrainPageNode, ReGrainDirectory, ReGrainExtension, name, "REGRAIN");
}
