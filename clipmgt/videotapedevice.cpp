// The video-tape archiving device: positions on the tape from its origin timecode, data segments
// through the video-tape coder, video segments cached and moved in runs. See videotapedevice.h.
#include "clipmgt/videotapedevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "archive/archivehooks.h"
#include "archive/devicedata.h"
#include "archive/filedevice.h"
#include "archive/slate.h"
#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "frame/framesdepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "video/vtr.h"
#include "video/vtrcapture.h"
#include "video/vtrpage.h"
#include "video/vtrstatus.h"
#include "video/vtrtimecode.h"

int VideoTapeDevice::initialTimecodeH = 0, VideoTapeDevice::initialTimecodeM = 0;
int VideoTapeDevice::initialTimecodeS = 0, VideoTapeDevice::initialTimecodeF = 0;
int VideoTapeDevice::savedStopOnExit_ = 1;

namespace {

constexpr int kTempReel = 17;
constexpr unsigned long kArea2 = 5400;
constexpr int kTries = 3;
constexpr unsigned long kGrabGap = 301;
constexpr int kBlackFrame = 9;
// What an AIFF file of 16-bit sound adds to its sound bytes: the FORM, COMM and SSND headers.
constexpr unsigned kAiffHeaderBytes = 54;

// Whether PushVtr entered the VTR page: without its menu file nothing is entered, and PopVtr
// then leaves the page it finds in place.
bool VtrPagePushed = false;
// PushVtr calls not yet ended by PopVtr: while one is open the device is moving the tape, and
// the clip library page drawn meanwhile (as the VTR page is left) must not read the archive.
int VtrPageDepth = 0;

void PushVtr() {
    ++VtrPageDepth;
    VtrStart();
    const int depth = MenuStackPointer;
    PushMenuByName("ClipMgtVtrDevice");
    VtrPagePushed = MenuStackPointer > depth;
    MenuDisplay();
    CursorChange(0);
    VtrVideoIdle();
}

void PopVtr() {
    struct Ended {
        ~Ended() { VtrPageDepth = std::max(0, VtrPageDepth - 1); }
    } ended;
    if (VtrPagePushed) PushMenu(-1);
    VtrPagePushed = false;
    MenuDisplay();
    VtrEnd();
    CursorChange(0);
}

// The timecode `frames` on from the origin.
void At(unsigned long frames, int* h, int* m, int* s, int* f) {
    VtrTimeCodeAdd(h, m, s, f, VideoTapeDevice::initialTimecodeH, VideoTapeDevice::initialTimecodeM,
                   VideoTapeDevice::initialTimecodeS, VideoTapeDevice::initialTimecodeF, 0, 0, 0,
                   int(frames));
}

// The temporary clips made and not yet deleted.
std::vector<ClipRecord*> TempClips;

// A temporary clip on reel 17, made the destination.
ClipRecord* TempClip() {
    DestinationReel = kTempReel;
    ClipRecord* clip = ReelAllocateClip(kTempReel, 0, -1);
    if (clip) TempClips.push_back(clip);
    return clip;
}

// A buffer for one frame's read or write through the framestore, which stamps and reads the
// slot's identity past the picture: larger than the coder's frame.
std::vector<uint8_t> FrameIoBuffer(size_t pictureBytes) {
    return std::vector<uint8_t>(
        std::max({pictureBytes, size_t(FrameBufferSize), size_t(FrameByteSizeIO)}), 0);
}

void DeleteClip(ClipRecord* clip) {
    TempClips.erase(std::remove(TempClips.begin(), TempClips.end(), clip), TempClips.end());
    short reel, pos;
    if (clip && ReelFindClip(clip, &reel, &pos)) ClipDelete(reel, pos);
}

// Runs a transfer of the device. Should a numbered error still jump out of it (the framestore's,
// an error raised while the page is drawn again), the VTR page it showed is left and its
// temporary clips deleted on the way out: nothing of the transfer stays on reel 17 or on the
// menu stack.
template <class R, class Body>
R Transfer(Body body) {
    const int depth = VtrPageDepth;
    try {
        return body();
    } catch (const ErrorJump&) {
        while (VtrPageDepth > depth) {
            try {
                PopVtr();
            } catch (const ErrorJump&) {
            }
        }
        for (ClipRecord* clip : std::vector<ClipRecord*>(TempClips))
            DeleteClip(clip);
        throw;
    }
}

// Appends an entry holding the frame; the clip owns one reference of it.
void Append(ClipRecord* clip, int frame) {
    ClipAllocateFrames(clip, 1);
    ClipFramePtr->No = frame;
}

// Appends an entry holding the frame with one more reference.
void AppendShared(ClipRecord* clip, int frame) {
    if (frame > kBlackFrame) incFrameRef(frame);
    Append(clip, frame);
}

const char* const kDumpTexts[] = {"USER ABORTED.", "VTR ABORTED.", "DUPLICATED FRAMES."};
const char* const kCaptureTexts[] = {"USER ABORTED.", "VTR ABORTED.", "DROPPED FRAMES."};

// The text of the numbered error the VTR raised during the last transfer ("" when none did).
std::string RaisedText;

// Runs a VTR transfer (its result: 0 done, 1 the operator, 2 the deck, 3 frames). A numbered
// error raised inside it (a deck that stopped answering, a reply cut short or garbled) does not
// jump past the device: the VTR is put back at rest as the main loop's recovery does, the
// error's text is kept for the device error, and the transfer counts as failed by the deck, so
// that the archive undoes what it began (the temporary clip, the VTR page, the frames taken) and
// reports it. A silent abort is the operator's.
template <class Transfer>
int Guarded(Transfer transfer) {
    RaisedText.clear();
    try {
        return transfer();
    } catch (const ErrorJump& e) {
        RaisedText = e.number ? ErrorLastText() : "";
        try {
            VtrError();
        } catch (const ErrorJump&) {
        }
        Log("ClipMgt : VTR transfer ended by error %d: %s\n", e.number, RaisedText.c_str());
        return e.number ? 2 : 1;
    }
}

// The device error of a failed transfer, "<what> USER ABORTED." and so on by the VTR result,
// or "<what>: <text>" with the text of the error the VTR raised; the error value.
long TransferError(int code, const char* what, const char* const* texts, int result) {
    if (!RaisedText.empty())
        ArchivingDevice::setError(code, "%s: %s", what, RaisedText.c_str());
    else if (result >= 1 && result <= 3)
        ArchivingDevice::setError(code, "%s %s", what, texts[result - 1]);
    else
        ArchivingDevice::setError(code, "%s", "");
    return long(ARCH_FAIL);
}

long DumpError(const char* what, int result) {
    return TransferError(ERROR_WRITE, what, kDumpTexts, result);
}

long CaptureError(const char* what, int result) {
    return TransferError(ERROR_READ, what, kCaptureTexts, result);
}

// A line on the console, at once.
template <class... A>
void ConsoleLine(const char* format, A... a) {
    std::printf(format, a...);
    std::fflush(stdout);
}

// Sets the device error; the error value.
long Fail(int code, const char* text) {
    ArchivingDevice::setError(code, "%s", text);
    return long(ARCH_FAIL);
}

} // namespace

