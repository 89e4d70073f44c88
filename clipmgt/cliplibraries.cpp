// The library table, library names, clip-file absorption and the reset of a partition's
// libraries.
#include "clipmgt/cliplibraries.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "archive/clipfiles.h"
#include "base/error.h"
#include "base/settings.h"
#include "base/tools.h"
#include "clip/MoClip.h"
#include "clipmgt/archiveentry.h"
#include "clipmgt/clipmgtmsg.h"
#include "clipmgt/crashpoint.h"
#include "frames/framesinit.h"
#include "framestore/framerefmap.h"
#include "framestore/framerefs.h"
#include "reels/reels.h"

// Keeps a table of clip libraries and a single shared context that stands for whichever of them is
// selected. Slot 0 is built as "Default", stored in ".library"; the other slots come from the
// "*.library" files of ClipDirectory. The context finds its file through ClipMgtLibraryIndex, so
// the code here resets it before the index or the table changes. Selecting a library also absorbs
// its waiting clip files: each is checked, restored to a reel, added to the catalogue and only
// then deleted. ClipMgtLibraryCount mirrors the table's size and bounds the index checks, so it
// must follow every change to the table.
int ClipMgtLibraryCount = 0;
int ClipMgtLibraryIndex = 0;

namespace {

struct Library {
    std::string name;
    std::string path; // computed on first use
};
// clipMgtLibraryName and clipMgtLibraryPath hand out pointers into these strings, so a pointer
// lasts only until the table is rebuilt, extended or that entry replaced; copy the text to keep it
// longer.
std::vector<Library> gLibraries;

// The arguments are ignored: the path follows the index at the moment of the call, which is why an
// open context must be reset before the index moves.
const char* LibraryContextPath(ClipMgtContext&, int, int) {
    return clipMgtLibraryPath(ClipMgtLibraryIndex);
}

// Files of the directory ending in ".<extension>" with something before it, sorted; at most
// 1000.
std::vector<std::string> ScanFiles(const char* dir, const char* extension) {
    std::vector<std::string> names;
    const std::string suffix = std::string(".") + extension;
    if (DIR* d = opendir(dir)) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            // The strict ">" leaves out a file named exactly ".library", so the default library is
            // not listed a second time beside slot 0.
            if (n.size() > suffix.size() &&
                n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(n);
            // The cap counts matches and applies before the sort, so past 1000 the names kept
            // depend on the order readdir gives them.
            if (names.size() >= 1000) break;
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The name must end in ".library": "OLD_NEWS.library" becomes "OLD NEWS".
std::string DisplayName(const std::string& file) {
    std::string n = file.substr(0, file.size() - std::strlen(".library"));
    std::replace(n.begin(), n.end(), '_', ' ');
    return n;
}

// Not a full inverse of DisplayName: "A B" and "A_B" both give "A_B.library".
std::string FileName(const std::string& display) {
    std::string n = display;
    std::replace(n.begin(), n.end(), ' ', '_');
    return n + ".library";
}

// A rename or unlink is only sure to survive a power loss once the directory itself is synced. A
// directory that cannot be opened is passed over silently.
void SyncDirectory(const std::string& dir) {
    const int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        fsync(d);
        close(d);
    }
}

// The cleaned name of a new or renamed library; error 710 for the refused ones.
std::string CheckedName(const char* typed, int except) {
    // The slash is tested on the typed text because clipMgtCleanName would drop it without a word.
    if (!typed || std::strchr(typed, '/'))
        jumpError("INVALID LIBRARY NAME %s: A NAME CANNOT HOLD \"/\".", typed ? typed : "");
    char name[256];
    // Cleaning works in place, so it gets a copy, cut to 255 characters.
    std::snprintf(name, sizeof name, "%s", typed);
    clipMgtCleanName(name);
    if (!name[0]) jumpError("INVALID LIBRARY NAME \"%s\".", typed);
    // Case is ignored, and "except" leaves out the library being renamed, so "NEWS" may become
    // "News"; -1 excludes none.
    for (int i = 0; i < ClipMgtLibraryCount; ++i)
        if (i != except && strcasecmp(gLibraries[size_t(i)].name.c_str(), name) == 0)
            jumpError("LIBRARY %s ALREADY EXISTS.", name);
    if (strcasecmp(name, "Default") == 0) jumpError("LIBRARY %s ALREADY EXISTS.", name);
    const std::string path = std::string(ClipDirectory) + "/" + FileName(name);
    // Catches what the name comparison cannot: a file that is not in the table, or "A B" against
    // an existing "A_B", which share one file name.
    if (access(path.c_str(), F_OK) == 0) jumpError("LIBRARY %s ALREADY EXISTS.", name);
    return name;
}

} // namespace

ClipMgtContext ClipMgtLibraryContext = {nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        CLIPMGT_DEVICE_LIBRARY,
                                        0,
                                        LibraryContextPath,
                                        clipMgtFormatLibrary};

void clipMgtCleanName(char* name) {
    static const char kDropped[] = "`#~!@$%^&*()[{]}\\|/?.,<>'\"";
    char* out = name;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!(std::isalnum(c) || c == ' ' || std::ispunct(c))) continue;
        if (std::strchr(kDropped, c)) continue;
        *out++ = char(c);
    }
    *out = '\0';
    ToolsStripBlank(name);
}

