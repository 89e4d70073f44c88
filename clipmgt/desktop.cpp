// Saving, loading, auto-saving and undoing the desktop, and finding clips.
#include "clipmgt/desktop.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "archive/archive.h"
#include "archive/archiveseg.h"
#include "archive/devicedata.h"
#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "base/savefile.h"
#include "clipmgt/archiveentry.h"
#include "clipmgt/clipmgtcontext.h"
#include "clipmgt/clipmgtinit.h"
#include "clipmgt/clipmgtmsg.h"
#include "clipmgt/clipservers.h"
#include "clipmgt/collectionentry.h"
#include "clipmgt/crashpoint.h"
#include "frames/framesinit.h"
#include "framestore/framerefmap.h"
#include "framestore/framerefs.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"

int ClipMgtUndoEnabled = 0;
int ClipMgtAutoSave = CLIPMGT_AUTO_SAVE_DEFAULT;
time_t (*ClipMgtClock)() = [] { return std::time(nullptr); };

namespace {

time_t gLastSave = 0;

std::string DirPath(const char* name) {
    return std::string(ClipDirectory) + "/" + name;
}

const char* TempPath(ClipMgtContext&, int, int) {
    static std::string path;
    path = DirPath(".desktop.tmp");
    return path.c_str();
}

const char* DesktopPath(ClipMgtContext&, int, int) {
    return clipMgtDesktopPath();
}

void FormatDesktop(ClipMgtContext& c) {
    formatNewFile(c, "Desktop", "Current Desktop", "");
}

ClipMgtContext DesktopContext() {
    ClipMgtContext c;
    c.deviceKind = CLIPMGT_DEVICE_DESKTOP;
    c.getPath = DesktopPath;
    c.onNewFile = FormatDesktop;
    return c;
}

// Closes a context without writing its catalogue back.
void DropDesktop(ClipMgtContext& c) {
    delete c.manager;
    c.manager = nullptr;
    if (c.listDisplay) resetDevice(c);
    delete c.device;
    c.device = nullptr;
    c.ready = 0;
}

void SyncClipDirectory() {
    const int d = open(ClipDirectory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        fsync(d);
        close(d);
    }
}

// Every framestore frame the archive's segments list.
std::vector<int> ArchiveFrames(Archive* archive) {
    std::vector<int> frames;
    ArchiveTOC* toc = archive ? archive->getTOC() : nullptr;
    for (int i = 0; toc && i < toc->getCount(); ++i) {
        ArchiveSeg* seg = toc->getSegmentAt(i);
        DeviceData* data = seg ? seg->getDeviceData() : nullptr;
        const long* table = data ? data->getNbTable() : nullptr;
        for (long k = 0; table && k < data->getNbFrames(); ++k)
            if (table[k] >= libio::NB_RESERVED_FRAMES) frames.push_back(int(table[k]));
    }
    return frames;
}

// Writes the entry as the whole desktop into the temporary file and renames it over the desktop
// file; answers the frames it lists. The shields of the frames written are set as they are
// written; the caller swaps the shield set once it no longer needs the old frames shielded.
std::vector<int> WriteDesktop(DesktopEntry* entry, const char* target = nullptr) {
    if (!target) target = clipMgtDesktopPath();
    const std::string into = target; // the path functions answer one buffer each
    const std::string temp = DirPath(".desktop.tmp");
    unlink(temp.c_str());
    unlink((temp + ".new").c_str());
    ClipMgtContext c = DesktopContext();
    c.getPath = TempPath;
    std::vector<int> frames;
    KqStatus st;
    try {
        checkCatalog(c);
        st = c.manager->add(entry);
        clipMgtCrashPoint("desktop-write");
        if (st.ok()) st = c.manager->updateCatalog();
        if (st.ok()) frames = ArchiveFrames(c.manager->getArchive());
    } catch (const ErrorJump& j) {
        DropDesktop(c);
        unlink(temp.c_str());
        unlink((temp + ".new").c_str());
        if (j.number != CLIPMGT_ERROR) throw;
        const std::string why = ClipMgtMsgArea;
        jumpError("CANNOT SAVE THE DESKTOP IN %s: %s THE PREVIOUS DESKTOP IS KEPT.", ClipDirectory,
                  why.c_str());
    }
    DropDesktop(c);
    if (!st.ok()) {
        unlink(temp.c_str());
        jumpError("CANNOT SAVE THE DESKTOP IN %s: %s THE PREVIOUS DESKTOP IS KEPT.", ClipDirectory,
                  (const char*)st.info());
    }
    clipMgtCrashPoint("desktop-rename");
    // A link where the desktop belongs is refused: the operator hears of it and it stays.
    struct stat there;
    if (lstat(into.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
        unlink(temp.c_str());
        jumpError("CANNOT SAVE THE DESKTOP IN %s: %s IS NOT A FILE. THE PREVIOUS DESKTOP IS KEPT.",
                  ClipDirectory, into.c_str());
    }
    if (rename(temp.c_str(), into.c_str()) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        jumpError("CANNOT SAVE THE DESKTOP IN %s: %s. THE PREVIOUS DESKTOP IS KEPT.", ClipDirectory,
                  std::strerror(err));
    }
    clipMgtCrashPoint("desktop-dirsync");
    SyncClipDirectory();
    clipMgtCrashPoint("desktop-shields");
    return frames;
}

bool Available() {
    return ClipDirectory[0] && getCurrentFrameRefMap();
}

// The frames the desktop file lists (the undo's desktop), shielded together with those of the
// kept reels while both files are there.
std::vector<int> gDesktopFrames;

void ShieldBoth(const std::vector<int>& kept) {
    std::vector<int> frames = gDesktopFrames;
    frames.insert(frames.end(), kept.begin(), kept.end());
    replaceFrameShields(frames.data(), int(frames.size()));
}

// The kept reels, once the desktop file has caught up with them (a save, or an undo that
// changed the reels) or is newer: gone, the directory synced.
void ForgetKeptReels() {
    if (unlink(clipMgtKeptDesktopPath()) == 0) SyncClipDirectory();
}

// Whether the kept reels are what the program last had: there, and not older than the
// desktop file (a save that wrote the desktop file and died before forgetting them).
bool KeptReelsAreCurrent() {
    struct stat kept, desktop;
    if (lstat(clipMgtKeptDesktopPath(), &kept) != 0 || !S_ISREG(kept.st_mode)) return false;
    if (stat(clipMgtDesktopPath(), &desktop) != 0) return true;
    return kept.st_mtim.tv_sec > desktop.st_mtim.tv_sec ||
           (kept.st_mtim.tv_sec == desktop.st_mtim.tv_sec &&
            kept.st_mtim.tv_nsec >= desktop.st_mtim.tv_nsec);
}

const char* KeptPath(ClipMgtContext&, int, int) {
    return clipMgtKeptDesktopPath();
}

// What the reels hold, folded into one number: each clip object, name and frame, the reels'
// names and the desktop's. Unchanged since the reels were last written, there is nothing to
// keep again (a message that added no clip). Less of it: the shape, the clips the reels hold
// and where, whatever their lengths (a clip growing as a process writes it keeps its shape);
// a glance, the shape with each clip's length, table and end frames, which a message told
// looks at before it reads every frame of a desktop that may hold millions.
enum class Signed { Shape, Glance, Whole };
// The clips that were written with only part of their frames (a load's, whose entries lose their
// flags as their frames are written): a glance counts their frames written again, so that the
// words a load ends with keep its clip whole. Any other clip gains a frame still to load only as
// a new clip or a longer one, which a glance sees.
std::vector<const ClipRecord*> gPartial;
uint64_t ReelsSignature(Signed what = Signed::Whole) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    };
    auto word = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    auto text = [&mix](const char* t) { mix(t, std::strlen(t) + 1); };
    text(clipMgtDesktopName());
    for (int r = 0; r < REEL_DESKTOP_MAX; ++r) {
        text(Reel[r].name);
        for (const ClipRecord* c : Clip[r]) {
            word(reinterpret_cast<uintptr_t>(c->SoftClip));
            text(c->name);
            if (what == Signed::Shape) continue;
            word(uint64_t(uint32_t(c->Frames)));
            // A clip a capture fills: the frames written so far are what a save takes of it.
            word(uint64_t(uint32_t(ClipFillCount(c))));
            if (what == Signed::Glance) {
                word(reinterpret_cast<uintptr_t>(c->table));
                if (c->Frames > 0) {
                    word(uint64_t(uint32_t(c->table[0].No)));
                    word(uint64_t(uint32_t(c->table[c->Frames - 1].No)));
                }
                if (std::find(gPartial.begin(), gPartial.end(), c) != gPartial.end())
                    word(uint64_t(uint32_t(ClipFramesWritten(c))));
                continue;
            }
            for (int i = 0; i < c->Frames; ++i)
                word(uint64_t(uint32_t(c->table[i].No)));
            word(uint64_t(uint32_t(ClipFramesWritten(c)))); // a load's, past its flags
        }
        word(~0ull);
    }
    return h;
}
uint64_t gWrittenSignature = 0; // of the reels last written to either file
uint64_t gWrittenShape = 0;     // their shape and glance (ReelsSignature)
uint64_t gWrittenGlance = 0;