void clipMgtSetVtrRange(int h, int m, int s, int f, long count, bool redraw) {
    auto set = [redraw](VtrTimecodeGroup& g, int gh, int gm, int gs, int gf) {
        int v[4] = {gh, gm, gs, gf};
        for (int i = 0; i < 4; ++i) {
            g.f[i].value = v[i];
            if (redraw) MenuUpdate(&g.f[i], 1);
        }
    };
    set(VtrRecIn, h, m, s, f);
    int oh, om, os, of;
    VtrTimeCodeAdd(&oh, &om, &os, &of, h, m, s, f, 0, 0, 0, int(count));
    set(VtrRecOut, oh, om, os, of);
    int dh, dm, ds, df;
    VtrTimeCodeAdd(&dh, &dm, &ds, &df, 0, 0, 0, 0, 0, 0, 0, int(count));
    set(VtrRecDur, dh, dm, ds, df);
}

VideoTapeDevice* VideoTapeDevice::open() {
    const char* name = VtrGetName();
    if (!name) {
        setError(ERROR_NO_DEVICE, "NO CURRENT VTR.");
        return nullptr;
    }
    savedStopOnExit_ = VtrStopOnExit;
    VtrStopOnExit = 0;
    PushVtr();
    bool popped = false;
    auto fail = [&](int code, const char* text) -> VideoTapeDevice* {
        if (!popped) PopVtr();
        VtrStopOnExit = savedStopOnExit_;
        setError(code, "%s", text);
        return nullptr;
    };
    // The deck's rewind and play, through a deck that may stop answering: an error the VTR
    // raises ends the opening as a failed one, the VTR page left and the VTR at rest.
    const int wound = Guarded([&] {
        archiveAuxMessage("Accessing %s.", name);
        archiveAuxMessage("Rewinding to beginning of archives.");
        // The deck asked directly, not through the location task: the task polls in real time, a
        // few times a second, while on a stepped clock the program counts its frames faster than
        // that, and the rewind's end and the origin's timecode would be read from a poll made
        // before the rewind (the origin then lies wherever the last transfer left the tape). The
        // page's end stops the task anyway.
        VtrLocationProcess(2);
        VtrRewind();
        if (!VtrAwaitStatus(VTR_REWIND, 0, 1)) return 1;
        VtrPlay();
        VtrPlay();
        if (!VtrAwaitStatus(4, 4, 0)) return 1;
        VtrLocationRequest(1);
        VtrPause();
        int h, m, s, f;
        VtrTimeCodeAdd(&h, &m, &s, &f, VtrHours, VtrMinutes, VtrSeconds, VtrFrames, 0, 1, 25, 0);
        initialTimecodeH = h;
        initialTimecodeM = m;
        initialTimecodeS = initialTimecodeF = 0;
        Log("ClipMgt : %s read at %02d:%02d:%02d:%02d, archive from %02d:%02d:00:00\n", name,
            VtrHours, VtrMinutes, VtrSeconds, VtrFrames, h, m);
        archiveAuxMessage("%s", "");
        return 0;
    });
    if (wound) return fail(ERROR_ABORTED, RaisedText.empty() ? "ABORTED." : RaisedText.c_str());
    PopVtr();
    popped = true;
    VideoTapeDevice* device = nullptr;
    try {
        device = new VideoTapeDevice(name, getCurrentPartitionManager(), FrameWidth, FrameHeight,
                                     FramesDepthToMemoryBytes(FrameDepth));
    } catch (const std::exception&) {
        return fail(ERROR_NO_MEMORY, "NO MEMORY FOR THE VTR DEVICE.");
    }
    setError(ERROR_NONE);
    return device;
}