void clipMgtBuildLibraryTable() {
    resetDevice(ClipMgtLibraryContext);
    gLibraries.clear();
    gLibraries.push_back({"Default", ""});
    for (const std::string& f : ScanFiles(ClipDirectory, "library")) {
        // Default counts towards the limit, so at most CLIPMGT_MAX_LIBRARIES - 1 scanned files get
        // a slot.
        if (gLibraries.size() >= size_t(CLIPMGT_MAX_LIBRARIES)) break;
        // The scanned path is stored rather than derived later, because a file "A B.library" shows
        // as "A B", from which FileName would make "A_B.library".
        gLibraries.push_back({DisplayName(f), std::string(ClipDirectory) + "/" + f});
    }
    ClipMgtLibraryCount = int(gLibraries.size());
    ClipMgtLibraryIndex = 0;
}

const char* clipMgtLibraryName(int index) {
    if (index < 0 || index >= ClipMgtLibraryCount) return "";
    return gLibraries[size_t(index)].name.c_str();
}

const char* clipMgtLibraryPath(int index) {
    if (index < 0 || index >= ClipMgtLibraryCount) return nullptr;
    Library& l = gLibraries[size_t(index)];
    // Slot 0 needs its own case, since its display name would otherwise lead to "Default.library".
    if (l.path.empty())
        l.path = std::string(ClipDirectory) + "/" + (index == 0 ? ".library" : FileName(l.name));
    return l.path.c_str();
}

void clipMgtSelectLibrary(int index) {
    if (index < 0 || index >= ClipMgtLibraryCount) return;
    resetDevice(ClipMgtLibraryContext);
    // The index moves before the absorption, which adds clips to the selected library; it stays on
    // the new library even if the absorption fails.
    ClipMgtLibraryIndex = index;
    if (absorbClipFiles(clipMgtLibraryPath(index)) != 0) {
        // absorbClipFiles leaves its reason in the message buffer; it is copied out before a new
        // message is built around it.
        const std::string why = formatMsg(nullptr);
        jumpError("CANNOT TAKE THE CLIP FILES INTO LIBRARY %s: %s", clipMgtLibraryName(index),
                  why.c_str());
    }
}

