// The image-file library's front end: the driver table, names and texts, rectangle clipping,
// format probing, and the read and write entry points with the process-wide background and LUTs.
// A write goes to a temporary file beside its target and is renamed into place only when the
// driver succeeded, so a failed write never destroys an existing file.
#include "imageio/imdriver.h"

#include "platform/regularfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

// Validates and clips each request here, then dispatches it through IM_Drivers to one format's
// functions, so a driver gets a rectangle already cut to the frame and a source origin shifted to
// match. Rectangle reads meet in ReadRectThreads, which chooses between one driver call and
// ReadBands; rectangle writes meet in IM_WriteRectThreads, and IM_CopyRectThreads joins input and
// output band by band without a whole frame. Background, LUTs and row wait are plain globals used
// without locks, so they must be set before a read or write starts and left alone until it ends.
// The message buffer belongs to a thread, so band reads have to carry their text back to the
// caller's thread.
int SetBackground = 0;
uint16_t BackClr[4] = {0, 0, 0, 0};
IMLutSet* InLut = nullptr;
IMLutSet* OutLut = nullptr;
IMRowWait RowWait = nullptr;
// An empty first byte means no message. Being per thread, text set on a worker is invisible to the
// caller until it is copied over, as ReadBands does.
thread_local char IMErrBuf[256] = "";

namespace {
// The caller's own file name, before IM_SaveFileName adds a suffix. Drivers are handed the
// temporary name, so this is where the real one can still be found.
std::string g_saveTarget;
char g_writing[4096] = ""; // the temporary file being written, for IM_WritingFile
} // namespace

// Entries are found by index, so their order must follow the IM_FILE_ codes. Trailing fields left
// out take their defaults; Sgi and Tiff alone name a bands function, which is what lets their
// files be read in bands.
IMDriver IM_Drivers[IM_FILE_MAX] = {
    {"Alias", "als", IM_AliasInfo, IM_AliasLoad, IM_AliasSave, IM_AliasCompress},
    {"Cineon", "", IM_CineonInfo, IM_CineonLoad, IM_CineonSave, IM_CineonCompress},
    {"Pixar", "picio", IM_PixarInfo, IM_PixarLoad, IM_PixarSave, IM_PixarCompress},
    {"Sgi", "sgi", IM_SGIInfo, IM_SGILoad, IM_SGISave, IM_SGICompress, IM_SGIBands,
     IM_SGISaveThreads, true},
    {"Softimage", "pic", IM_SoftInfo, IM_SoftLoad, IM_SoftSave, IM_SoftCompress},
    {"Targa", "tga", IM_TargaInfo, IM_TargaLoad, IM_TargaSave, IM_TargaCompress},
    {"Tdi", "tdi", IM_TDIInfo, IM_TDILoad, IM_TDISave, IM_TDICompress},
    {"Tiff", "tif", IM_TIFFInfo, IM_TIFFLoad, IM_TIFFSave, IM_TIFFCompress, IM_TIFFBands, nullptr,
     true},
    {"Wavefront", "rla", IM_WaveInfo, IM_WaveLoad, IM_WaveSave, IM_WaveCompress},
};

// Longer text is cut to 255 characters plus the terminator. The arguments must not point into
// IMErrBuf, which is being overwritten while they are read.
void IM_ErrorSupplementalSet(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(IMErrBuf, sizeof IMErrBuf, fmt, ap);
    va_end(ap);
}

// The pointer holds until the next write or band copy assigns a new name.
const char* IM_SaveTargetName() {
    return g_saveTarget.c_str();
}

const char* IM_TypeName(int type) {
    return type >= 0 && type < IM_FILE_MAX ? IM_Drivers[type].name : nullptr;
}

// Returns the table's own buffer, so a change made through it is seen by all later callers in the
// process.
char* IM_TypeExt(int type) {
    return type >= 0 && type < IM_FILE_MAX ? IM_Drivers[type].ext : nullptr;
}

const char* IM_ChannelName(int channels) {
    static const char* const names[] = {"BW", "RGB", "RGBA"};
    return channels >= 0 && channels <= 2 ? names[channels] : nullptr;
}