VideoTapeDevice::VideoTapeDevice(const char* name, libio::PartitionManager* partition, int width,
                                 int height, int bytesPerPixel)
    : ArchivingDevice(name, partition, 0, nullptr), coder_(width, height, bytesPerPixel) {}

bool VideoTapeDevice::transferring() {
    return VtrPageDepth > 0;
}

VideoTapeDevice::~VideoTapeDevice() {
    VtrStopOnExit = savedStopOnExit_;
    setError(ERROR_NONE);
}

unsigned long VideoTapeDevice::format(long frames) {
    if (frames < 9001) return (unsigned long)Fail(ERROR_FORMAT, "VTR ARCHIVE TOO SHORT.");
    setError(ERROR_NONE);
    return (unsigned long)(frames - 9000);
}

unsigned long VideoTapeDevice::seek(Areas area, unsigned long position, IOTypes) {
    setError(ERROR_NONE);
    if (position == ARCH_NO_POSITION) return 0;
    if (area == AREA_SEGMENTS) position += kArea2;
    curArea_ = area;
    curPos_ = position;
    return position;
}

long VideoTapeDevice::getDataSegSize(unsigned bytes) const {
    return 3 * coder_.copyFrames(bytes);
}

long VideoTapeDevice::getAudioSegSize(long, unsigned bytes, AudioEncodingTypes) const {
    // The segment holds the clip's AIFF file, which is longer than its sound bytes by the file's
    // header: room for it is kept, or a file just past a set's size would run into the segment
    // after it on tape.
    return getDataSegSize(bytes + kAiffHeaderBytes + 4);
}

PoString VideoTapeDevice::getSegLocation(unsigned long firstBlock, unsigned long blocks) const {
    if (blocks == 0) return PoString("");
    int h, m, s, f;
    At(kArea2 + firstBlock, &h, &m, &s, &f);
    const long count = long(blocks) - 5;
    char text[64];
    std::snprintf(text, sizeof text, "At %02d:%02d:%02d:%02d - %ld frame%s", h, m, s, f, count,
                  count == 1 ? "" : "s");
    return PoString(text);
}

