// The tape page: device configuration, the save and load starts on the program's thread, the
// tasks that move the records, the idle check that finishes them and the aborts. The finished
// flag is the only handshake: a task stores it last, after it has stopped using the descriptor,
// the buffers and the clip; the program's thread closes and frees only after reading it, or
// after an abort has waited for the task to be gone.
#include "edit/tapepage.h"

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/message.h"
#include "display/graphics.h"
#include "edit/omfsample.h"
#include "edit/taperelay.h"
#include "edit/tapestream.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frame/framesdepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "ip/ippack.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "reels/clipnames.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "tasks/mp.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <strings.h>
#include <system_error>
#include <thread>
#include <unistd.h>

TapeDeviceRecord Tape[TAPE_MAX_DEVICES];
int TapeTotalDevices = 0;
int32_t tapeCurDev = 0;
const char* const TapeFormats[2] = {"PYREL", "TAR"};
int32_t TapeFormat = 0, TapeFileFormat = 0, TapeResize = 0, TapeResizeFilter = 0, Tape40Compat = 0;
NumericRecord TapeBlockSizeNumeric = {131072, 512, 2147483647, 1.0f};
NumericRecord TapeLoadStartFrameNumeric = {1, 1, 10000, 1.0f};
NumericRecord TapeLoadFramesNumeric = {0, 0, 10000, 1.0f};
char TapeName[1024] = "";
int32_t TapeLoadActive = 0, TapeSaveActive = 0;
int16_t TapeMenu = -1;