// The reels as they are now are in a file.
void Written(uint64_t signature = ReelsSignature()) {
    gPartial.clear();
    for (int r = 0; r < REEL_DESKTOP_MAX; ++r)
        for (const ClipRecord* c : Clip[r])
            if (ClipFramesWritten(c) < c->Frames) gPartial.push_back(c);
    gWrittenSignature = signature;
    gWrittenShape = ReelsSignature(Signed::Shape);
    gWrittenGlance = ReelsSignature(Signed::Glance);
}
void NoneWritten() {
    gPartial.clear();
    gWrittenSignature = 0;
    gWrittenShape = 0;
    gWrittenGlance = 0;
}
// The clip directory whose desktop the reels are: the one they were last loaded from or saved
// into. Before that (start-up, before the saved desktop is read), or in another directory, reels
// kept would hide the saved desktop at the next start.
std::string gReelsDirectory;

int CopyFileSynced(const char* from, const char* to) {
    const int in = open(from, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return errno;
    SaveFile out;
    int err = SaveFileBegin(&out, to, 0600);
    char buffer[65536];
    while (!err) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        err = SaveFileWrite(&out, buffer, size_t(n));
    }
    close(in);
    if (err) {
        SaveFileAbandon(&out);
        return err;
    }
    return SaveFileCommit(&out);
}

} // namespace