int VideoTapeDevice::dump(unsigned long position, long frames) {
    int h, m, s, f;
    At(position, &h, &m, &s, &f);
    int result = 2;
    RaisedText.clear();
    // A try ended by an error the VTR raised is not repeated: the deck has already been asked
    // again by the VTR's own retries.
    for (int t = 0; t < kTries && result != 0 && result != 1 && RaisedText.empty(); ++t) {
        result = Guarded([&] {
            clipMgtSetVtrRange(h, m, s, f, frames, true);
            VtrPlayIn.hours().value = h;
            VtrPlayIn.minutes().value = m;
            VtrPlayIn.seconds().value = s;
            VtrPlayIn.frames().value = f;
            return VtrDump(int(frames));
        });
    }
    return result;
}

int VideoTapeDevice::capture(unsigned long position, long frames, bool intoClip,
                             ClipRecord** clip) {
    int h, m, s, f;
    At(position, &h, &m, &s, &f);
    int result = 2;
    ClipRecord* got = nullptr;
    RaisedText.clear();
    for (int t = 0; t < kTries && result != 0 && result != 1 && RaisedText.empty(); ++t) {
        // A new clip's partial capture goes before the next try makes another.
        if (!intoClip && got) DeleteClip(got);
        got = nullptr;
        result = Guarded([&] {
            clipMgtSetVtrRange(h, m, s, f, frames, true);
            if (!intoClip) {
                DestinationReel = kTempReel;
                DestinationClip = -1;
            }
            got = VtrCapture(h, m, s, f, int(frames), intoClip ? 0 : 1);
            return VtrCaptureStatus;
        });
    }
    if (clip) *clip = got;
    return result;
}

long VideoTapeDevice::getSlateSegDevData(Slate** slates, long n, DeviceData*& data) {
    data = archiveSlateDevData(slates, n);
    setError(ERROR_NONE);
    return getSlateSegSize(n);
}

long VideoTapeDevice::writeSlateSeg(Slate** slates, long n) {
    return Transfer<long>([&]() -> long {
        if (n == 0) return 0;
        ClipRecord* clip = TempClip();
        for (long i = 0; i < n; ++i) {
            Slate* s = slates[i];
            if (!s || s->getType() != Slate::TYPE_FRAMES) continue;
            s->genSlateFrame(1);
            if (s->getSlateFrame() >= 0) AppendShared(clip, int(s->getSlateFrame()));
        }
        const long k = clip->Frames;
        PushVtr();
        archiveAuxMessage("Dumping slate segment.");
        const int result = k > 0 ? dump(curPos_, k) : 0;
        // The temporary clip goes before the page is drawn again as the VTR page is left.
        DeleteClip(clip);
        PopVtr();
        if (result) return DumpError("SLATE SEGMENT DUMP", result);
        archiveAuxMessage("%s", "");
        curPos_ += (unsigned long)(k + 150);
        setError(ERROR_NONE);
        return long(curPos_);
    });
}

long VideoTapeDevice::readSlateSeg(Slate** slates, long n, DeviceData* data) {
    return Transfer<long>([&]() -> long {
        if (n == 0) return 0;
        if (!archiveSlatesOfDevData(slates, n, data))
            return Fail(ERROR_READ, "SLATE TABLE DAMAGED.");
        long k = 0;
        for (long i = 0; i < n; ++i)
            k += slates[i]->getType() == Slate::TYPE_FRAMES;
        ClipRecord* clip = nullptr;
        if (k > 0) {
            PushVtr();
            archiveAuxMessage("Capturing slate segment.");
            const int result = capture(curPos_, k, false, &clip);
            if (result) {
                if (clip && clip->Frames > 0) DeleteClip(clip);
                PopVtr();
                return CaptureError("SLATE SEGMENT CAPTURE", result);
            }
            long j = 0;
            for (long i = 0; i < n && clip; ++i) {
                if (slates[i]->getType() != Slate::TYPE_FRAMES || j >= clip->Frames) continue;
                const int frame = clip->table[j++].No;
                incFrameRef(frame);
                slates[i]->setSlateFrame(frame);
            }
            // The temporary clip goes before the page is drawn again as the VTR page is left.
            DeleteClip(clip);
            PopVtr();
        }
        archiveAuxMessage("%s", "");
        curPos_ += (unsigned long)(k + 150);
        setError(ERROR_NONE);
        return long(curPos_);
    });
}