// IM_CHAN_ASFILE has no count and gives -1 like any other code out of range, so test the result
// before using it as a size.
int IM_NumChans(int channels) {
    static const int counts[] = {1, 3, 4};
    return channels >= 0 && channels <= 2 ? counts[channels] : -1;
}

// Codes start at -1, hence the shift by one: -1 picks "def" at index 0 and 2 picks "lzw" at index
// 3.
const char* IM_CompressName(int compress) {
    static const char* const names[] = {"def", "none", "rle", "lzw"};
    return compress >= -1 && compress <= 2 ? names[compress + 1] : nullptr;
}

const char* IM_CompressDescrip(int compress) {
    static const char* const names[] = {"Default", "None", "Runlength-encoded",
                                        "Lempel-Ziv & Welch"};
    return compress >= -1 && compress <= 2 ? names[compress + 1] : nullptr;
}

// The result is a compression code, not a status, so an unknown type yields IM_COMPRESS_NONE
// rather than an error.
int IM_Compress(int type, int yes) {
    if (type < 0 || type >= IM_FILE_MAX || !IM_Drivers[type].compress) return IM_COMPRESS_NONE;
    return IM_Drivers[type].compress(yes);
}

// The text's position is its code, so a new code needs its text at the same index:
// IM_WARN_LUTCOUNT, 19, is the last entry, and 20 gives null.
const char* IM_ErrorStr(int code) {
    static const char* const texts[] = {
        "",
        "Invalid arguments passed to IM function",
        "Clipped image source rectangle is empty",
        "Unsupported image file format",
        "Unsupported image channel format",
        "Unsupported image compression format",
        "Unsupported bits per sample",
        "Unsupported image orientation",
        "File contains format feature that is not supported",
        "Cannot allocate memory",
        "Cannot open file",
        "Cannot close file",
        "Error reading file",
        "Error writing file",
        "Error while trying to seek in file",
        "Internal error",
        "Unexpected magic number in file header",
        "File is not a recognized image format",
        "LUT shorter than pixel range.  LUTs ignored.",
        "Numbers of LUTs and channels incompatible.  LUTs ignored.",
    };
    return code >= 0 && code < int(sizeof texts / sizeof texts[0]) ? texts[code] : nullptr;
}

const char* IM_ErrorSupplemental() {
    return IMErrBuf[0] ? IMErrBuf : nullptr;
}

// Clips r in place. Without an overlap the size comes out zero or negative and the result is still
// 0, so callers must test for a size below 1. Against bounds of x 0 and width 100, x -5 with width
// 10 becomes x 0 with width 5, while x 150 with width 10 gets width -50.
int IM_RectClip(IMRect* r, const IMRect* b) {
    IMErrBuf[0] = '\0';
    if (!r || !b || r->width < 0 || r->height < 0 || b->width < 0 || b->height < 0)
        return IM_ERR_ARGS;
    if (r->x < b->x) {
        r->width -= b->x - r->x;
        r->x = b->x;
    }
    // The comparison runs in 64 bits because the sums can pass the 32-bit range. With bounds 640
    // wide, x 10 and width 32767 leave 630.
    if (int64_t(b->x) + b->width - r->x - r->width < 0) r->width = b->x + b->width - r->x;
    if (r->y < b->y) {
        r->height -= b->y - r->y;
        r->y = b->y;
    }
    if (int64_t(b->y) + b->height - r->y - r->height < 0) r->height = b->y + b->height - r->y;
    return 0;
}

namespace {

// A driver call with allocation failures turned into code 9.
template <class F>
int Guarded(F call) {
    // Band reads run on worker threads, where an exception leaving the thread's function would end
    // the process; this turns a failed allocation into an ordinary result code for that band.
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return IM_ERR_MEMORY;
    }
}

// Only regular files are read: a FIFO would wait for a writer for ever, and a device or a
// directory is no image file either. What is judged is the file opened, not the name looked at
// before it (which may change in between); every driver's own open refuses the same files, so
// a name changed after this is refused there. A file that does not open is left to the driver.
bool NotRegularFile(const char* file) {
    const int fd = platform::OpenRegularFile(file);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    // errno is tested before another call can change it. These two values are taken to mean that
    // the name exists but is no regular file; others, such as a missing file, answer false so that
    // the driver reports them.
    if (errno != EISDIR && errno != EINVAL) return false;
    IM_ErrorSupplementalSet("\"%s\" is not a regular file.", file);
    return true;
}