const char* clipMgtDesktopPath() {
    static std::string path;
    path = DirPath(".desktop");
    return path.c_str();
}

const char* clipMgtKeptDesktopPath() {
    static std::string path;
    path = DirPath(".kept.desktop");
    return path.c_str();
}

const char* clipMgtAutoSavePath() {
    static std::string path;
    path = DirPath(".desktop_autosave");
    return path.c_str();
}

int clipMgtResetDesktop(const char* directory) {
    if (directory != ClipDirectory)
        std::snprintf(ClipDirectory, sizeof ClipDirectory, "%s", directory ? directory : "");
    unlink(clipMgtDesktopPath());
    unlink(clipMgtKeptDesktopPath());
    gDesktopFrames.clear();
    NoneWritten();
    ClipMgtUndoEnabled = 0;
    return 0;
}

int clipMgtSaveDesktop() {
    gLastSave = ClipMgtClock();
    if (!Available()) return 0;
    DesktopEntry* entry = new DesktopEntry("");
    entry->ref();
    std::vector<int> frames;
    try {
        frames = WriteDesktop(entry);
    } catch (const ErrorJump&) {
        entry->unref();
        throw;
    }
    entry->unref();
    // The desktop file holds the reels now: the kept copy goes before its frames' shields do.
    ForgetKeptReels();
    Written();
    gReelsDirectory = ClipDirectory;
    gDesktopFrames = frames;
    replaceFrameShields(frames.data(), int(frames.size()));
    ClipMgtUndoEnabled = 1;
    return 0;
}