long VideoTapeDevice::writeDataSeg(void* buffer, unsigned bytes) {
    return Transfer<long>([&]() -> long {
        if (bytes == 0) return 0;
        addDataSegTrail(buffer, bytes);
        archiveAuxMessage("Encoding data segment.");
        ClipRecord* clip = TempClip();
        bool full = false;
        std::vector<uint8_t> io = FrameIoBuffer(coder_.frameBytes());
        // A frame equal to the one before (the blank runs at both ends of a copy) is that frame
        // again, with one more reference: the tape gets the same pictures, the framestore a frame
        // written once instead of each time.
        std::vector<uint8_t> last;
        int lastNo = -1;
        coder_.writeCopy(buffer, bytes, [&](const uint8_t* frame) {
            if (full) return;
            if (lastNo >= 0 && std::memcmp(last.data(), frame, last.size()) == 0) {
                AppendShared(clip, lastNo);
                return;
            }
            const int no = allocFreeFrame();
            if (no < 0) {
                full = true;
                return;
            }
            std::memcpy(io.data(), frame, coder_.frameBytes());
            WriteFrame(no, io.data());
            Append(clip, no);
            last.assign(frame, frame + coder_.frameBytes());
            lastNo = no;
        });
        if (full) {
            DeleteClip(clip);
            return Fail(ERROR_NO_SPACE, "NO FREE FRAMES FOR THE DATA SEGMENT.");
        }
        const long c = clip->Frames;
        for (int copy = 1; copy < 3; ++copy)
            for (long i = 0; i < c; ++i)
                AppendShared(clip, clip->table[i].No);
        PushVtr();
        archiveAuxMessage("Dumping data segment copies.");
        const int result = dump(curPos_, 3 * c);
        DeleteClip(clip);
        PopVtr();
        if (result) return DumpError("DATA SEGMENT DUMP", result);
        archiveAuxMessage("%s", "");
        curPos_ += (unsigned long)(3 * c);
        setError(ERROR_NONE);
        return long(curPos_);
    });
}

long VideoTapeDevice::readDataSeg(void* buffer, unsigned bytes) {
    return Transfer<long>([&]() -> long {
        if (bytes == 0) return 0;
        const long copy = coder_.copyFrames(bytes);
        const long c = copy - 150; // what is captured of a copy: up to its last 150 blank frames
        unsigned long t = curPos_;
        bool decoded = false;
        int blank = 0;
        std::vector<uint8_t> io = FrameIoBuffer(coder_.frameBytes());
        // The VTR page stays up from the first capture to the last decode: the copies and attempts
        // follow each other on the tape, and the page drawn away and back between them showed
        // nothing new.
        PushVtr();
        for (int n = 1; n <= 3 && !decoded; ++n, t += (unsigned long)copy) {
            // A copy whose first frames hold no alignment mark at all was never recorded: another
            // pass over it finds nothing more, so only a copy that aligns and fails to decode (a
            // dropout, a damaged set) is captured again.
            bool markFound = true;
            for (int attempt = 0; attempt < kTries && !decoded && markFound; ++attempt) {
                archiveAuxMessage("Capturing data segment copy %d.", n);
                ClipRecord* clip = nullptr;
                const int result = capture(t, c, false, &clip);
                if (result) {
                    if (clip && clip->Frames > 0) DeleteClip(clip);
                    PopVtr();
                    CaptureError("DATA SEGMENT CAPTURE", result);
                    return long(ARCH_FAIL);
                }
                archiveAuxMessage("Decoding data segment.");
                long next = 0;
                // The source ends with the captured clip: a short capture fails, never reads past.
                auto source = [&](uint8_t* frame) {
                    if (!clip || next >= clip->Frames) return false;
                    ReadFrame(clip->table[next++].No, io.data());
                    std::memcpy(frame, io.data(), coder_.frameBytes());
                    return true;
                };
                markFound = coder_.alignFrames(source);
                decoded = markFound && coder_.decodeBuffer(buffer, bytes, source);
                DeleteClip(clip);
            }
            if (!markFound) {
                ++blank;
                archiveAuxMessage("Data segment copy %d is blank.", n);
            }
        }
        PopVtr();
        if (!decoded && blank == 3) {
            archiveAuxMessage("The tape is blank."); // a short line: the area holds 21 characters
            return Fail(ERROR_READ, "CANNOT DECODE DATA SEGMENT.");
        }
        if (!decoded) return Fail(ERROR_READ, "CANNOT DECODE DATA SEGMENT.");
        archiveAuxMessage("%s", "");
        curPos_ += (unsigned long)(3 * copy);
        setError(ERROR_NONE);
        return long(curPos_);
    });
}