namespace {

void TapeConfigDevice() {
    const char* word = EvalChar[1] ? EvalChar[1] : "";
    if (TapeTotalDevices >= TAPE_MAX_DEVICES) ErrorFatal(630, word);
    int format = -1;
    for (int i = 0; i < 2; ++i)
        if (strcasecmp(word, TapeFormats[i]) == 0) format = i;
    if (format < 0) ErrorFatal(632, word);
    TapeDeviceRecord& d = Tape[TapeTotalDevices];
    d.configured = 1;
    d.format = format;
    std::snprintf(d.label, sizeof d.label, "%s", EvalChar[2] ? EvalChar[2] : "");
    std::snprintf(d.path, sizeof d.path, "%s", EvalChar[3] ? EvalChar[3] : "");
    d.blockSize = std::max(1, int(EvalFloat[4]));
    if (!d.loadTask) d.loadTask = MpAllocateTaskHandle();
    if (!d.saveTask) d.saveTask = MpAllocateTaskHandle();
    d.loadFd = d.saveFd = -1;
    std::printf("TAPE       : Format %s Device %s Block Size %d\n", TapeFormats[format], d.path,
                d.blockSize);
    ++TapeTotalDevices;
}

const FlexCommand TapeCommands[] = {
    {"Tape", 4, 0, TapeConfigDevice},
    {"", 0, 0, nullptr},
};

TapeDeviceRecord* TapeCurrent() {
    if (tapeCurDev < 0 || tapeCurDev >= TAPE_MAX_DEVICES || !Tape[tapeCurDev].configured)
        return nullptr;
    return &Tape[tapeCurDev];
}

void* TapeAllocate(size_t bytes, int* fd) {
    const size_t page = size_t(getpagesize());
    void* p = std::aligned_alloc(page, (bytes + page - 1) / page * page);
    if (!p) {
        if (fd && *fd >= 0) close(*fd), *fd = -1;
        ErrorFatal(633, int(bytes));
    }
    return p;
}

// The device path as it is opened: a plain file may start with the installation's "~".
const char* TapeOpenPath(const TapeDeviceRecord& d) {
    static char expanded[1024];
    FramesExpandHome(expanded, int(sizeof expanded), d.path);
    return expanded;
}

void TapeFree(void*& p) {
    std::free(p);
    p = nullptr;
}

void TapeClose(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// A background task reached by a reader that went away gets a failed write, not a signal that
// would end the program; a blocking call interrupted by an abort lets the task stop.
void TapeTaskSignals() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

void TapeProgress(int number, const ClipRecord* clip, int total, int i,
                  std::chrono::steady_clock::time_point start) {
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int left = i > 0 ? int(spent / i * (total - i)) : 0;
    MessageBackground(TapeMenu, number, clip->shortName, total, i, left / 60, left % 60);
}

// Bytes of a row of 8-bit RGB in a compatible record, and of the record.
size_t TapeRgbRow() {
    return (size_t(FrameWidth) * 3 + 3) & ~size_t(3);
}
size_t TapeRgbRecord() {
    return (TapeRgbRow() * size_t(FrameHeight) + 1023) / 1024 * 1024;
}
size_t TapeFramePixelBytes() {
    return FrameDepth == 131 ? 4 : 3;
}

bool TapeFramestoreIsDeep() {
    return FramesDepthToClrDepth(FrameDepth) == 12;
}

// A framestore frame as rows of 8-bit RGB in the tape's channel order (reversed), rows padded.
// A 12-bit frame has its depth changed to 8 bits first, in its own buffer, so that the order is
// reversed on bytes and not on the halves of its words.
void TapeFrameToRgb(uint8_t* frame, uint8_t* record) {
    size_t px = TapeFramePixelBytes(), stride = size_t(FrameWidth) * px;
    if (TapeFramestoreIsDeep()) {
        FrameHeader fh;
        FrameHeaderInit(&fh, frame, FramesDepthToClrFormat(FrameDepth), 12, FrameWidth,
                        FrameHeight);
        IP_DepthChange_InPlaceNoMp(&fh);
        px = size_t(fh.inc), stride = size_t(fh.rowInc);
    }
    const size_t row = TapeRgbRow();
    for (int y = 0; y < FrameHeight; ++y) {
        const uint8_t* in = frame + size_t(y) * stride;
        uint8_t* out = record + size_t(y) * row;
        for (int x = 0; x < FrameWidth; ++x, in += px, out += 3)
            out[0] = in[2], out[1] = in[1], out[2] = in[0];
    }
}

// Whether a record of that depth code is converted here: the 8-bit codes and the 12-bit ones,
// packed or not.
bool TapeDepthConverts(int depth) {
    return TapeFrameBytes(1, 1, depth) != 0;
}
bool TapeDepthIsWide(int depth) {
    return depth == 8 || (depth >= 128 && depth <= 129) || (depth >= 132 && depth <= 134);
}

// Bytes of the 16-bit picture a wide record unpacks into (eight a pixel holds every order).
size_t TapeWideBytes(int w, int h) {
    return size_t(w) * size_t(h) * 8;
}

// A record of a wide depth code as 16-bit words in red, green, blue order: where they lie, px
// bytes a pixel and row bytes a row. 8 and 129 have their stored order reversed, 128 and 133
// are unpacked from their 36-bit groups, 129 from its 48-bit groups, all into wide; 132 and 134
// are words already.
const uint8_t* TapeRecordWords(const uint8_t* in, int w, int h, int depth, void* wide, size_t* px,
                               size_t* row) {
    const size_t n = size_t(w) * size_t(h);
    FrameHeader fh;
    FrameHeaderInit(&fh, wide, CLR_FMT_RGB, 12, w, h);
    *px = 6, *row = size_t(fh.rowInc);
    switch (depth) {
    case 8:
    case 129:
        // Pad, blue, green, red in eight bytes: made red, green, blue in six.
        if (depth == 8) {
            std::memcpy(wide, in, n * 8);
        } else {
            FrameHeader gl = fh;
            gl.rowInc = w * 8, gl.inc = 8;
            IP_Unpack48Gl(in, &gl);
        }
        IP_ConvertGlOgl_Soft_NoMp(&fh, wide, 1);
        return static_cast<const uint8_t*>(wide);
    case 128:
        IP_Unpack36GlToOgl(in, &fh);
        return static_cast<const uint8_t*>(wide);
    case 133:
        IP_Unpack36Ogl(in, &fh);
        return static_cast<const uint8_t*>(wide);
    case 132: // red, green, blue, alpha words
        *px = 8, *row = size_t(w) * 8;
        return in;
    default: // 134: red, green, blue words, rows padded
        return in;
    }
}

// A record of a tape depth code as 8-bit RGB in the framestore's channel order, w x h pixels
// without padding; a 12-bit record keeps the top 8 of its 12 bits, the high byte of each word.
void TapeRecordToRgb(const uint8_t* in, int w, int h, int depth, void* wide, uint8_t* picture) {
    if (!TapeDepthIsWide(depth)) {
        const size_t px = depth == 4 || depth == 131 ? 4 : 3;
        const size_t row = depth == 4 || depth == 131 ? size_t(w) * 4 : (size_t(w) * 3 + 3) & ~3u;
        const bool reversed = depth == 3; // the stored order is blue, green, red
        for (int y = 0; y < h; ++y) {
            const uint8_t* p = in + size_t(y) * row;
            uint8_t* q = picture + size_t(y) * size_t(w) * 3;
            for (int x = 0; x < w; ++x, p += px, q += 3) {
                q[0] = p[reversed ? 2 : 0], q[1] = p[1], q[2] = p[reversed ? 0 : 2];
            }
        }
        return;
    }
    size_t px, row;
    const uint8_t* words = TapeRecordWords(in, w, h, depth, wide, &px, &row);
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = words + size_t(y) * row;
        uint8_t* q = picture + size_t(y) * size_t(w) * 3;
        for (int x = 0; x < w; ++x, p += px, q += 3)
            for (int c = 0; c < 3; ++c) {
                uint16_t v;
                std::memcpy(&v, p + 2 * c, 2);
                q[c] = uint8_t(v >> 8);
            }
    }
}

// A frame of the 12-bit framestore from a wide record of its own size: every 12-bit level
// kept, the words laid out as the framestore's depth code holds them (alpha 0).
void TapeWordsToFrame(const uint8_t* words, size_t px, size_t row, uint8_t* frame) {
    const size_t fpx = size_t(FramesDepthToMemoryBytes(FrameDepth)),
                 stride = size_t(FramesDepthToStride(FrameWidth, FrameDepth));
    for (int y = 0; y < FrameHeight; ++y) {
        const uint8_t* p = words + size_t(y) * row;
        uint8_t* q = frame + size_t(y) * stride;
        for (int x = 0; x < FrameWidth; ++x, p += px, q += fpx) {
            std::memcpy(q, p, 6);
            if (fpx == 8) std::memset(q + 6, 0, 2);
        }
    }
}

// A record of another size or depth made into a frame: the tape's picture as 3-byte RGB in the
// framestore's channel order, placed by the resize mode into a black frame, written out at the
// framestore's pixel size.
void TapeConvertRecord(TapeDeviceRecord* d, const void* record) {
    const int w = d->tapeWidth, h = d->tapeHeight;
    if (TapeFramestoreIsDeep() && TapeDepthIsWide(d->tapeDepth) && w == FrameWidth &&
        h == FrameHeight) {
        size_t px, row;
        const uint8_t* words = TapeRecordWords(static_cast<const uint8_t*>(record), w, h,
                                               d->tapeDepth, d->loadWide, &px, &row);
        TapeWordsToFrame(words, px, row, static_cast<uint8_t*>(d->loadFrameBuffer));
        return;
    }
    auto* picture = static_cast<uint8_t*>(d->loadRgb[0]);
    TapeRecordToRgb(static_cast<const uint8_t*>(record), w, h, d->tapeDepth, d->loadWide, picture);
    int s[4], t[4];
    TapePlacement(d->resizeMode, w, h, FrameWidth, FrameHeight, s, t);
    const OMFRect whole{0, 0, w - 1, h - 1}, from{s[0], s[1], s[2], s[3]};
    const OMFRect to{t[0], t[1], t[2], t[3]}, frame{0, 0, FrameWidth - 1, FrameHeight - 1};
    auto* region = static_cast<uint8_t*>(d->loadRgb[1]);
    auto* placed = static_cast<uint8_t*>(d->loadRgb[2]);
    OMFCopyRect(picture, whole, false, from, false, region);
    const uint8_t* image = region;
    if (from.Width() != to.Width() || from.Height() != to.Height()) {
        // The frame's buffer serves as the resize's destination before it takes the frame.
        auto* resized = static_cast<uint8_t*>(d->loadFrameBuffer);
        OMFResize(region, resized, from.Width(), from.Height(), false, to.Width(), to.Height(),
                  false,
                  d->resizeMode == 0     ? 0
                  : d->resizeFilter == 0 ? 4
                  : d->resizeFilter == 1 ? 2
                                         : 0);
        std::memcpy(region, resized, size_t(to.Width()) * size_t(to.Height()) * 3);
    }
    OMFCopyRect(image, to, false, frame, false, placed);
    auto* out = static_cast<uint8_t*>(d->loadFrameBuffer);
    if (TapeFramestoreIsDeep()) {
        // 8-bit levels widened as the depth change widens them (x 257: 255 is 4095 x 16 + 15).
        const size_t fpx = size_t(FramesDepthToMemoryBytes(FrameDepth)),
                     stride = size_t(FramesDepthToStride(FrameWidth, FrameDepth));
        for (int y = 0; y < FrameHeight; ++y) {
            const uint8_t* p = placed + size_t(y) * size_t(FrameWidth) * 3;
            uint8_t* q = out + size_t(y) * stride;
            for (int x = 0; x < FrameWidth; ++x, p += 3, q += fpx) {
                for (int c = 0; c < 3; ++c) {
                    const uint16_t v = uint16_t(p[c] * 257);
                    std::memcpy(q + 2 * c, &v, 2);
                }
                if (fpx == 8) std::memset(q + 6, 0, 2);
            }
        }
        return;
    }
    const size_t px = TapeFramePixelBytes();
    for (size_t i = 0, n = size_t(FrameWidth) * size_t(FrameHeight); i < n; ++i) {
        std::memcpy(out + px * i, placed + 3 * i, 3);
        if (px == 4) out[px * i + 3] = 0;
    }
}

// The helper thread of a transfer: stopped and joined whenever the task leaves its body, at the
// end, at a failure, or when an abort's stop request unwinds it, so that nothing of the helper
// outlives the task that owns the buffers.
class TapeHelper {
public:
    template <class Body>
    TapeHelper(TapeRelay& relay, Body body) : relay_(relay) {
        try {
            thread_ = std::thread(body);
        } catch (const std::system_error& e) {
            std::snprintf(failure, sizeof failure, "%s", e.what());
            relay_.Stop();
        }
    }
    ~TapeHelper() { Stop(); }
    TapeHelper(const TapeHelper&) = delete;
    TapeHelper& operator=(const TapeHelper&) = delete;
    // Waits until the helper has moved what it was given.
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    void Stop() {
        relay_.Stop();
        Join();
    }
    // What made the helper stop short, empty when nothing did; read after Join.
    char failure[256] = "";

private:
    TapeRelay& relay_;
    std::thread thread_;
};

// The framestore's side of a save, on the helper thread: each frame's record into its buffer.
void TapeSaveReads(TapeDeviceRecord* d, TapeRelay* relay, TapeHelper* helper) {
    const ClipRecord* clip = d->saveClip;
    try {
        for (int i = 0; i < d->saveFrames && relay->Acquire(i); ++i) {
            void* record = d->saveBuffers[i % TAPE_RELAY_SLOTS];
            const bool read =
                d->saveCompat ? ReadFrameAside(clip->table[i].No, d->saveFrameBuffer).result == 0
                              : ReadDataFrame(record, clip->table[i].No) >= 0;
            if (!read) {
                std::snprintf(helper->failure, sizeof helper->failure,
                              "the frame could not be read");
                break;
            }
            if (d->saveCompat)
                TapeFrameToRgb(static_cast<uint8_t*>(d->saveFrameBuffer),
                               static_cast<uint8_t*>(record));
            relay->Publish(i);
        }
    } catch (const ErrorJump&) {
        std::snprintf(helper->failure, sizeof helper->failure, "%s", ErrorLastText());
    }
    relay->End();
}

// The stream's side of a save: the helper reads frame i + 1 while frame i is written.
void TapeSaveFrames(void* arg) {
    auto* d = static_cast<TapeDeviceRecord*>(arg);
    TapeTaskSignals();
    ClipRecord* clip = d->saveClip;
    const auto start = std::chrono::steady_clock::now();
    TapeRelay relay(TAPE_RELAY_SLOTS);
    TapeHelper helper(relay, [d, &relay, &helper] { TapeSaveReads(d, &relay, &helper); });
    char failure[256] = "";
    for (int i = 0; i < d->saveFrames; ++i) {
        MpTaskCheckStop();
        TapeProgress(591, clip, d->saveFrames, i, start);
        if (!relay.Take(i)) break; // the helper's failure, told below
        if (TapeWriteBlocks(d->saveFd, d->saveBuffers[i % TAPE_RELAY_SLOTS],
                            size_t(d->saveRecordSize), size_t(d->blockSize)) != 0) {
            std::snprintf(failure, sizeof failure, "%s", std::strerror(errno));
            break;
        }
        relay.Release(i);
    }
    helper.Stop();
    if (failure[0] || helper.failure[0])
        MessageBackground(TapeMenu, 595, failure[0] ? failure : helper.failure);
    MessageBackground(TapeMenu, 594, clip->shortName);
    clip->state = int16_t(d->savedState);
    d->saveFinished.store(1, std::memory_order_release);
}

// The framestore's side of a load, on the helper thread: each record read goes to its frame,
// in order, and only then loses its pending flag.
void TapeLoadWrites(TapeDeviceRecord* d, TapeRelay* relay, TapeHelper* helper) {
    ClipRecord* clip = d->loadClip;
    try {
        for (int j = 0; j < d->loadCount && relay->Take(j); ++j) {
            void* record = d->readBuffers[j % TAPE_RELAY_SLOTS];
            ClipFrameRecord& entry = clip->table[j];
            bool written;
            if (!d->loadConvert) {
                written = WritePackFrame(record, entry.No, ProxyType, d->proxyBuffer) >= 0;
            } else {
                TapeConvertRecord(d, record);
                written = WriteFrameAside(entry.No, d->loadFrameBuffer, d->proxyBuffer).result == 0;
            }
            if (!written) {
                std::snprintf(helper->failure, sizeof helper->failure,
                              "the frame could not be written");
                relay->Stop();
                return;
            }
            // Released after the frame is written: the main thread, which saves the reels with
            // only the frames whose flag is clear, reads it while this task goes on.
            std::atomic_ref<uint32_t>(entry.flags).store(0, std::memory_order_release);
            relay->Release(j);
        }
    } catch (const ErrorJump&) {
        std::snprintf(helper->failure, sizeof helper->failure, "%s", ErrorLastText());
        relay->Stop();
    }
}

// The stream's side of a load: record i + 1 is read while the helper writes record i. The
// tape is read in sequence; records before the start frame are read and dropped.
void TapeLoadFrames(void* arg) {
    auto* d = static_cast<TapeDeviceRecord*>(arg);
    TapeTaskSignals();
    ClipRecord* clip = d->loadClip;
    const int total = d->loadStart + d->loadCount;
    const auto start = std::chrono::steady_clock::now();
    TapeRelay relay(TAPE_RELAY_SLOTS);
    TapeHelper helper(relay, [d, &relay, &helper] { TapeLoadWrites(d, &relay, &helper); });
    char failure[256] = "";
    for (int i = 0; i < total; ++i) {
        MpTaskCheckStop();
        TapeProgress(597, clip, total, i, start);
        const int j = i - d->loadStart;
        if (j >= 0 && !relay.Acquire(j)) break; // the helper's failure, told below
        if (TapeReadBlocks(d->loadFd, d->readBuffers[std::max(j, 0) % TAPE_RELAY_SLOTS],
                           size_t(d->tapeRecordSize), size_t(d->blockSize)) != 0) {
            std::snprintf(failure, sizeof failure, "%s",
                          errno ? std::strerror(errno) : "the tape ends");
            break;
        }
        if (j >= 0) relay.Publish(j);
    }
    // The records read so far are written before the load ends, whatever ended the reading.
    relay.End();
    helper.Join();
    if (failure[0] || helper.failure[0]) {
        MessageBackground(TapeMenu, 601, failure[0] ? failure : helper.failure);
        d->loadFailed = 1;
        d->loadFinished.store(1, std::memory_order_release);
        return;
    }
    // Told by the main thread once the load is closed, after the reels are kept: a word of the
    // task's own would be in the log before the clip is on disk.
    clip->state = 0;
    d->loadFinished.store(1, std::memory_order_release);
}

// A numbered error raised inside a task ends the transfer as a failure does: a background
// message, the clip's state back, and the finished flag set last, so that the idle check closes
// the device (an abort's stop request passes through to the task's entry).
void TapeSaveTask(void* arg) {
    auto* d = static_cast<TapeDeviceRecord*>(arg);
    try {
        TapeSaveFrames(arg);
    } catch (const ErrorJump&) {
        MessageBackground(TapeMenu, 595, ErrorLastText());
        MessageBackground(TapeMenu, 594, d->saveClip->shortName);
        d->saveClip->state = int16_t(d->savedState);
        d->saveFinished.store(1, std::memory_order_release);
    }
}

void TapeLoadTask(void* arg) {
    auto* d = static_cast<TapeDeviceRecord*>(arg);
    // The tape is read at a priority that does not decay, so that a long load keeps the drive
    // streaming; where the system refuses it the load goes on at the ordinary one.
    if (MpSetTaskPriority(0) != 0) std::printf("Tape Load NDPRI failed.\n");
    try {
        TapeLoadFrames(arg);
    } catch (const ErrorJump&) {
        MessageBackground(TapeMenu, 601, ErrorLastText());
        d->loadFailed = 1;
        d->loadFinished.store(1, std::memory_order_release);
    }
}

// The second format's tasks move no frames.
void TapeSaveTar(void* arg) {
    auto* d = static_cast<TapeDeviceRecord*>(arg);
    std::printf("TAR Format not supported yet\n");
    d->saveClip->state = int16_t(d->savedState);
    d->saveFinished.store(1, std::memory_order_release);
}

// A load that moves no frame ends as a read that failed at once: the idle check takes the clip,
// none of whose frames holds a picture, off the reels and gives its frames back. Left there, it
// would show a length the desktop's save, which keeps only frames written, does not keep.
void TapeLoadTar(void* arg) {
    auto* d = static_cast<TapeDeviceRecord*>(arg);
    std::printf("TAR Format not supported yet\n");
    d->loadClip->state = 0;
    d->loadFailed = 1;
    d->loadFinished.store(1, std::memory_order_release);
}

// Ends a load's clip at its first frame still pending: the frames read stay, the others go
// back to the framestore, and a clip with none left leaves the reels.
void TapeTrimLoad(TapeDeviceRecord& d) {
    ClipRecord* clip = d.loadClip;
    if (!clip) return;
    clip->state = 0;
    int n = 0;
    while (n < clip->Frames && !(clip->table[n].flags & CLIP_FRAME_PENDING))
        ++n;
    for (int i = n; i < clip->Frames; ++i)
        decFrameRef(clip->table[i].No);
    clip->Frames = n;
    if (n == 0) ReelRemoveEmptyClips();
    ReelReDraw = 1;
    d.loadClip = nullptr;
}

void TapeFreeLoad(TapeDeviceRecord& d) {
    for (void*& b : d.readBuffers)
        TapeFree(b);
    TapeFree(d.proxyBuffer);
    TapeFree(d.loadFrameBuffer);
    for (void*& b : d.loadRgb)
        TapeFree(b);
    TapeFree(d.loadWide);
}

void TapeFreeSave(TapeDeviceRecord& d) {
    for (void*& b : d.saveBuffers)
        TapeFree(b);
    TapeFree(d.saveFrameBuffer);
}

// An unpacked frame buffer of a task's own (its read also packs in it).
size_t TapeFrameBufferBytes() {
    return std::max({FrameBufferSize, size_t(FrameByteSizeIO), FramePageSize});
}

void TapeRedraw() {
    if (GraphicsInitFlag) MenuDisplay();
}

} // namespace