int clipMgtKeepDesktop() {
    if (!Available() || gReelsDirectory != ClipDirectory) return 0;
    const uint64_t signature = ReelsSignature();
    if (signature == gWrittenSignature) {
        Written(signature); // the same reels, perhaps in tables moved since
        return 0;
    }
    DesktopEntry* entry = new DesktopEntry("");
    entry->ref();
    std::vector<int> frames;
    try {
        frames = WriteDesktop(entry, clipMgtKeptDesktopPath());
    } catch (const ErrorJump&) {
        entry->unref();
        throw;
    }
    entry->unref();
    ShieldBoth(frames);
    Written(signature);
    return 0;
}

void clipMgtKeepBeforeTold(bool repeated) {
    // A count moving on (a process's progress) keeps only clips new on the reels or gone, not
    // each frame the process adds; the words that end it differ and keep the clip whole.
    static bool keeping = false;
    if (keeping || !Available() || gReelsDirectory != ClipDirectory) return;
    if (repeated && ReelsSignature(Signed::Shape) == gWrittenShape) return;
    // Reels at a glance as they were written are taken as unchanged: the paths that change
    // frames in place without touching a clip's length or table (processes run in place) keep
    // the reels themselves before they tell.
    if (!repeated && ReelsSignature(Signed::Glance) == gWrittenGlance) return;
    keeping = true;
    // The message being told may be an error's: its text and number stay as they were.
    char error[ERROR_BUFFER_SIZE];
    std::memcpy(error, ERROR_Buffer, sizeof error);
    const int number = ERROR_Number, help = HelpSubject;
    std::string area = ClipMgtMsgArea;
    try {
        clipMgtKeepDesktop();
    } catch (const ErrorJump&) {
        Log("CLIP MANAGEMENT : the reels are not kept: %s\n", ERROR_Buffer);
        std::memcpy(ERROR_Buffer, error, sizeof error);
        ERROR_Number = number;
        HelpSubject = help;
        std::snprintf(ClipMgtMsgArea, sizeof ClipMgtMsgArea, "%s", area.c_str());
    }
    keeping = false;
}

int clipMgtLoadDesktop() {
    gLastSave = ClipMgtClock();
    if (!Available()) return 0;
    // The reels kept after the last clip was added are newer than the desktop file when the
    // program ended without saving: they come back; the desktop file stays the undo's.
    const bool kept = KeptReelsAreCurrent();
    if (!kept) ForgetKeptReels();
    ClipMgtContext c = DesktopContext();
    std::vector<int> frames;
    try {
        checkCatalog(c);
        frames = ArchiveFrames(c.manager->getArchive());
        gDesktopFrames = frames;
        if (kept) {
            DropDesktop(c);
            c.getPath = KeptPath;
            checkCatalog(c);
            const std::vector<int> more = ArchiveFrames(c.manager->getArchive());
            frames.insert(frames.end(), more.begin(), more.end());
        }
        if (CatalogEntry* root = c.manager->getCatalog()) {
            root->setSelectedFlag(1, 0);
            c.manager->restoreSelected(0, -1, 0);
        }
    } catch (const ErrorJump&) {
        DropDesktop(c);
        throw;
    }
    // Nothing is written back: the file stays as it was saved. The shields are those of the
    // file on disk (a desktop reset with -r leaves none).
    DropDesktop(c);
    replaceFrameShields(frames.data(), int(frames.size()));
    Written();
    gReelsDirectory = ClipDirectory;
    return 0;
}