// Filters what a driver claims during probing. The limit of 50000 lies above the 32767 an image
// record can hold, so an oversized picture is still identified and IM_SizeCheck can refuse it by
// size.
bool Plausible(int w, int h, int c, int m, int o) {
    return w >= 0 && w <= 50000 && h >= 0 && h <= 50000 && c >= 0 && c <= 2 && m >= -1 && m <= 2 &&
           o >= 0;
}

} // namespace

// The type is both input and output: -1 asks for probing and is replaced by the type found. If no
// driver accepts the file, the caller's values stay as they were. Orientation may be null; the
// other pointers may not.
int IM_InfoGet(const char* file, int* type, int* width, int* height, int* channels, int* compress,
               int* orientation, int verbose) {
    IMErrBuf[0] = '\0';
    if (!file || !type || !width || !height || !channels || !compress) return IM_ERR_ARGS;
    if (NotRegularFile(file)) return IM_ERR_OPEN;
    if (*type == -1) {
        auto tryDriver = [&](int t) {
            // Each starting value fails Plausible, so a driver that returns 0 without filling in a
            // field is not accepted. Working on locals also keeps half-filled results of a
            // rejected driver from the caller.
            int w = -1, h = -1, c = -2, m = -3, o = -1;
            int r = Guarded([&] { return IM_Drivers[t].info(file, &w, &h, &c, &m, &o, verbose); });
            if (r != 0 || !Plausible(w, h, c, m, o)) return false;
            *width = w;
            *height = h;
            *channels = c;
            *compress = m;
            if (orientation) *orientation = o;
            *type = t;
            return true;
        };
        // The first driver to accept wins, so table order matters. TDI is held back until the
        // others have all declined.
        for (int t = 0; t < IM_FILE_MAX; ++t)
            if (t != IM_FILE_TDI && IM_Drivers[t].info && tryDriver(t)) return 0;
        if (IM_Drivers[IM_FILE_TDI].info && tryDriver(IM_FILE_TDI)) return 0;
        return IM_ERR_UNKNOWN;
    }
    if (*type < 0 || *type >= IM_FILE_MAX || !IM_Drivers[*type].info) return IM_ERR_FORMAT;
    // The driver gets a valid place to write even when the caller passed null. Starting from the
    // caller's value leaves it unchanged if the driver sets nothing.
    int o = orientation ? *orientation : 0;
    int r = Guarded([&] {
        return IM_Drivers[*type].info(file, width, height, channels, compress, &o, verbose);
    });
    if (orientation) *orientation = o;
    return r;
}

int IM_SizeCheck(int width, int height) {
    IMErrBuf[0] = '\0';
    // The bound is that of the record's int16_t width and height. A header of 40000 x 100 passes
    // probing and is refused here, as is a size of 0.
    if (width >= 1 && width <= INT16_MAX && height >= 1 && height <= INT16_MAX) return 0;
    IM_ErrorSupplementalSet(
        "The image is %d x %d pixels; only 1 to %d pixels each way can be read.", width, height,
        int(INT16_MAX));
    return IM_ERR_FEATURE;
}

int IM_ReadRect(const char* file, int type, IMImageRecord* image, int x, int y,
                const IMRect* source) {
    return IM_ReadRectThreads(file, type, image, x, y, source, 1);
}

// threads_ gets its full size before the first start and is not resized later, so running threads
// can fill their own slots without a lock. body_ must also be ready by then, since a thread may
// call it at once. A negative count gives no threads.
IMThreadTree::IMThreadTree(int count, std::function<void(int)> body)
    : body_(std::move(body)), threads_(size_t(std::max(count, 0))) {
    Start(0);
}

// Destroying a std::thread that is still joinable would end the process.
IMThreadTree::~IMThreadTree() {
    Join();
}

// Each slot is filled by one thread. With six slots, thread 0 starts 1 and 2, thread 1 starts 3
// and 4, and thread 2 starts 5; slot 6 is past the end and stops the recursion.
void IMThreadTree::Start(size_t k) {
    if (k >= threads_.size()) return;
    try {
        threads_[k] = std::thread([this, k] {
            Start(2 * k + 1);
            Start(2 * k + 2);
            body_(int(k));
        });
    } catch (const std::system_error&) {
        // no more threads to be had: this one and those it would have started are left out
    }
}