int TapeConfig(const char* line) {
    return ConfigParseCommands(line, TapeCommands);
}

namespace {

void TapeNameDraw() {
    if (!MenuItem || !TapeCurrent()) return;
    if (!(MenuItem->flags & MENU_ITEM_POPUP_LIST))
        for (const TapeDeviceRecord& d : Tape)
            if (d.configured) MenuAddPopup(MenuItem, d.label);
    MenuItem->state = int16_t(std::clamp(int(tapeCurDev), 0, MenuItem->stateCount - 1));
    MenuDrawItemTitle(MenuItem->labels[MenuItem->state]);
}

void TapeNamePick() {
    if (TapeCurrent()) MenuPickRect();
}

void TapeLoadFramesDraw() {
    char title[64];
    TapeLoadFramesTitle(TapeLoadFramesNumeric.value, title, sizeof title);
    MenuDrawItemTitle(title);
}

TextFieldRecord TapeNameString = {TapeName, 200, 0, TapeDeviceNameChanged};

#define PHASED_SETTINGS reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(TapeNumberChanged))
void TapeNumberChanged(int phase) {
    if (phase == 3 || phase == 2 || phase == 5 || phase == 6) TapeSettingsChanged();
}

constexpr uint32_t TapeButton = 0x21a, TapeChoice = 0x213, TapeNumber = 0x226, TapeText = 0x28e;

} // namespace