long VideoTapeDevice::writeVideoSeg(long* frames, long n, VideoEncodingTypes encoding, Slate*,
                                    DeviceData*& data) {
    auto* record = new DeviceDataVideo();
    record->ref();
    record->setEncoding(encoding);
    record->setNbTable(frames, n);
    record->setIdTable(1);
    data = record;
    if (n == 0) return 0;
    record->ref();
    if (addSegCacheEntry((unsigned long)getVideoSegSize(n, encoding), record) == ARCH_FAIL) {
        record->unref();
        return Fail(ERROR_WRITE, "TOO MANY SEGMENTS FOR ONE PASS.");
    }
    curPos_ += (unsigned long)getVideoSegSize(n, encoding);
    setError(ERROR_NONE);
    return long(curPos_);
}

long VideoTapeDevice::readVideoSeg(long* frames, long n, DeviceData* data) {
    if (n == 0) return 0;
    auto* recorded = dynamic_cast<DeviceDataVideo*>(data);
    if (!recorded || recorded->getNbFrames() < n)
        return Fail(ERROR_READ, "VIDEO SEGMENT RECORD DAMAGED.");
    // Capture list: -1 where the capture goes to the discard frame.
    std::vector<long> list(size_t(n), -1);
    for (long i = 0; i < n; ++i) {
        const long present = recorded->getTaggedFrameNb(i);
        if (present >= 0) {
            incFrameRef(int(present));
            frames[i] = present;
            continue;
        }
        const int fresh = allocFreeFrame();
        if (fresh < 0) {
            for (long j = 0; j < i; ++j)
                decFrameRef(int(frames[j]));
            return Fail(ERROR_NO_SPACE, "NO FREE FRAMES FOR THE VIDEO SEGMENT.");
        }
        recorded->tagFrameNb(fresh, i);
        frames[i] = list[size_t(i)] = fresh;
    }
    auto* entry = new DeviceDataVideo();
    entry->ref();
    entry->setNbTable(list.data(), n);
    if (addSegCacheEntry((unsigned long)getVideoSegSize(n, VIDEO_ENCODING_RAW), entry) ==
        ARCH_FAIL) {
        entry->unref();
        return Fail(ERROR_READ, "TOO MANY SEGMENTS FOR ONE PASS.");
    }
    curPos_ += (unsigned long)getVideoSegSize(n, VIDEO_ENCODING_RAW);
    setError(ERROR_NONE);
    return long(curPos_);
}

long VideoTapeDevice::writeAudioSeg(PoString audioFile, long* frames, long n, unsigned bytes,
                                    AudioEncodingTypes encoding, Slate*, DeviceData*& data) {
    auto* record = new DeviceDataAudio();
    record->ref();
    record->setEncoding(encoding);
    data = record;
    if (bytes != 0 && n == 0 && !*audioFile.text()) return 0;
    // The audio of a clip travels as its AIFF file, made by the audio transfer; without it
    // there is nothing to record.
    if (!archiveHooks.exportToAIFF)
        return Fail(ERROR_WRITE, "AUDIO SEGMENTS NEED THE AUDIO TRANSFER.");
    archiveAuxMessage("Dumping audio segment.");
    const char* tmp = archiveHooks.exportToAIFF(audioFile.text(), frames, n, bytes);
    if (!tmp || !*tmp) {
        ConsoleLine("ARCHIVE    : Error exporting to AIFF file\n");
        return Fail(ERROR_WRITE, "");
    }
    const std::string path = tmp;
    // The file's bytes and four more for the data segment's trail.
    std::vector<uint8_t> image;
    bool loaded = false;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            image.insert(image.end(), chunk, chunk + got);
        loaded = !std::ferror(f);
        std::fclose(f);
    } else {
        ConsoleLine("ARCHIVE    : Error opening file %s\n", path.c_str());
    }
    if (std::remove(path.c_str()) != 0)
        ConsoleLine("ARCHIVE    : Error erasing tmp file %s\n", path.c_str());
    if (!loaded) return Fail(ERROR_WRITE, "");
    const unsigned size = unsigned(image.size());
    if (getDataSegSize(size + 4) > getAudioSegSize(n, bytes, encoding))
        return Fail(ERROR_WRITE, "AUDIO FILE LONGER THAN ITS SEGMENT.");
    record->setByteSize(size);
    image.resize(size_t(size) + 4);
    if (writeDataSeg(image.data(), size + 4) == long(ARCH_FAIL)) return long(ARCH_FAIL);
    record->setEncoding(AUDIO_ENCODING_AIFF);
    archiveAuxMessage("%s", "");
    setError(ERROR_NONE);
    return getAudioSegSize(n, bytes, AudioEncodingTypes(0));
}