void IMThreadTree::Join() {
    // Index order is required: thread k fills slots 2k + 1 and 2k + 2, so those may be looked at
    // only after k has been joined. A second call finds nothing joinable and does nothing, which
    // lets the destructor follow an explicit Join.
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

// Ten jobs on four threads use three from the pool and the caller. With one thread the pool is
// empty and the jobs run in order on the caller; with a count of 0 no job runs.
void IM_RunJobs(int count, int threads, const std::function<void(int)>& job) {
    std::atomic<int> next{0};
    auto run = [&] {
        // The atomic increment hands out each index once, whichever thread asks. Threads that find
        // the counter at or past count simply stop.
        for (int i; (i = next.fetch_add(1)) < count;)
            job(i);
    };
    // Declared after next and run, which its threads use by reference, so the pool is destroyed,
    // and thereby joined, before them even if a job on the caller's thread throws.
    IMThreadTree pool(std::min(threads, count) - 1, [&](int) { run(); });
    run();
    pool.Join();
}

namespace {

// The rows of a band are at least this many: fewer would cost more in opening the file again
// than they save.
constexpr int kBandRows = 32;

// The read of dest's rows in bands, each into a record that views its own rows of the frame
// (so that nothing a driver fills outside its band reaches another's rows), the rows outside
// dest filled with the background afterwards as a whole read fills them.
int ReadBands(const char* file, int type, IMImageRecord* image, int sx, int sy, const IMRect& dest,
              int threads, const IMRowsDone* done) {
    // A read that a writer follows comes in smaller bands, so that the writer starts early.
    const int count =
        std::min(done ? std::max(4 * threads, 16) : 2 * threads, dest.height / kBandRows);
    // Three samples per pixel, of one byte at 8 frame bits and two otherwise: 640 pixels at 12
    // bits take 3840 bytes.
    const size_t rowBytes = size_t(image->width) * 3 * (image->frameBits == 8 ? 1 : 2);
    // One band's outcome. The message needs its own copy because a thread may go on to another
    // band and clear its IMErrBuf.
    struct Band {
        IMImageRecord rec;
        int result = 0;
        char message[sizeof IMErrBuf] = "";
    };
    // Sized before the jobs start; each job writes its own element, so no lock is needed.
    std::vector<Band> bands(static_cast<size_t>(count));
    IM_RunJobs(count, threads, [&](int i) {
        Band& b = bands[size_t(i)];
        // One band's end is the next one's start, so rounding leaves no gap or overlap: 100 rows
        // in 3 bands start at 0, 33 and 66 and hold 33, 33 and 34. The product is 64-bit to keep
        // it from overflowing.
        const int first = int(int64_t(dest.height) * i / count);
        const int rows = int(int64_t(dest.height) * (i + 1) / count) - first;
        const size_t at = (size_t(dest.y) + size_t(first)) * rowBytes;
        b.rec = *image;
        b.rec.colour = static_cast<uint8_t*>(image->colour) + at;
        if (image->alpha) b.rec.alpha = static_cast<uint8_t*>(image->alpha) + at;
        b.rec.height = int16_t(rows);
        // The row offset is already in the record's pointers, so y is 0 here, while x still counts
        // from the frame's left edge. The file side moves up instead, through sy + first.
        IMRect part{dest.x, 0, dest.width, rows};
        IMErrBuf[0] = '\0';
        b.result =
            Guarded([&] { return IM_Drivers[type].load(file, &b.rec, sx, sy + first, &part); });
        std::memcpy(b.message, IMErrBuf, sizeof b.message);
        // Called for a failed band too, with frame row numbers. Several threads may call it at
        // once, so the callback must cope with that.
        if (done) (*done)(dest.y + first, rows, b.rec);
    });
    // Every band reads the same file, so what the first one found stands for the whole picture.
    const IMImageRecord& first = bands[0].rec;
    image->channels = first.channels;
    image->compress = first.compress;
    image->fileBits = first.fileBits;
    image->bufFmt = first.bufFmt;
    if (SetBackground) IM_FrameBackConst(image, dest);
    const Band* report = nullptr;
    // The lowest band with a real error wins over any LUT warning; the lowest warning counts only
    // if no band failed. Results 18, 0, 12, 10 give 12.
    for (const Band& b : bands) {
        if (b.result == 0) continue;
        const bool warning = b.result == IM_WARN_LUTSHORT || b.result == IM_WARN_LUTCOUNT;
        if (!warning) {
            report = &b;
            break;
        }
        if (!report) report = &b;
    }
    if (!report) return 0;
    std::memcpy(IMErrBuf, report->message, sizeof IMErrBuf);
    return report->result;
}

int ReadRectThreads(const char* file, int type, IMImageRecord* image, int x, int y,
                    const IMRect* source, int threads, const IMRowsDone* done);

} // namespace

int IM_ReadRectThreads(const char* file, int type, IMImageRecord* image, int x, int y,
                       const IMRect* source, int threads) {
    return ReadRectThreads(file, type, image, x, y, source, threads, nullptr);
}

int IM_ReadRectThreadsDone(const char* file, int type, IMImageRecord* image, int x, int y,
                           const IMRect* source, int threads, const IMRowsDone& done) {
    const int r = ReadRectThreads(file, type, image, x, y, source, threads, &done);
    // Reached also when the read was refused before touching the file. Rows a band has already
    // announced are announced again, so the callback must accept repeats.
    if (image && image->height > 0) done(0, image->height, *image);
    return r;
}

namespace {
int ReadRectThreads(const char* file, int type, IMImageRecord* image, int x, int y,
                    const IMRect* source, int threads, const IMRowsDone* done) {
    IMErrBuf[0] = '\0';
    if (!file || !image || !source || image->width < 0 || image->height < 0 || source->width < 0 ||
        source->height < 0 || image->channels < -1 || image->channels > 2 || !image->colour)
        return IM_ERR_ARGS;
    IMRect dest{x, y, source->width, source->height};
    IMRect bounds{0, 0, image->width, image->height};
    if (int r = IM_RectClip(&dest, &bounds)) return r;
    if (dest.width < 1 || dest.height < 1) return IM_ERR_EMPTY;
    // Where clipping moved the destination's left or bottom edge, the source origin moves by the
    // same amount: x -10 with source x 5 gives dest.x 0 and sx 15.
    int sx = dest.x == x ? source->x : dest.x + source->x - x;
    int sy = dest.y == y ? source->y : dest.y + source->y - y;
    if (type < 0 || type >= IM_FILE_MAX || !IM_Drivers[type].load) return IM_ERR_FORMAT;
    if (NotRegularFile(file)) return IM_ERR_OPEN;
    // Bands only where the file holds every row and column asked for: clipping against the
    // file is then nothing, in each band as in the whole.
    int fw = 0, fh = 0;
    // The bands call fills fw and fh, so it has to stand before the comparisons with them. At
    // least 64 rows are needed, enough for two bands of kBandRows.
    if (threads > 1 && dest.height >= 2 * kBandRows && IM_Drivers[type].bands &&
        Guarded([&] { return IM_Drivers[type].bands(file, &fw, &fh); }) == 1 && sx >= 0 &&
        sy >= 0 && int64_t(sx) + dest.width <= fw && int64_t(sy) + dest.height <= fh) {
        IMErrBuf[0] = '\0';
        return ReadBands(file, type, image, sx, sy, dest, threads, done);
    }
    // Drops any text the bands query left, which would otherwise pass for a message of the read
    // itself.
    IMErrBuf[0] = '\0';
    return Guarded([&] { return IM_Drivers[type].load(file, image, sx, sy, &dest); });
}
} // namespace

IMRowView::~IMRowView() {
    // The pointers in rows lead into this mapping and are dead once it is gone.
    if (map) ::munmap(map, bytes);
}

int IM_MapRect(const char* file, int type, IMImageRecord* image, const IMRect* source,
               IMRowView* view) {
    if (!file || !image || !source || !view || view->map || type != IM_FILE_TIFF ||
        image->frameBits != 8 || image->width != source->width || image->height != source->height ||
        source->width < 1 || source->height < 1 || source->x < 0 || source->y < 0 ||
        image->channels < -1 || image->channels > 2 || NotRegularFile(file))
        return -1;
    // The driver works on a copy, so the caller's record stays untouched if mapping turns out not
    // to be possible.
    IMImageRecord rec = *image;
    IMRect dest{0, 0, source->width, source->height};
    const int r =
        Guarded([&] { return IM_TIFFMapRows(file, &rec, source->x, source->y, &dest, view); });
    // A result of 0 without a mapping also counts as a refusal. The view is put back to empty so
    // that it can be used again, and the message is cleared because the caller goes on to an
    // ordinary read that gives its own.
    if (r != 0 || !view->map) {
        if (view->map) ::munmap(view->map, view->bytes);
        view->map = nullptr;
        view->bytes = 0;
        view->rows.clear();
        IMErrBuf[0] = '\0';
        return -1;
    }
    image->channels = rec.channels;
    image->compress = rec.compress;
    image->fileBits = rec.fileBits;
    image->bufFmt = rec.bufFmt;
    return 0;
}

int IM_Read(const char* file, int type, IMImageRecord* image, int x, int y) {
    // 32767 is the largest size a record can have, so this covers any frame and clipping trims it
    // to the one given.
    IMRect all{0, 0, 32767, 32767};
    return IM_ReadRect(file, type, image, x, y, &all);
}

std::string IM_SaveFileName(int type, const char* name) {
    std::string n = name;
    // The name must be longer than the suffix itself: "a" becomes "a.pic", "a.pic" stays, and a
    // bare ".pic" becomes ".pic.pic". The match is case-sensitive.
    if (type == IM_FILE_SOFTIMAGE && !(n.size() >= 5 && n.compare(n.size() - 4, 4, ".pic") == 0))
        n += ".pic";
    return n;
}

namespace {

// A temporary file in the target's directory, named so that the driver writes it as it is.
std::string MakeTemp(int type, const std::string& target, int* fd) {
    // The file has to sit in the target's directory because rename cannot cross file systems.
    // "out/a.tga" gives "out/.a.tga." plus six random characters, "a.tga" starts with "./.", and
    // "/a.tga" starts with "/." without a doubled slash.
    std::string dir = ".", base = target;
    if (auto slash = target.rfind('/'); slash != std::string::npos) {
        dir = slash == 0 ? "/" : target.substr(0, slash);
        base = target.substr(slash + 1);
    }
    // With ".pic" already at the end, IM_SaveFileName would leave the name alone. Its length goes
    // to mkstemps, which expects the six X characters just before the suffix.
    std::string suffix = type == IM_FILE_SOFTIMAGE ? ".pic" : "";
    std::string t = (dir == "/" ? "" : dir) + "/." + base + ".XXXXXX" + suffix;
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    *fd = ::mkstemps(buf.data(), int(suffix.size()));
    // An empty string means failure. On success the descriptor is open and the caller must close
    // it; the created file keeps the name reserved.
    return *fd >= 0 ? std::string(buf.data()) : std::string();
}

// mkstemps creates files that only the owner can open, so the mode has to be set. An existing
// target passes on its permission bits, which must be read before the rename replaces it; a new
// file gets 0666 less the umask, so 022 gives 0644.
mode_t NewFileMode(const std::string& target) {
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    // The umask can be read only by setting it, so it is put back at once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

int IM_WriteRect(const char* file, int type, IMImageRecord* image, const IMRect* rect) {
    return IM_WriteRectThreads(file, type, image, rect, 1);
}

int IM_WriteRectThreads(const char* file, int type, IMImageRecord* image, const IMRect* rect,
                        int threads) {
    IMErrBuf[0] = '\0';
    // Stricter than a read: the channel format must be definite, since there is no file to take it
    // from, and RGBA needs an alpha buffer.
    if (!file || !image || !rect || image->width < 0 || image->height < 0 || rect->width < 0 ||
        rect->height < 0 || image->channels < 0 || image->channels > 2 || !image->colour ||
        (image->channels == IM_CHAN_RGBA && !image->alpha))
        return IM_ERR_ARGS;
    IMRect r = *rect;
    IMRect bounds{0, 0, image->width, image->height};
    if (int c = IM_RectClip(&r, &bounds)) return c;
    if (r.width < 1 || r.height < 1) return IM_ERR_EMPTY;
    if (type < 0 || type >= IM_FILE_MAX || !IM_Drivers[type].save) return IM_ERR_FORMAT;

    // Drivers not marked waitsForRows do not wait by themselves, so the rows of the clipped
    // rectangle are all waited for before the driver starts.
    if (RowWait && !IM_Drivers[type].waitsForRows)
        for (int row = r.y; row < r.y + r.height; ++row)
            RowWait(row);
    auto save = [&](const char* name) {
        return Guarded([&] {
            return threads > 1 && IM_Drivers[type].saveThreads
                       ? IM_Drivers[type].saveThreads(name, image, &r, threads)
                       : IM_Drivers[type].save(name, image, &r);
        });
    };
    // Must be set before save runs, since a driver may ask for it through IM_SaveTargetName.
    g_saveTarget = file;
    std::string target = IM_SaveFileName(type, file);
    struct stat st;
    // A target that does not exist yet fails stat and takes the ordinary route through a temporary
    // file.
    bool special = ::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    if (special) // a device or pipe is written in place: there is nothing to keep
        return save(file);

    int fd = -1;
    std::string temp = MakeTemp(type, target, &fd);
    if (temp.empty()) {
        IM_ErrorSupplementalSet("Cannot create a temporary file beside \"%s\".", target.c_str());
        return IM_ERR_OPEN;
    }
    ::close(fd);
    // A path that does not fit is recorded as empty rather than cut short, because a cut path
    // could name a different file to whoever removes it.
    std::snprintf(g_writing, sizeof g_writing, "%s",
                  temp.size() < sizeof g_writing ? temp.c_str() : "");
    int result = save(temp.c_str());
    g_writing[0] = '\0';
    // The two LUT warnings still come with a complete file, so it is put in place and the warning
    // passed on. Any other code discards the temporary file and leaves the target as it was.
    if (result == 0 || result == IM_WARN_LUTSHORT || result == IM_WARN_LUTCOUNT) {
        ::chmod(temp.c_str(), NewFileMode(target));
        if (::rename(temp.c_str(), target.c_str()) != 0) {
            ::unlink(temp.c_str());
            return IM_ERR_WRITE;
        }
        return result;
    }
    ::unlink(temp.c_str());
    return result;
}

namespace {
// Rows of a band copied at a time: about 128 KB of each channel in the file, enough that
// opening the input again for each costs little, few enough that the write starts early and
// every thread has bands to take.
int CopyBandRows(int width, int fileBits) {
    const int rowBytes = width * (fileBits == 16 ? 2 : 1);
    // At 8 bits, a width of 1920 gives 131072 / 1920 = 68 rows, and at 16 bits 34. A width of 100
    // would give 1310 and is held to 256; 32767 at 16 bits would give 2 and is raised to 8. The
    // max keeps a zero width from dividing by zero.
    return std::clamp((128 << 10) / std::max(rowBytes, 1), 8, 256);
}
// A set may exist without holding tables, so a non-null pointer alone does not count.
bool HasLuts(const IMLutSet* set) {
    return set && set->tables && set->channels >= 1;
}
} // namespace

int IM_CopyRectThreads(const char* infile, int inType, IMImageRecord* image, const IMRect* source,
                       const char* outfile, int outType, int compress, int fileBits, int threads) {
    IMErrBuf[0] = '\0';
    // SGI files are written in bands on two threads or more; TIFF files on one as well, where
    // the copy in bands keeps the whole picture out of fresh memory.
    const bool tiff = outType == IM_FILE_TIFF;
    // LUTs and a row wait both rule the copy out, as the bands pass from load to the output driver
    // with no step for either here. The image must have exactly the source's size because no
    // clipping is done.
    if (threads < (tiff ? 1 : 2) || !infile || !outfile || !image || !source ||
        (outType != IM_FILE_SGI && !tiff) || inType < 0 || inType >= IM_FILE_MAX ||
        !IM_Drivers[inType].load || !IM_Drivers[inType].bands || HasLuts(InLut) ||
        HasLuts(OutLut) || RowWait || source->x < 0 || source->y < 0 || source->width < 1 ||
        source->height < 1 || image->width != source->width || image->height != source->height ||
        image->channels < -1 || image->channels > 2 || NotRegularFile(infile)) {
        IMErrBuf[0] = '\0';
        return -1;
    }
    // As IM_ReadRectThreads reads in bands: where the file holds every row and column asked for.
    int fw = 0, fh = 0;
    if (Guarded([&] { return IM_Drivers[inType].bands(infile, &fw, &fh); }) != 1 ||
        int64_t(source->x) + source->width > fw || int64_t(source->y) + source->height > fh) {
        IMErrBuf[0] = '\0';
        return -1;
    }
    const std::string target = IM_SaveFileName(outType, outfile);
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return -1; // written in place
    int fd = -1;
    const std::string temp = MakeTemp(outType, target, &fd);
    if (temp.empty()) return -1;
    ::close(fd);
    g_saveTarget = outfile;
    std::snprintf(g_writing, sizeof g_writing, "%s",
                  temp.size() < sizeof g_writing ? temp.c_str() : "");
    // Called by the output driver for each band it wants, with first counted from the bottom of
    // the source rectangle. It captures this function's arguments by reference, so the driver must
    // not keep it beyond the call.
    const IMBandRead read = [&](int first, int rows, IMImageRecord* band) {
        IMRect part{0, 0, source->width, rows};
        IMErrBuf[0] = '\0';
        return Guarded([&] {
            return IM_Drivers[inType].load(infile, band, source->x, source->y + first, &part);
        });
    };
    IMImageRecord rec = *image;
    // The output driver works without the caller's buffers; pixels reach it through read.
    rec.colour = rec.alpha = nullptr;
    const int bandRows = CopyBandRows(source->width, fileBits);
    int result = Guarded([&] {
        return tiff ? IM_TIFFSaveBands(temp.c_str(), &rec, bandRows, threads, read, compress,
                                       fileBits)
                    : IM_SGISaveBands(temp.c_str(), &rec, bandRows, threads, read, compress,
                                      fileBits);
    });
    g_writing[0] = '\0';
    // Unlike IM_WriteRectThreads, even a warning code counts as failure here. A failed rename is
    // folded into result so that one path below removes the temporary file.
    if (result == 0) {
        ::chmod(temp.c_str(), NewFileMode(target));
        if (::rename(temp.c_str(), target.c_str()) != 0) result = -1;
    }
    IMErrBuf[0] = '\0';
    if (result != 0) {
        ::unlink(temp.c_str());
        return -1;
    }
    // The caller's record loses its buffer pointers on success, so a caller that owns buffers must
    // hold them elsewhere to free them.
    rec.colour = rec.alpha = nullptr;
    *image = rec;
    return 0;
}

const char* IM_WritingFile() {
    return g_writing;
}

int IM_Write(const char* file, int type, IMImageRecord* image) {
    // Tested here because the size is read before IM_WriteRect can check the pointer.
    if (!image) return IM_ERR_ARGS;
    IMRect all{0, 0, image->width, image->height};
    return IM_WriteRect(file, type, image, &all);
}

void IM_Write_RowWait(IMRowWait wait) {
    RowWait = wait;
}

void IM_Read_BackgroundON(int red, int green, int blue, int alpha) {
    SetBackground = 1;
    // Values are reduced to their low 16 bits, so 65536 becomes 0.
    BackClr[0] = uint16_t(red);
    BackClr[1] = uint16_t(green);
    BackClr[2] = uint16_t(blue);
    BackClr[3] = uint16_t(alpha);
}

void IM_Read_BackgroundOFF() {
    SetBackground = 0;
}

int IM_Read_LUT(const IMLutSet* set) {
    IMErrBuf[0] = '\0';
    // The old set is released before the new one is copied, so the argument must not be InLut
    // itself.
    IMLutFree(&InLut);
    return IMLutCopy(set, &InLut);
}

int IM_Write_LUT(const IMLutSet* set) {
    IMErrBuf[0] = '\0';
    // As for reads, the argument must not be the set now held in OutLut.
    IMLutFree(&OutLut);
    return IMLutCopy(set, &OutLut);
}

void IM_Verbose(int flag) {
    // Reaches the TIFF driver alone; Cineon has its own switch, IM_CineonVerbose.
    IM_TIFFVerbose(flag);
}