int clipMgtNewLibrary(const char* typed) {
    if (ClipMgtLibraryCount >= CLIPMGT_MAX_LIBRARIES)
        jumpError("TOO MANY LIBRARIES: AT MOST %d.", CLIPMGT_MAX_LIBRARIES);
    // Checked before anything changes, so a refused name leaves the table, the selection and the
    // context as they were.
    const std::string name = CheckedName(typed, -1);
    resetDevice(ClipMgtLibraryContext);
    gLibraries.push_back({name, ""});
    ClipMgtLibraryCount = int(gLibraries.size());
    // Must precede checkCatalog: both the path to open and the name written by
    // clipMgtFormatLibrary are looked up through this index.
    ClipMgtLibraryIndex = ClipMgtLibraryCount - 1;
    // Opening the new library creates and formats its file.
    checkCatalog(ClipMgtLibraryContext);
    resetFastDevice(ClipMgtLibraryContext);
    return ClipMgtLibraryIndex;
}

void clipMgtRenameLibrary(int index, const char* typed) {
    if (index == 0) jumpError("THE DEFAULT LIBRARY CANNOT BE RENAMED.");
    if (index < 0 || index >= ClipMgtLibraryCount) return;
    const std::string name = CheckedName(typed, index);
    resetDevice(ClipMgtLibraryContext);
    const std::string from = clipMgtLibraryPath(index);
    const std::string to = std::string(ClipDirectory) + "/" + FileName(name);
    // Clip files waiting for the library carry its file name in theirs.
    const std::string dir = ClipDirectory;
    const std::string oldFile = from.substr(from.rfind('/') + 1);
    std::vector<std::string> waiting;
    for (const std::string& f : ScanFiles(dir.c_str(), "clipseg"))
        if (f.compare(0, oldFile.size() + 1, oldFile + "@") == 0) waiting.push_back(f);
    // The library file moves first: if that fails, the clip files and the table are still
    // untouched.
    if (rename(from.c_str(), to.c_str()) != 0)
        jumpError("CANNOT RENAME LIBRARY %s: %s.", clipMgtLibraryName(index), strerror(errno));
    for (const std::string& f : waiting) {
        const std::string moved = FileName(name) + f.substr(oldFile.size());
        rename((dir + "/" + f).c_str(), (dir + "/" + moved).c_str());
    }
    SyncDirectory(dir);
    // Name and path are replaced together, or the cached path would go on naming the old file. The
    // slot stays put, so indexes remain valid, though the table may be out of sorted order until
    // it is next built.
    gLibraries[size_t(index)] = {name, to};
}

void clipMgtFormatLibrary(ClipMgtContext& c) {
    char comment[256];
    std::snprintf(comment, sizeof comment, "%s", ProgramTitle);
    const size_t n = std::strlen(comment);
    // ProgramVersion serves as the format string here, with ProgramRelease as its argument; the
    // result is appended to the title within the space left.
    std::snprintf(comment + n, sizeof comment - n, ProgramVersion, ProgramRelease);
    formatNewFile(c, clipMgtLibraryName(ClipMgtLibraryIndex), "Clip Library", comment);
}

namespace {
// Closes the library context without writing its catalogue back (it was written, or must not
// be).
void Drop(ClipMgtContext& c) {
    // With the manager gone before resetDevice runs, the reset finds no catalogue to work on.
    delete c.manager;
    c.manager = nullptr;
    resetDevice(c);
}
} // namespace

// Returns 0 once the catalogue is updated, or 1 with the reason in the message buffer; an
// ErrorJump from opening the catalogue passes through after cleanup. The target is the selected
// library.
int clipMgtSaveClipToLibrary(MoClip* clip) {
    ArchiveEntry* entry = ClipEntry::create(clip, nullptr);
    if (!entry) {
        formatMsg("CLIP %s CANNOT BE KEPT IN A LIBRARY.", clip ? clip->getName(0) : "");
        return 1;
    }
    // Our own reference keeps the entry alive until add has finished with it, and is given back on
    // the error path too.
    entry->ref();
    try {
        checkCatalog(ClipMgtLibraryContext);
    } catch (const ErrorJump&) {
        entry->unref();
        Drop(ClipMgtLibraryContext);
        throw;
    }
    KqStatus st = ClipMgtLibraryContext.manager->add(entry);
    entry->unref();
    clipMgtCrashPoint("library-add");
    if (st.ok()) st = ClipMgtLibraryContext.manager->updateCatalog();
    // Dropped on success and failure alike, so a catalogue changed in memory by a failed add or
    // update is not kept for later use.
    Drop(ClipMgtLibraryContext);
    if (!st.ok()) {
        formatMsg("CANNOT ADD %s TO LIBRARY %s: %s", clip->getName(0),
                  clipMgtLibraryName(ClipMgtLibraryIndex), (const char*)st.info());
        return 1;
    }
    return 0;
}

