// The data-tape store and the motion-JPEG recorder reach their client libraries through the
// video module's ScsiLibraryHooks; this fills them.
#include "app/scsilibraries.h"

#include "base/videostandard.h"
#include "devices/mjrec.h"
#include "devices/tapescsi.h"
#include "video/scsidrivers.h"

#include <cstdio>
#include <mutex>

namespace {

// The data-tape store moves whole 8192-byte blocks: a drive set otherwise is set to them.
uint32_t FixedBlocks(ScsiDevice* d) {
    if (d->blockLength == kDstBlockBytes) return 0;
    const uint8_t list[12] = {0,
                              0,
                              0x10,
                              8,
                              0,
                              0,
                              0,
                              0,
                              0,
                              uint8_t(kDstBlockBytes >> 16),
                              uint8_t(kDstBlockBytes >> 8),
                              uint8_t(kDstBlockBytes)};
    uint32_t code = ScsiLibModeSelect(d, list, sizeof list);
    if (!code) code = ScsiLibModeSense(d, 0, 0, 0);
    if (!code && d->blockLength != kDstBlockBytes) code = kScsiSModeSelectError;
    return code;
}

void* TapeOpen(const char* device, int mode) {
    auto* d = new ScsiDevice{};
    uint32_t code = ScsiIfOpen(d, device, uint32_t(mode), nullptr);
    if (!code) code = FixedBlocks(d);
    if (code) {
        std::fprintf(stderr, "%s: the data-tape library's result code %#x\n", device,
                     unsigned(code));
        ScsiIfClose(d, nullptr);
        delete d;
        return nullptr;
    }
    return d;
}
int TapeLoad(void* tape, int a, int b) {
    return int(ScsiIfLoad(static_cast<ScsiDevice*>(tape), a, b, 0));
}
int TapeRead(void* tape, long block, void* buffer, int blocks) {
    return int(ScsiIfRead(static_cast<ScsiDevice*>(tape), int(block), buffer, blocks));
}
int TapeWrite(void* tape, long block, const void* buffer, int blocks) {
    return int(ScsiIfWrite(static_cast<ScsiDevice*>(tape), int(block), buffer, blocks));
}
int TapeClose(void* tape) {
    auto* d = static_cast<ScsiDevice*>(tape);
    const int code = int(ScsiIfClose(d, nullptr));
    delete d;
    return code;
}

std::mutex recorderLock;
mjr::Handle* recorder = nullptr;

// Opened once a run, on the default device, in the video mode of the standard.
void* RecorderHandle() {
    std::lock_guard<std::mutex> hold(recorderLock);
    if (recorder) return recorder;
    recorder = mjr::sv_open("");
    if (!recorder) {
        std::fprintf(stderr, "Failure to open SCSI/Video\n");
        return nullptr;
    }
    if (VideoStandard == VIDEO_STANDARD_PAL || VideoStandard == VIDEO_STANDARD_NTSC)
        mjr::sv_videomode(recorder, VideoStandard == VIDEO_STANDARD_NTSC ? 1 : 0);
    return recorder;
}
int Sv2Host(void* sv, void* buffer, int bytes, int width, int height, int frame) {
    return mjr::sv_sv2host(static_cast<mjr::Handle*>(sv), static_cast<uint8_t*>(buffer), bytes,
                           width, height, frame, 1, 0);
}
int Host2Sv(void* sv, const void* buffer, int bytes, int width, int height, int frame) {
    // The library takes the page as it stands: it converts into a scratch page of its own.
    return mjr::sv_host2sv(static_cast<mjr::Handle*>(sv),
                           const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer)), bytes, width,
                           height, frame, 1, 0);
}
// A handle whose link failed answers every later call with that failure: the next use opens
// the recorder afresh.
void ErrorPrint(void* sv, int code) {
    mjr::sv_errorprint(static_cast<mjr::Handle*>(sv), code);
    if (code == mjr::kTransfer) ScsiLibrariesCloseRecorder();
}

int RecorderStatus(void* sv, int* last, int* current) {
    mjr::Status s{};
    const int rc = mjr::sv_status(static_cast<mjr::Handle*>(sv), &s);
    if (rc == 0) {
        *last = s.word[10];
        *current = s.word[15];
    }
    return rc;
}
int RecorderOption(void* sv, int type, int value) {
    return mjr::sv_option(static_cast<mjr::Handle*>(sv), type, value);
}
int RecorderDisplay(void* sv, int width, int height, int first, int count) {
    return mjr::sv_display(static_cast<mjr::Handle*>(sv), nullptr, 0, width, height, first, count,
                           0);
}
int RecorderGoTo(void* sv, int frame) {
    return mjr::sv_goto(static_cast<mjr::Handle*>(sv), frame);
}
int RecorderInPoint(void* sv, int frame) {
    return mjr::sv_inpoint(static_cast<mjr::Handle*>(sv), frame);
}
int RecorderOutPoint(void* sv, int frame) {
    return mjr::sv_outpoint(static_cast<mjr::Handle*>(sv), frame);
}

} // namespace

void ScsiLibrariesInstallHooks() {
    ScsiLibraryHooks.tapeOpen = TapeOpen;
    ScsiLibraryHooks.tapeLoad = TapeLoad;
    ScsiLibraryHooks.tapeRead = TapeRead;
    ScsiLibraryHooks.tapeWrite = TapeWrite;
    ScsiLibraryHooks.tapeClose = TapeClose;
    ScsiLibraryHooks.recorderHandle = RecorderHandle;
    ScsiLibraryHooks.sv2host = Sv2Host;
    ScsiLibraryHooks.host2sv = Host2Sv;
    ScsiLibraryHooks.errorPrint = ErrorPrint;
    ScsiLibraryHooks.recorderStatus = RecorderStatus;
    ScsiLibraryHooks.recorderOption = RecorderOption;
    ScsiLibraryHooks.recorderDisplay = RecorderDisplay;
    ScsiLibraryHooks.recorderGoTo = RecorderGoTo;
    ScsiLibraryHooks.recorderInPoint = RecorderInPoint;
    ScsiLibraryHooks.recorderOutPoint = RecorderOutPoint;
    ScsiLibraryHooks.recorderClose = ScsiLibrariesCloseRecorder;
}

void ScsiLibrariesCloseRecorder() {
    std::lock_guard<std::mutex> hold(recorderLock);
    if (recorder) mjr::sv_close(recorder);
    recorder = nullptr;
}