MenuFunctionRecord TapeMenuFunctions[] = {
    {"TapeSave", MENU_TYPE_BUTTON, TapeButton, nullptr, TapeSave, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TapeLoad", MENU_TYPE_BUTTON, TapeButton, nullptr, TapeLoad, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TapeSaveActive", MENU_TYPE_BOOLEAN, 0x2, &TapeSaveActive, nullptr, nullptr, 1, nullptr,
     nullptr, nullptr},
    {"TapeLoadActive", MENU_TYPE_BOOLEAN, 0x2, &TapeLoadActive, nullptr, nullptr, 1, nullptr,
     nullptr, nullptr},
    {"TapeSaveAbort", MENU_TYPE_BUTTON, TapeButton, nullptr, TapeSaveAbort, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TapeLoadAbort", MENU_TYPE_BUTTON, TapeButton, nullptr, TapeLoadAbort, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TapeName", MENU_TYPE_INT, TapeChoice, &tapeCurDev, TapeDeviceChanged, nullptr, 0,
     TapeNameDraw, TapeNamePick, nullptr},
    {"TapeDeviceName", MENU_TYPE_TEXT, TapeText, &TapeNameString, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TapeFormat", MENU_TYPE_INT, TapeChoice, &TapeFormat, TapeSettingsChanged, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"Tape40Compat", MENU_TYPE_BOOLEAN, TapeChoice, &Tape40Compat, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"TapeFileFormat", MENU_TYPE_INT, TapeChoice, &TapeFileFormat, TapeSettingsChanged, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"TapeBlockSize", MENU_TYPE_INT, TapeNumber, &TapeBlockSizeNumeric, PHASED_SETTINGS, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"TapeLoadStartFrame", MENU_TYPE_INT, TapeNumber, &TapeLoadStartFrameNumeric, PHASED_SETTINGS,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TapeLoadFrames", MENU_TYPE_INT, TapeNumber, &TapeLoadFramesNumeric, PHASED_SETTINGS, nullptr,
     0, TapeLoadFramesDraw, MenuPickRect, nullptr},
    {"TapeResize", MENU_TYPE_INT, TapeChoice, &TapeResize, TapeSettingsChanged, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TapeResizeFilter", MENU_TYPE_INT, TapeChoice, &TapeResizeFilter, TapeSettingsChanged, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
#undef PHASED_SETTINGS

void TapeInit() {
    TapeInterrupted = MpTaskCheckStop;
    TapeDeviceChanged();
}

int TapeCheckActive() {
    for (const TapeDeviceRecord& d : Tape)
        if (d.configured && (d.loadFd >= 0 || d.saveFd >= 0)) return 1;
    return 0;
}

void TapeCheckUnInit() {
    if (TapeCheckActive()) Error(640);
}

void TapeUnInit() {
    TapeDeviceRecord* d = TapeCurrent();
    if (!d) return;
    if (MpIsTaskRunning(d->loadTask)) MpDestroyTask(d->loadTask);
    if (MpIsTaskRunning(d->saveTask)) MpDestroyTask(d->saveTask);
}

void TapeCheckIdle() {
    for (int i = 0; i < TAPE_MAX_DEVICES; ++i) {
        TapeDeviceRecord& d = Tape[i];
        if (!d.configured) continue;
        if (d.loadFinished.load(std::memory_order_acquire)) {
            MpWaitTask(d.loadTask);
            TapeClose(d.loadFd);
            d.loadFinished = 0;
            const ClipRecord* loaded = d.loadFailed ? nullptr : d.loadClip;
            char name[CLIP_SHORT_NAME_SIZE] = "";
            if (loaded) std::snprintf(name, sizeof name, "%s", loaded->shortName);
            // A read that failed ends the load as an abort does: the frames read are kept.
            if (d.loadFailed) TapeTrimLoad(d);
            d.loadFailed = 0;
            d.loadClip = nullptr;
            TapeFreeLoad(d);
            ReelReDraw = 1;
            if (i == tapeCurDev) TapeLoadActive = 0;
            TapeRedraw();
            // The task's last word first, then the clip loaded (told here, so that the reels
            // are kept before it), so that the end is what stays shown.
            MessageCheck();
            if (loaded) {
                MessageBackground(TapeMenu, 600, name);
                MessageCheck();
            }
            MessageDisplay(598);
        }
        if (d.saveFinished.load(std::memory_order_acquire)) {
            MpWaitTask(d.saveTask);
            TapeClose(d.saveFd);
            d.saveFinished = 0;
            TapeFreeSave(d);
            ReelReDraw = 1;
            if (i == tapeCurDev) TapeSaveActive = 0;
            TapeRedraw();
            MessageCheck();
            MessageDisplay(592);
        }
    }
}

void TapeDeviceChanged() {
    TapeLoadActive = TapeSaveActive = 0;
    TapeDeviceRecord* d = TapeCurrent();
    if (!d) return;
    TapeBlockSizeNumeric.value = d->blockSize;
    TapeLoadStartFrameNumeric.value = d->loadStart + 1;
    TapeLoadFramesNumeric.value = d->loadFrames;
    TapeResize = d->resizeMode;
    TapeResizeFilter = d->resizeFilter;
    TapeFormat = d->format;
    TapeFileFormat = d->fileFormat;
    TapeLoadActive = MpIsTaskRunning(d->loadTask) ? 1 : 0;
    TapeSaveActive = MpIsTaskRunning(d->saveTask) ? 1 : 0;
    std::snprintf(TapeName, sizeof TapeName, "%s", d->path);
}

void TapeSettingsChanged() {
    TapeDeviceRecord* d = TapeCurrent();
    if (!d) return;
    if (MpIsTaskRunning(d->loadTask) || MpIsTaskRunning(d->saveTask)) {
        TapeDeviceChanged(); // the page shows the values still in force
        Error(638);
    }
    d->blockSize = std::max(1, TapeBlockSizeNumeric.value);
    d->loadStart = TapeLoadStartFrameNumeric.value - 1;
    d->loadFrames = TapeLoadFramesNumeric.value;
    d->resizeMode = TapeResize;
    d->resizeFilter = TapeResizeFilter;
    d->format = std::clamp(int(TapeFormat), 0, 1);
    d->fileFormat = TapeFileFormat;
}

void TapeDeviceNameChanged(const char* text) {
    TapeDeviceRecord* d = TapeCurrent();
    if (!d) return;
    if (MpIsTaskRunning(d->loadTask) || MpIsTaskRunning(d->saveTask)) Error(638);
    std::snprintf(d->path, sizeof d->path, "%s", text ? text : "");
}

void TapeSaveClip(ClipRecord* clip) {
    TapeDeviceRecord* dp = TapeCurrent();
    if (!dp) Error(631);
    TapeDeviceRecord& d = *dp;
    if (MpIsTaskRunning(d.saveTask) || d.saveFd >= 0) Error(639);
    TapeMenu = MenuCurrent;
    MessageDisplay(590, clip->shortName, d.label);
    // A drive is opened as it is; any other path is a plain file, made when missing and written
    // from its start, never truncated. A drive on a serial line never becomes the program's
    // controlling terminal, whose hangup would end the program.
    const bool device = std::strncmp(d.path, "/dev", 4) == 0;
    d.saveFd = device ? open(d.path, O_RDWR | O_CLOEXEC | O_NOCTTY)
                      : open(TapeOpenPath(d), O_RDWR | O_CREAT | O_CLOEXEC, LibraryPermissions);
    if (d.saveFd < 0) ErrorUnix("%s", d.path);
    d.saveCompat = Tape40Compat ? 1 : 0;
    d.saveRecordSize =
        d.saveCompat ? int(TapeRgbRecord()) : int((FrameDataSize + 1023) / 1024 * 1024);
    d.saveIOSize = int(FrameByteSizeIO);
    d.saveFrames = clip->Frames;
    d.saveClip = clip;
    d.savedState = clip->state;
    TapeHeader h;
    h.magic = FrameDepth == 3 || FrameDepth == 4 || d.saveCompat ? TAPE_MAGIC_COMPAT : TAPE_MAGIC;
    h.frames = clip->Frames;
    h.width = FrameWidth;
    h.height = FrameHeight;
    h.recordSize = d.saveRecordSize;
    std::snprintf(h.name, sizeof h.name, "%.63s", clip->name);
    h.format = TapeFormat;
    h.fileFormat = TapeFileFormat;
    h.depth = FrameDepth;
    uint8_t header[TAPE_HEADER_SIZE];
    TapeHeaderWrite(h, header);
    TapeFreeSave(d);
    if (TapeWriteBlocks(d.saveFd, header, TAPE_HEADER_SIZE, TAPE_HEADER_SIZE) != 0) {
        const int e = errno;
        TapeClose(d.saveFd);
        errno = e;
        ErrorUnix("%s", d.path);
    }
    for (void*& b : d.saveBuffers)
        b = TapeAllocate(size_t(std::max(d.saveIOSize, d.saveRecordSize)), &d.saveFd);
    if (d.saveCompat) d.saveFrameBuffer = TapeAllocate(TapeFrameBufferBytes(), &d.saveFd);
    clip->state = 3;
    d.saveFinished = 0;
    MpCreateTask(d.saveTask, d.format == 1 ? "Tape Save TAR" : "Tape Save PYREL",
                 d.format == 1 ? TapeSaveTar : TapeSaveTask, &d);
    if (d.saveTask->tid == UNUSED_TASK_ID && !d.saveFinished) { // the task table is full
        clip->state = int16_t(d.savedState);
        TapeClose(d.saveFd);
        TapeFreeSave(d);
        ErrorAbort();
    }
    TapeSaveActive = 1;
    ReelReDraw = 1;
    if (GraphicsInitFlag) CursorChange(1);
}

void TapeLoadAt(int reel, int position) {
    TapeDeviceRecord* dp = TapeCurrent();
    if (!dp) Error(631);
    TapeDeviceRecord& d = *dp;
    if (MpIsTaskRunning(d.loadTask) || d.loadFd >= 0) Error(639);
    TapeMenu = MenuCurrent;
    MessageDisplay(596, d.label);
    d.loadFd = open(std::strncmp(d.path, "/dev", 4) == 0 ? d.path : TapeOpenPath(d),
                    O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (d.loadFd < 0) ErrorUnix("%s", d.path);
    uint8_t bytes[TAPE_HEADER_SIZE];
    if (TapeReadBlocks(d.loadFd, bytes, TAPE_HEADER_SIZE, TAPE_HEADER_SIZE) != 0) {
        const int e = errno;
        TapeClose(d.loadFd);
        errno = e ? e : EIO;
        ErrorUnix("%s", d.path);
    }
    TapeHeader h;
    if (TapeHeaderRead(bytes, &h) != 0) {
        TapeClose(d.loadFd);
        char version[32] = "";
        if (h.magic == TAPE_MAGIC || h.magic == TAPE_MAGIC_COMPAT)
            std::snprintf(version, sizeof version, " (version %g)", double(h.version));
        Error(635, version);
    }
    d.tapeWidth = h.width, d.tapeHeight = h.height, d.tapeDepth = h.depth;
    d.tapeRecordSize = h.recordSize;
    d.tapeFrames = h.frames;
    d.format = h.format;
    d.fileFormat = h.fileFormat;
    d.loadCount = d.loadFrames ? d.loadFrames : d.tapeFrames - d.loadStart;
    if (d.loadStart >= d.tapeFrames || d.loadCount <= 0 ||
        int64_t(d.loadStart) + d.loadCount > d.tapeFrames) {
        TapeClose(d.loadFd);
        Error(642, d.tapeFrames);
    }
    // Records of the framestore's own size and depth go in as they are; others are converted
    // and placed, into a framestore of 8 or 12 bits. Only a depth code the page has no
    // conversion for is refused (the header's check keeps such a tape out already).
    d.loadConvert =
        d.tapeWidth != FrameWidth || d.tapeHeight != FrameHeight || d.tapeDepth != FrameDepth;
    if (d.format == 0 && d.loadConvert && !TapeDepthConverts(d.tapeDepth)) {
        TapeClose(d.loadFd);
        Error(634, d.tapeWidth, d.tapeHeight, d.tapeDepth);
    }
    TapeFreeLoad(d);
    if (getNbAvailableFrames() < d.loadCount) {
        TapeClose(d.loadFd);
        Error(109);
    }
    for (void*& b : d.readBuffers)
        b = TapeAllocate(
            std::max({size_t(d.tapeRecordSize), FrameBufferSize, size_t(FrameByteSizeIO)}),
            &d.loadFd);
    d.proxyBuffer = TapeAllocate(std::max<size_t>(ProxyBufferSize, 1), &d.loadFd);
    if (d.loadConvert && d.format == 0) {
        const size_t tape = size_t(d.tapeWidth) * size_t(d.tapeHeight) * 3;
        const size_t frame = size_t(FrameWidth) * size_t(FrameHeight) * 3;
        d.loadFrameBuffer =
            TapeAllocate(std::max(TapeFrameBufferBytes(), std::max(tape, frame)), &d.loadFd);
        d.loadRgb[0] = TapeAllocate(tape, &d.loadFd);
        d.loadRgb[1] = TapeAllocate(std::max(tape, frame), &d.loadFd);
        d.loadRgb[2] = TapeAllocate(frame, &d.loadFd);
        if (TapeDepthIsWide(d.tapeDepth))
            d.loadWide = TapeAllocate(TapeWideBytes(d.tapeWidth, d.tapeHeight), &d.loadFd);
    }
    ClipRecord* clip = ReelAllocateClip(reel, d.loadCount, position);
    // The tape's clip name, numbered when a clip on the reels holds it already (a tape loaded
    // twice), so that the operator, the desktop and the libraries tell the two apart.
    ClipNameNew(clip, h.name, nullptr, "Tape_Load");
    for (int i = 0; i < clip->Frames; ++i) {
        clip->table[i].No = allocFreeFrame();
        clip->table[i].flags = CLIP_FRAME_PENDING;
    }
    clip->state = 2;
    d.loadClip = clip;
    d.loadFinished = 0;
    d.loadFailed = 0;
    MpCreateTask(d.loadTask, d.format == 1 ? "Tape Load TAR" : "Tape Load PYREL",
                 d.format == 1 ? TapeLoadTar : TapeLoadTask, &d);
    if (d.loadTask->tid == UNUSED_TASK_ID && !d.loadFinished) { // the task table is full
        TapeClose(d.loadFd);
        TapeFreeLoad(d);
        for (int i = 0; i < clip->Frames; ++i)
            clip->table[i].flags |= CLIP_FRAME_PENDING;
        TapeTrimLoad(d);
        ErrorAbort();
    }
    short r = 0, p = 0;
    if (ReelFindClip(clip, &r, &p)) ReelCenterClip(r, p, 0);
    TapeLoadActive = 1;
    if (GraphicsInitFlag) CursorChange(1);
}

void TapeSave() {
    TapeDeviceRecord* d = TapeCurrent();
    if (!d) Error(631);
    if (MpIsTaskRunning(d->saveTask) || d->saveFd >= 0) Error(639);
    if (!ClipSelect(ROLE_FRONT, CLIP_SELECT_CLEAR) || !FrontClipPtr) ErrorAbort();
    TapeSaveClip(FrontClipPtr);
}

void TapeLoad() {
    TapeDeviceRecord* d = TapeCurrent();
    if (!d) Error(631);
    if (MpIsTaskRunning(d->loadTask) || d->loadFd >= 0) Error(639);
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_CLEAR)) ErrorAbort();
    TapeLoadAt(DestinationReel, DestinationClip);
}

void TapeSaveAbort() {
    TapeDeviceRecord* d = TapeCurrent();
    if (d && (MpIsTaskRunning(d->saveTask) || d->saveFd >= 0)) {
        MpDestroyTask(d->saveTask);
        TapeFreeSave(*d);
        MessageDisplay(593);
        TapeClose(d->saveFd);
        d->saveFinished = 0;
        if (d->saveClip) d->saveClip->state = int16_t(d->savedState);
        ReelReDraw = 1;
    }
    TapeSaveActive = 0;
}

void TapeLoadAbort() {
    TapeDeviceRecord* d = TapeCurrent();
    if (d && (MpIsTaskRunning(d->loadTask) || d->loadFd >= 0)) {
        MpDestroyTask(d->loadTask);
        TapeFreeLoad(*d);
        MessageDisplay(599);
        TapeClose(d->loadFd);
        d->loadFinished = 0;
        d->loadFailed = 0;
        TapeTrimLoad(*d);
    }
    TapeLoadActive = 0;
}

void TapeLoadFramesTitle(int frames, char* title, int size) {
    if (frames == 0)
        std::snprintf(title, size_t(size), "Frames All");
    else
        std::snprintf(title, size_t(size), "Frames %d", frames);
}

void TapeResetDevices() {
    for (TapeDeviceRecord& d : Tape) {
        if (d.loadTask && MpIsTaskRunning(d.loadTask)) MpDestroyTask(d.loadTask);
        if (d.saveTask && MpIsTaskRunning(d.saveTask)) MpDestroyTask(d.saveTask);
        TapeClose(d.loadFd);
        TapeClose(d.saveFd);
        TapeFreeLoad(d);
        TapeFreeSave(d);
        d.configured = 0;
        d.loadClip = d.saveClip = nullptr;
        d.loadFinished = d.saveFinished = 0;
        d.loadStart = d.loadFrames = 0;
    }
    TapeTotalDevices = 0;
    tapeCurDev = 0;
}

void TapePlacement(int mode, int w, int h, int W, int H, int source[4], int destination[4]) {
    int* s = source;
    int* t = destination;
    s[0] = 0, s[1] = 0, s[2] = w - 1, s[3] = h - 1;
    t[0] = 0, t[1] = 0, t[2] = W - 1, t[3] = H - 1;
    // Halves truncate toward zero; the ratios are single precision; a rounding adds 0.5 in
    // double precision.
    const float rw = float(W) / float(w), rh = float(H) / float(h);
    auto centre = [](int big, int small, int* from, int* to) {
        *from = (big - small) / 2;
        *to = *from + small - 1;
    };
    if (mode == 1) { // fit: the whole picture, the other side black
        if (rh < rw) {
            const int u = int(double(float(w) * rh) + 0.5);
            centre(W, u, &t[0], &t[2]);
        } else {
            const int u = int(double(float(h) * rw) + 0.5);
            centre(H, u, &t[1], &t[3]);
        }
    } else if (mode == 2) { // fill: the whole frame, the picture's overhang cut
        if (rh < rw) {
            const int v = int(double(float(H) / rw) + 0.5);
            centre(h, v, &s[1], &s[3]);
        } else {
            const int v = int(double(float(W) / rh) + 0.5);
            centre(w, v, &s[0], &s[2]);
        }
    } else { // centre: pixel for pixel, cut or bordered
        if (W < w)
            centre(w, W, &s[0], &s[2]);
        else
            centre(W, w, &t[0], &t[2]);
        if (H < h)
            centre(h, H, &s[1], &s[3]);
        else
            centre(H, h, &t[1], &t[3]);
    }
}