long VideoTapeDevice::readAudioSeg(PoString& audioFile, long* frames, long n, DeviceData* data) {
    if (!archiveAudioToRead(n, data)) return 0;
    auto* a = dynamic_cast<DeviceDataAudio*>(data);
    if (!a) return Fail(ERROR_READ, "SEGMENT DATA DAMAGED.");
    if (!archiveHooks.importFromAIFF || !archiveHooks.importFromRAW)
        return Fail(ERROR_READ, "AUDIO SEGMENTS NEED THE AUDIO TRANSFER.");
    const unsigned size = a->getByteSize();
    const size_t d = FrameDataSize;
    // A sound the audio module keeps outside data frames (the server's store) has none in the
    // segment: the file passes through as many new frames as it takes, given back after.
    const long count = n > 0 ? n : long((uint64_t(size) + d - 1) / std::max<size_t>(d, 1));
    if (d == 0 || uint64_t(size) > uint64_t(count) * d)
        return Fail(ERROR_READ, "AUDIO SEGMENT LARGER THAN ITS FRAMES.");
    archiveAuxMessage("Capturing audio segment.");
    // The local device holds the file's bytes and the trail in its audio buffer.
    const long buffer = archiveHooks.audioBufferBytes ? archiveHooks.audioBufferBytes() : 0;
    if (buffer > 0 && uint64_t(size) + 4 > uint64_t(buffer))
        return Fail(ERROR_READ, "AUDIO SEGMENT LARGER THAN THE AUDIO BUFFER.");
    std::vector<uint8_t> image(size_t(size) + 4);
    if (readDataSeg(image.data(), size + 4) == long(ARCH_FAIL)) return long(ARCH_FAIL);
    std::vector<long> taken;
    auto fail = [&](const char* text) {
        for (long f : taken)
            decFrameRef(int(f));
        return Fail(ERROR_READ, text);
    };
    // The framestore moves a data frame's whole slot (payload, stamp and padding), more than
    // the payload: the buffer it writes from is the slot's size.
    std::vector<uint8_t> work(std::max<size_t>(d, FrameByteSizeIO));
    std::vector<long> table(size_t(count), -1);
    size_t at = 0;
    for (long i = 0; i < count; ++i) {
        const size_t k = std::min(d, size_t(size) - at);
        std::fill(work.begin(), work.end(), 0);
        std::copy_n(image.begin() + long(at), k, work.begin());
        at += k;
        const int f = allocFreeFrame();
        if (f < 0) return fail("NO FREE FRAME.");
        taken.push_back(f);
        if (WriteDataFrame(work.data(), f) != 0) return fail("CANNOT WRITE AUDIO FRAME.");
        table[size_t(i)] = f;
    }
    const char* path = nullptr;
    if (a->encoding() == 0 || a->encoding() == 1) {
        path = archiveHooks.importFromRAW(table.data(), count, size);
        if (!path || !*path) ConsoleLine("ARCHIVE    : Error importing RAW data\n");
    } else if (a->encoding() == AUDIO_ENCODING_AIFF) {
        path = archiveHooks.importFromAIFF(table.data(), count, size);
        if (!path || !*path) ConsoleLine("ARCHIVE    : Error importing AIFF data\n");
    } else {
        return fail("INTERNAL ERROR.");
    }
    if (!path || !*path) return fail("");
    for (long i = n; i < count; ++i)
        decFrameRef(int(table[size_t(i)]));
    std::copy_n(table.begin(), n, frames);
    audioFile = path;
    archiveAuxMessage("%s", "");
    setError(ERROR_NONE);
    return getAudioSegSize(n, size, AudioEncodingTypes(a->encoding()));
}