namespace {
// The library now holds the clip's frames: the clip file goes, and its own references with it.
void ReleaseClipFile(const std::string& path, const std::string& dir, std::vector<int>& frames,
                     libio::FrameRefMapSA* map) {
    // The order matters: the file goes before its references, so an interruption leaves frames
    // counted too long rather than a file naming frames already given up. If the unlink fails, the
    // file still stands and keeps its references.
    if (unlink(path.c_str()) != 0) return;
    SyncDirectory(dir);
    if (!frames.empty()) map->decRef(frames.data(), int(frames.size()));
}
} // namespace

// libraryPath must be the path of the selected library: it picks the clip files, but
// clipMgtSaveClipToLibrary adds to the library at ClipMgtLibraryIndex. Files are committed one by
// one, so an early return or an error leaves those already absorbed in place.
int absorbClipFiles(const char* libraryPath) {
    if (!libraryPath) {
        formatMsg("%s", getClipLibMgtError(CLIPLIB_OPEN_LIBRARY));
        return CLIPLIB_OPEN_LIBRARY;
    }
    const std::string lib = libraryPath;
    const std::string dir = lib.substr(0, lib.rfind('/'));
    DIR* d = opendir(dir.c_str());
    if (!d) {
        formatMsg("%s %s", dir.c_str(), getClipLibMgtError(CLIPLIB_SCAN));
        return CLIPLIB_SCAN;
    }
    std::vector<std::string> files;
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        const std::string full = dir + "/" + n;
        // A clip file of this library: "<library file>@<clip>@<time>.clipseg". The "@" right
        // after the library's name keeps another library that merely begins the same way out.
        if (n.size() >= 8 && n.compare(n.size() - 8, 8, ".clipseg") == 0 &&
            full.compare(0, lib.size() + 1, lib + "@") == 0)
            files.push_back(full);
    }
    closedir(d);
    std::sort(files.begin(), files.end());
    libio::FrameRefMapSA* map = getCurrentFrameRefMap();
    // The clip files the partition's map refused (their frames outside the partition, repeated,
    // or another clip's) are never taken in: the first is named, the others still absorbed.
    std::vector<std::pair<std::string, std::string>> untrusted;
    // Otherwise 0 for a completed check or an error code. It is made once, after the first file
    // has been read, so a library with no clip files waiting does not pay for it.
    int checked = -1; // the check of the whole directory: not made yet
    std::string firstRefused;
    for (const std::string& path : files) {
        VideoSegInfo* info = nullptr;
        // The failing file is named in the message buffer with what is wrong with it.
        auto refused = [&](int code) {
            formatMsg("%s: %s", path.c_str(), getClipLibMgtError(code));
            deleteVideoSegInfo(info);
            return code;
        };
        int rc = readClipFile(path.c_str(), info);
        std::string why;
        // A missing map is only an error once there is a file to absorb. Passing this test is also
        // what lets the later steps use map without checking it.
        if (rc == CLIPLIB_OK && (!map || !clipFileFramesSound(*info, map->getRefMapSize(), &why))) {
            formatMsg("%s: %s", path.c_str(),
                      map ? why.c_str() : getClipLibMgtError(CLIPLIB_READ_FRAMES));
            deleteVideoSegInfo(info);
            return CLIPLIB_READ_FRAMES;
        }
        if (rc) return refused(rc);
        // Its frames against every other holder's in the directory.
        if (checked < 0) checked = clipFilesRefused(dir.c_str(), map->getRefMapSize(), &untrusted);
        if (checked) {
            deleteVideoSegInfo(info);
            formatMsg("%s", getClipLibMgtError(checked));
            return checked;
        }
        auto bad = std::find_if(untrusted.begin(), untrusted.end(),
                                [&](const auto& r) { return r.first == path; });
        if (bad != untrusted.end()) {
            // Kept aside because later files may overwrite the message buffer before the loop
            // ends.
            if (firstRefused.empty()) firstRefused = path + ": " + bad->second;
            deleteVideoSegInfo(info);
            continue;
        }
        auto* clip = new MoVideo;
        clip->ref();
        clip->rename(info->name, 0);
        clip->setCreationTime(info->creationTime);
        std::vector<int> frames(info->frames, info->frames + info->nbFrames);
        // Taken in already by an absorption that ended before it could delete the file: only
        // the file and its references are left to go.
        bool held = false;
        const char* kept = clip->getName(0);
        // Looks for the clip under the name read back from the clip object, the one that would be
        // added, rather than info->name.
        rc = clipFileHeldByLibrary(libraryPath, kept ? kept : "", *info, &held);
        if (rc || held) {
            clip->unref();
            if (rc) return refused(rc);
            ReleaseClipFile(path, dir, frames, map);
            deleteVideoSegInfo(info);
            continue;
        }
        // The clip stands on reel 17 only while it is added; it leaves whatever happens.
        auto leave = [&] {
            short reel, pos;
            // The position is looked up at this moment, so a restore that never placed the clip
            // only gives back the reference.
            if (ReelClipOfObject(clip, &reel, &pos)) ClipDelete(reel, pos);
            clip->unref();
        };
        int status;
        try {
            status = clip->restoreFromSavedFrames(REEL_DESKTOP_MAX - 1, -1, frames.data(),
                                                  int(frames.size()));
            if (status == 0) status = clipMgtSaveClipToLibrary(clip);
        } catch (const ErrorJump&) {
            // The clip file has not been deleted at this point, so a later absorption can find it
            // again.
            leave();
            deleteVideoSegInfo(info);
            throw;
        }
        leave();
        if (status != 0) {
            deleteVideoSegInfo(info);
            const std::string text = formatMsg(nullptr);
            jumpError("%s", text.c_str());
        }
        // Stopping here leaves the clip in the library with its file still on disk, the state that
        // the "held" test above recognises on the next run.
        clipMgtCrashPoint("absorb-commit");
        ReleaseClipFile(path, dir, frames, map);
        deleteVideoSegInfo(info);
    }
    // Reported only after the loop, so the caller gets an error even though the other files were
    // absorbed.
    if (!firstRefused.empty()) {
        formatMsg("CLIP FILE %s IS REFUSED", firstRefused.c_str());
        return CLIPLIB_READ_FRAMES;
    }
    return CLIPLIB_OK;
}

void clipMgtResetClipLibraries(const char* clipDirectory) {
    const std::string dir = clipDirectory;
    // Needs its own unlink, since ScanFiles skips a name with nothing before the extension.
    unlink((dir + "/.library").c_str());
    for (const std::string& f : ScanFiles(clipDirectory, "library"))
        unlink((dir + "/" + f).c_str());
    for (const std::string& f : ScanFiles(clipDirectory, "clipseg"))
        unlink((dir + "/" + f).c_str());
    // The frames that held-frames lists keep taken are wiped with the rest; the damaged files
    // set aside beside them stay.
    for (const std::string& f : ScanFiles(clipDirectory, "heldset"))
        unlink((dir + "/" + f).c_str());
    // Only the current directory is mirrored in the table; rebuilding it also resets the context
    // and selects Default. The comparison is by text, so another spelling of the same directory
    // does not match.
    if (dir == ClipDirectory) clipMgtBuildLibraryTable();
}