int clipMgtAutoSaveDesktop() {
    if (ClipMgtAutoSave == 0) return 0;
    if (ClipMgtClock() - gLastSave < ClipMgtAutoSave) return 0;
    const bool cursor = CursorCurrent != 0;
    if (cursor) CursorChange(0);
    try {
        clipMgtSaveDesktop();
    } catch (const ErrorJump&) {
        if (cursor) CursorChange(-3);
        throw;
    }
    ClipMgtUndoEnabled = 0;
    if (Available()) {
        clipMgtCrashPoint("autosave-copy");
        if (int err = CopyFileSynced(clipMgtDesktopPath(), clipMgtAutoSavePath())) {
            if (cursor) CursorChange(-3);
            jumpError("CANNOT COPY THE DESKTOP TO %s: %s.", clipMgtAutoSavePath(),
                      std::strerror(err));
        }
    }
    if (cursor) CursorChange(-3);
    return 0;
}

void clipMgtSetAutoSaveDelay(int seconds) {
    ClipMgtAutoSave =
        seconds < 0 || seconds > CLIPMGT_AUTO_SAVE_MAX ? CLIPMGT_AUTO_SAVE_DEFAULT : seconds;
}

int clipMgtGetAutoSaveDelay() {
    return ClipMgtAutoSave;
}

void clipMgtUndoDesktop() {
    if (!Available()) return;
    // Refused before the saved desktop is replaced by the reels as they are.
    ReelRefuseBusy(-1);
    CursorChange(0);
    // The reels as they are, to become the saved desktop.
    DesktopEntry* current = new DesktopEntry("");
    current->ref();
    ClipMgtContext c = DesktopContext();
    try {
        checkCatalog(c);
        // The current reels go to disk first (their frames shielded with the saved ones), so a
        // crash at any point leaves one whole desktop in the file and every frame protected.
        std::vector<int> frames = WriteDesktop(current);
        ReelsClear();
        CatalogEntry* root = c.manager->getCatalog();
        if (root) {
            root->setSelectedFlag(0, 0);
            root->sort();
            if (ArchiveEntry* first = root->childAt(0)) {
                first->setSelectedFlag(1, 0);
                c.manager->restoreSelected(0, -1, 0);
            }
        }
        // The old file (still open) is never written back: the new one replaced it. The kept
        // reels are not the reels any more.
        DropDesktop(c);
        ForgetKeptReels();
        NoneWritten(); // the reels now are in no file
        gDesktopFrames = frames;
        replaceFrameShields(frames.data(), int(frames.size()));
    } catch (const ErrorJump&) {
        DropDesktop(c);
        current->unref();
        CursorChange(1);
        throw;
    }
    current->unref();
    ReelReDraw = 2;
    CursorChange(1);
    // The reels the swap brought back are in no file now (the desktop file holds those swapped
    // out): kept as the reels are when a clip is told of, so that a crash before the next save
    // brings back what the operator sees rather than the desktop they were swapped with.
    gReelsDirectory = ClipDirectory;
    clipMgtKeepDesktop();
}

MoClip* clipMgtFindClip(const PbUId* id, const char* name) {
    ClipServer* server = clipMgtClipServer();
    if (!server) return nullptr;
    const bool cursor = CursorCurrent != 0;
    if (cursor) CursorChange(0);
    MoClip* c = nullptr;
    try {
        c = server->find(id ? *id : PbUId(0L), name ? name : "");
    } catch (const ErrorJump&) {
        if (cursor) CursorChange(-3);
        throw;
    }
    if (cursor) CursorChange(-3);
    return c;
}

void clipMgtFindByName(const char* text) {
    if (!text || !*text) return;
    MoClip* c = clipMgtFindClip(nullptr, text);
    if (!c) jumpError("CANNOT FIND CLIP %s.", text);
    c->ref();
    short reel = -1, pos = -1;
    c->getClipStructPtr(reel, pos);
    if (reel >= REEL_OFF_DESKTOP) {
        if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_CLEAR)) {
            c->unrefServer();
            ErrorAbort();
        }
        c->move(DestinationReel, DestinationClip);
        c->getClipStructPtr(reel, pos);
    }
    c->center(0);
    MessageBackground(
        -1, CLIPMGT_MESSAGE,
        (std::string("Clip ") + c->getName(0) + " found on reel " + std::to_string(reel + 1) + " .")
            .c_str());
    c->unref();
}