std::vector<VideoTapeDevice::Run>
VideoTapeDevice::planRuns(const std::vector<SegCacheEntry>& sorted, bool grab) {
    std::vector<Run> runs;
    unsigned long end = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const SegCacheEntry& e = sorted[i];
        const bool joins =
            !runs.empty() && e.pos >= end && (grab ? e.pos - end < kGrabGap : e.pos == end);
        if (!joins) {
            runs.push_back(Run{e.pos, {}, {}});
            runs.back().gaps.push_back(0);
        } else {
            runs.back().gaps.push_back(e.pos - end);
        }
        runs.back().entries.push_back(i);
        end = e.pos + e.blocks;
    }
    return runs;
}

int VideoTapeDevice::flushSegCache() {
    return Transfer<int>([&]() -> int {
        std::vector<SegCacheEntry> sorted = cache_;
        std::sort(sorted.begin(), sorted.end(),
                  [](const SegCacheEntry& a, const SegCacheEntry& b) { return a.pos < b.pos; });
        // One VTR page for all the runs, as for a grab.
        const std::vector<Run> runs = planRuns(sorted, false);
        if (!runs.empty()) PushVtr();
        for (const Run& run : runs) {
            ClipRecord* clip = TempClip();
            for (size_t i : run.entries) {
                const DeviceData* d = sorted[i].data;
                for (long k = 0; k < d->getNbFrames(); ++k)
                    AppendShared(clip, int(d->getNbTable()[k]));
                for (int k = 0; k < 5; ++k)
                    Append(clip, kBlackFrame);
            }
            archiveAuxMessage("Dumping video segment.");
            const int result = dump(run.pos, clip->Frames);
            DeleteClip(clip);
            if (result) {
                PopVtr();
                resetSegCache();
                DumpError("VIDEO SEGMENT DUMP", result);
                return -1;
            }
        }
        if (!runs.empty()) PopVtr();
        archiveAuxMessage("%s", "");
        resetSegCache();
        setError(ERROR_NONE);
        return 0;
    });
}

int VideoTapeDevice::grabSegCache() {
    return Transfer<int>([&]() -> int {
        if (cache_.empty()) return 0;
        std::vector<SegCacheEntry> sorted = cache_;
        std::sort(sorted.begin(), sorted.end(),
                  [](const SegCacheEntry& a, const SegCacheEntry& b) { return a.pos < b.pos; });
        // The discard frame: taken for the grab and given back after it, so that it belongs to no
        // clip and is never one of the reserved black frames.
        const int discard = allocFreeFrame();
        if (discard < 0) {
            resetSegCache();
            Fail(ERROR_NO_SPACE, "NO FREE FRAME TO GRAB INTO.");
            return -1;
        }
        PushVtr();
        int failed = 0;
        std::vector<Run> runs = planRuns(sorted, true);
        for (size_t r = 0; r < runs.size() && !failed; ++r) {
            const Run& run = runs[r];
            ClipRecord* clip = TempClip();
            for (size_t j = 0; j < run.entries.size(); ++j) {
                for (unsigned long g = 0; g < run.gaps[j]; ++g)
                    AppendShared(clip, discard);
                const DeviceData* d = sorted[run.entries[j]].data;
                for (long k = 0; k < d->getNbFrames(); ++k) {
                    const long no = d->getNbTable()[k];
                    AppendShared(clip, no >= 0 ? int(no) : discard);
                }
                for (int k = 0; k < 5; ++k)
                    AppendShared(clip, discard);
            }
            archiveAuxMessage("Capturing video segment.");
            const int result = capture(run.pos, clip->Frames, true, nullptr);
            DeleteClip(clip);
            archiveAuxMessage("%s", "");
            if (result) failed = result;
        }
        PopVtr();
        resetSegCache();
        decFrameRef(discard);
        if (failed) {
            // -1, as a failed flush: ARCH_FAIL does not fit the int a grab returns.
            CaptureError("VIDEO SEGMENT CAPTURE", failed);
            return -1;
        }
        setError(ERROR_NONE);
        return 0;
    });
}
