// Capture and print through the login-service recorder driven as a VTR (board 1). A capture has
// the recorder record the tape onto its disk one edit area at a time and reads each chunk into
// the clip through the recorder's transfer path; a print writes the front clip to the disk a
// chunk at a time and has the recorder lay each chunk down to tape. Before each chunk's edit a
// one-frame edit places the recorder on the chunk's timecode.
#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "clip/timecode.h"
#include "framestore/framerefs.h"
#include "reels/cliptimecode.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "video/ddr.h"
#include "video/netdrivers.h"
#include "video/transfer.h"
#include "video/vtrcapture.h"
#include "video/vtrcaptureint.h"
#include "video/vtrddr.h"
#include "video/vtrtimecode.h"

#include <algorithm>
#include <chrono>

double VtrWsdTransferSeconds = 0;

namespace vtrwsdcapture {

// Runs the path's transfer, adding its time to VtrWsdTransferSeconds.
template <class Transfer>
int Timed(Transfer transfer) {
    const auto start = std::chrono::steady_clock::now();
    const int result = transfer();
    VtrWsdTransferSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

bool Interrupted() {
    return VtrHooks.penDown && VtrHooks.penDown();
}

void CentreOn(ClipRecord* clip) {
    short reel, pos;
    if (clip && ReelFindClip(clip, &reel, &pos)) ReelCenterClip(reel, pos, 0);
}

void DeleteIfOnReel(ClipRecord* clip) {
    short reel, pos;
    if (clip && ReelFindClip(clip, &reel, &pos)) ClipDelete(reel, pos);
}

// The current VTR's recorder: its driver, the edit block the disk-recorder table keeps under
// its host, and its transfer path. Refused before anything is made: 211 a negative start
// frame, 212 a capacity that is negative or nothing (a chunk of no frames never ends), 222 no
// module that knows the recorder, 252 a host that does not resolve: the edit lines go to it
// over the network whatever the path, and a transfer run that met the lookup would tell it as
// a transfer ended early.
struct Recorder {
    VtrDriver* driver = nullptr;
    const char* host = "";
    VtrWsdEditInfo info{};
    VtrWsdPath path;
};

Recorder FindRecorder() {
    Recorder r;
    if (VtrCurrent < 0 || VtrCurrent >= VtrTotal ||
        Vtr[VtrCurrent].protocol != VTR_PROTOCOL_RECORDER || !Vtr[VtrCurrent].driver)
        Error(223);
    r.driver = Vtr[VtrCurrent].driver;
    r.host = Vtr[VtrCurrent].port ? Vtr[VtrCurrent].port : "";
    const int* block = DdrGetEditInfo(r.host);
    r.info = {block[0], block[1], block[2]};
    if (r.info.start < 0) Error(211, r.host);
    if (r.info.capacity <= 0) Error(212, r.host);
    r.path = VtrWsdFindPath(r.host);
    if (!r.path.module) Error(222, r.host);
    EthernetResolveHost(r.host);
    return r;
}

// A transfer's failure: a negative result has no number of its own. The chunks before it
// moved `done` frames of `total`; the module counts those of the one that failed (an early save
// says how many reached the recorder).
[[noreturn]] void TransferFailed(int result, const Recorder& r, int done, int total) {
    if (result < 0) Error(0);
    const TransferModule* m = r.path.transfer;
    const int moved = done + (m ? m->device[m->current].backgroundDone.load() : 0);
    Error(result, r.host, moved, total);
}

} // namespace vtrwsdcapture

using namespace vtrwsdcapture;

ClipRecord* VtrWsdCapture(int h, int m, int s, int f, int duration, int deleteOnFailure,
                          int allocate) {
    if (duration < 0) Error(209);
    if (duration == 0) Error(210);
    if (allocate && getNbFreeFrames() < duration) Error(109);
    const Recorder r = FindRecorder();
    VtrVolumeLock volumeLock;
    // A capture into a clip that exists overwrites its frames where they are: the transfer
    // writes into entries the clip has and adds only those it lacks. Anything else than a clip
    // of the capture's length is the caller's mistake, as on board 0.
    ClipRecord* clip = nullptr;
    if (!allocate) {
        clip = DestinationClipPtr;
        if (!clip || clip->Frames != duration)
            ErrorUnixFatal("assertion failed: %s", "DestinationClipPtr->Frames == InputDuration");
    }
    VtrBusyCursor cursor;
    cursor.restore = !deleteOnFailure;
    if (allocate) clip = vtrcapture::CaptureNewClip();
    if (!clip) Error(209);
    VtrWsdTransferSeconds = 0;
    if (VtrHooks.waitPenUp) VtrHooks.waitPenUp();
    bool chunked = false; // the clip's timecode is set on every way out from the first chunk
    // Whatever ends the capture early (the pen, a refused edit, a lost connection, a failed
    // transfer) leaves the programmatic caller no clip and the operator the frames moved so far.
    auto endEarly = [&] {
        // A clip with no frame is nothing to keep.
        if (deleteOnFailure || clip->Frames == 0) {
            DeleteIfOnReel(clip);
            return;
        }
        if (chunked) SetTimeCode(clip, h, m, s, f, VtrFCM);
        CentreOn(clip);
    };
    try {
        int tc[4] = {h, m, s, f};
        int edit[3] = {r.info.start, 1, r.info.option};
        MessageDisplay(452);
        vtrWsdInputClip(r.driver, tc[0], tc[1], tc[2], tc[3], edit);
        if (Interrupted()) Error(205);
        chunked = true;
        for (int done = 0; done < duration;) {
            const int chunk = std::min(r.info.capacity, duration - done);
            edit[1] = chunk;
            MessageDisplay(453);
            vtrWsdInputClip(r.driver, tc[0], tc[1], tc[2], tc[3], edit);
            if (Interrupted()) Error(205);
            const int result =
                Timed([&] { return r.path.read(clip, r.info.start, chunk, duration, done, 52); });
            if (result) TransferFailed(result, r, done, duration);
            if (Interrupted()) Error(205);
            done += chunk;
            if (done < duration) {
                TCIntsAddDuration(&tc[0], &tc[1], &tc[2], &tc[3], VtrFCM, chunk);
                edit[1] = 1;
                MessageDisplay(452);
                vtrWsdInputClip(r.driver, tc[0], tc[1], tc[2], tc[3], edit);
                if (Interrupted()) Error(205);
            }
        }
    } catch (const ErrorJump&) {
        endEarly();
        throw;
    }
    SetTimeCode(clip, h, m, s, f, VtrFCM);
    CentreOn(clip);
    Log("VTR        : %d frames captured through %s from %s, %.2f s of transfers\n", duration,
        r.path.module, r.host, VtrWsdTransferSeconds);
    return clip;
}

void VtrWsdPrint() {
    const int duration = VtrTimeCodeDuration(VtrPlayIn.hours().value, VtrPlayIn.minutes().value,
                                             VtrPlayIn.seconds().value, VtrPlayIn.frames().value,
                                             VtrPlayOut.hours().value, VtrPlayOut.minutes().value,
                                             VtrPlayOut.seconds().value, VtrPlayOut.frames().value);
    if (duration < 0) Error(209);
    if (duration == 0) Error(210);
    ClipRecord* clip = FrontClipPtr;
    if (!clip || duration > clip->Frames) Error(216);
    const Recorder r = FindRecorder();
    vtrWsdClose(r.driver);
    VtrBusyCursor cursor;
    VtrWsdTransferSeconds = 0;
    int edit[3] = {r.info.start, r.info.capacity, r.info.option};
    int tc[4] = {VtrPlayIn.hours().value, VtrPlayIn.minutes().value, VtrPlayIn.seconds().value,
                 VtrPlayIn.frames().value};
    for (int done = 0; done < duration;) {
        const int chunk = std::min(r.info.capacity, duration - done);
        // The chunk goes where the recorder's next lay starts: the lay moves its start back
        // by the recorder's offset, and the frames must be there.
        const int result =
            Timed([&] { return r.path.write(clip, edit[0], chunk, duration, done, 53); });
        if (result) TransferFailed(result, r, done, duration);
        if (Interrupted()) Error(205);
        edit[1] = 1;
        MessageDisplay(465);
        vtrWsdOutputClip(r.driver, tc[0], tc[1], tc[2], tc[3], edit);
        if (Interrupted()) Error(205);
        edit[1] = chunk;
        MessageDisplay(466);
        vtrWsdOutputClip(r.driver, tc[0], tc[1], tc[2], tc[3], edit);
        if (Interrupted()) Error(205);
        TCIntsAddDuration(&tc[0], &tc[1], &tc[2], &tc[3], VtrFCM, chunk);
        done += chunk;
    }
    Log("VTR        : %d frames printed through %s to %s, %.2f s of transfers\n", duration,
        r.path.module, r.host, VtrWsdTransferSeconds);
}
