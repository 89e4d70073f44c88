// Export of the front clip's current frame or of the whole clip as image files (with the matte
// clip as alpha), and removal of one image file or a numbered sequence of them.
#include "imagefiles/imagemodule.h"
#include "imagefiles/imageops.h"

#include "base/clock.h"
#include "base/error.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "base/settings.h"
#include "display/graphics.h"
#include "files/librarybrowse.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/cursor.h"
#include "reels/clipnames.h"
#include "reels/roles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int ERR_EXPORT_ABANDON = 10, ERR_EXPORT_PEN = 5;
constexpr int ERR_EXPORT_MISSING = 543, ERR_EXPORT_ABORTED = 552, ERR_PERCENT_IN_NAME = 559;
constexpr int ERR_NO_FRONT = 453, ERR_FOLDER_MISSING = 455, ERR_LEAVES_FOLDER = 456;
constexpr int MSG_EXPORT = 572, MSG_EXPORT_STEP = 573, MSG_REMOVE_STEP = 574, MSG_REMOVE = 623;
constexpr int MSG_EXPORTED = 580, MSG_EXPORTED_ONE = 581, MSG_EXPORTED_FRAME = 582;
constexpr int MSG_REMOVED = 584, MSG_REMOVED_ONE = 585;

const char* ExportBaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The folder of a path, without its last "/", as the configuration names it: the installation
// directory as "~" ("~/images"), so that the message line keeps the folder whole.
std::string FolderOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    std::string folder = slash ? std::string(path, size_t(slash - path)) : std::string(".");
    const std::string home = BaseDirectory;
    if (!home.empty() && home != "/" &&
        (folder == home || folder.compare(0, home.size() + 1, home + "/") == 0))
        folder = "~" + folder.substr(home.size());
    return folder;
}

bool PenPressed() {
    return ImagePenPressed && ImagePenPressed();
}

struct BusyCursor {
    int previous = CursorCurrent;
    BusyCursor() { CursorBusy(); }
    ~BusyCursor() { CursorChange(previous); }
};

// Writes frame i of the front clip (and of the matte clip as alpha).
void WriteClipFrame(const char* path, int i, bool alpha) {
    ReadFrame(FrontClipPtr->table[i].No, FrameA);
    if (alpha && MatteClipPtr && i < MatteClipPtr->Frames)
        ReadFrame(MatteClipPtr->table[i].No, FrameB);
    IMImageRecord image = ImageFrameRecord(alpha);
    ImageSaveRGB(path, &image);
}

} // namespace

void ImageSaveRGB(const char* path, IMImageRecord* image) {
    std::snprintf(ImageFileName, sizeof ImageFileName, "%s", path);
    image->compress = IM_Compress(ImageFileType, ImageCompression);
    image->frameBits = ImageFrameBits();
    image->fileBits = 0;
    if (ImageFileType == IM_FILE_SGI) IM_SGISet12LSB(Image12LSB);
    const int r = IM_Write(path, ImageFileType, image);
    IM_SGISet12LSB(0);
    ImageIMError(r, "ImageSaveRGB", "IM_Write", ExportBaseName(path));
    LibrarySetPermissions(path);
}

namespace {

// Where a typed name writes: a name alone, in the folder shown; a name with a folder (absolute,
// or from the folder shown; a file picked in the list comes so), in that folder, which must be
// there. ".." never: the files stay in the folder the operator chose.
struct ExportTarget {
    std::string folder, file;
};
ExportTarget TargetOf(const char* typed) {
    const char* slash = std::strrchr(typed, '/');
    if (!slash) return {ImageDirectory, typed};
    const std::string folderPart(typed, size_t(slash - typed));
    const std::string wrapped = "/" + folderPart + "/";
    if (wrapped.find("/../") != std::string::npos) Error(ERR_LEAVES_FOLDER, typed);
    std::string folder = folderPart.empty() ? "/" : folderPart;
    if (typed[0] != '/') {
        char shown[LIBRARY_PATH_SIZE];
        LibraryMakePath(ImageDirectory, "", "x", shown); // the directory, "~" expanded, and "/x"
        folder = std::string(shown, std::strlen(shown) - 1) + folderPart;
    }
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) Error(ERR_FOLDER_MISSING, typed);
    return {folder, slash + 1};
}

} // namespace

void ImageExport(const char* typed) {
    const ExportTarget target = TargetOf(typed);
    const char* folder = target.folder.c_str();
    const char* name = target.file.c_str();
    if (!FrameA || FrameWidth <= 0) Error(114, "No framestore partition is open");
    if (!FrontClipPtr || FrontClipPtr->Frames <= 0) Error(ERR_NO_FRONT);
    const bool alpha = ImageSaveSelectMode == 1 && MatteClipPtr && MatteClipPtr->Frames > 0;
    BusyCursor busy;
    IM_SoftSetAspect(GraphicsPixelAspectRatio > 0 ? GraphicsPixelAspectRatio : 1.0f);
    // The matte frame that stays in FrameB when the matte clip is shorter starts black.
    if (alpha)
        std::memset(FrameB, 0,
                    size_t(FrameWidth) * size_t(FrameHeight) * 3 *
                        (ImageFrameBits() == 12 ? 2 : 1));
    char path[LIBRARY_PATH_SIZE];
    if (ImageExportMode == 1) {
        const ImageExportNames names = ImageExportPattern(name, ImageExtension, ImageExportFormat);
        const char* pattern = names.pattern;
        char patternPath[LIBRARY_PATH_SIZE];
        LibraryMakePath(folder, ImageExtension, pattern, patternPath);
        // The directory and extension may hold "%" too: fill the name only.
        auto pathOf = [&](int number) {
            char filled[IMAGE_NAME_SIZE];
            ImagePatternFill(pattern, number, filled, sizeof filled);
            LibraryMakePath(folder, ImageExtension, filled, path);
        };
        pathOf(names.first);
        if (!LibraryCheckOverwrite(path)) return;
        ProcessTimerRecord timer;
        ProcessTimerStart(&timer, FrontClipPtr->Frames);
        for (int i = 0; i < FrontClipPtr->Frames; ++i) {
            if (PenPressed()) Error(ERR_EXPORT_ABORTED);
            pathOf(names.first + i);
            ProcessTime(&timer);
            MessageDisplay(MSG_EXPORT_STEP, ExportBaseName(path), int(timer.remaining),
                           int(timer.minutes), int(timer.seconds));
            WriteClipFrame(path, i, alpha);
        }
        // The files' names first, their folder after them: a long folder is what the message
        // line cuts.
        const int frames = FrontClipPtr->Frames;
        ClipProcessSay(frames == 1 ? MSG_EXPORTED_ONE : MSG_EXPORTED, frames, FrontClipPtr->name,
                       ExportBaseName(patternPath), FolderOf(patternPath).c_str());
    } else {
        ImageCheckExportName(name);
        if (std::strchr(name, '%')) Error(ERR_PERCENT_IN_NAME, name);
        LibraryMakePath(folder, ImageExtension, name, path);
        if (!LibraryCheckOverwrite(path)) return;
        MessageDisplay(MSG_EXPORT, ExportBaseName(path));
        int frame = FrontFrame;
        if (frame < 0 || frame >= FrontClipPtr->Frames) frame = 0;
        WriteClipFrame(path, frame, alpha);
        ClipProcessSay(MSG_EXPORTED_FRAME, frame + 1, FrontClipPtr->name, ExportBaseName(path),
                       FolderOf(path).c_str());
    }
    if (LibraryHooks.scanFiles) LibraryHooks.scanFiles(ImageDirectory, ImageExtension);
}

void ImageRemove(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(ImageDirectory, ImageExtension, name, path);
    if (ImageRemoveMode == 0) {
        LibraryCheckRemove(path);
        if (unlink(path) != 0) ErrorUnix("%s", path);
    } else {
        char base[IMAGE_NAME_SIZE];
        std::snprintf(base, sizeof base, "%s", ExportBaseName(path));
        const size_t n = std::strlen(base), e = std::strlen(ImageExtension);
        if (e && n > e + 1 && base[n - e - 1] == '.' && !std::strcmp(base + n - e, ImageExtension))
            base[n - e - 1] = '\0';
        ImageNumberedName parsed;
        ImageParseNumberedNameOrError(base, "", &parsed);
        auto pathOf = [&](int number, char* out) {
            char filled[IMAGE_NAME_SIZE];
            ImagePatternFill(parsed.pattern, number, filled, sizeof filled);
            LibraryMakePath(ImageDirectory, ImageExtension, filled, out);
        };
        int count = 0;
        char file[LIBRARY_PATH_SIZE];
        for (int i = parsed.first;; ++i) {
            pathOf(i, file);
            if (CheckFileExists(file) != 1) break;
            ++count;
        }
        MessageDisplay(MSG_REMOVE, count, base);
        if (!LibraryHooks.confirmOnly || !LibraryHooks.confirmOnly()) Error(ERR_EXPORT_ABANDON);
        ProcessTimerRecord timer;
        ProcessTimerStart(&timer, count > 0 ? count : 1);
        for (int i = parsed.first; i < parsed.first + count; ++i) {
            if (PenPressed()) Error(ERR_EXPORT_PEN);
            pathOf(i, file);
            ProcessTime(&timer);
            MessageDisplay(MSG_REMOVE_STEP, ExportBaseName(file), int(timer.remaining),
                           int(timer.minutes), int(timer.seconds));
            if (CheckFileExists(file) != 1) Error(ERR_EXPORT_MISSING, file);
            if (unlink(file) != 0) ErrorUnix("%s", file);
        }
        // The last step's line gives way to the result, told as import and export tell theirs.
        char patternPath[LIBRARY_PATH_SIZE];
        LibraryMakePath(ImageDirectory, ImageExtension, parsed.pattern, patternPath);
        ClipProcessSay(count == 1 ? MSG_REMOVED_ONE : MSG_REMOVED, count,
                       ExportBaseName(patternPath), FolderOf(patternPath).c_str());
    }
    if (LibraryHooks.scanFiles) LibraryHooks.scanFiles(ImageDirectory, ImageExtension);
}
