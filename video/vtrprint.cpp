// Print to tape through board 0: the playback read-ahead streams the front clip, the deck makes an
// insert edit between the in and out points, and at its edit point each frame is drawn into the
// live-video area and swapped out, one per frame of the clock. A frame drawn late ends the
// attempt; the edit is redone from five frames before it, so that the new edit overlaps good
// frames and joins cleanly.
#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "base/settings.h"
#include "base/videostandard.h"
#include "clip/timecode.h"
#include "edit/play.h"
#include "edit/readahead.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/storage.h"
#include "menu/menu.h"
#include "platform/frameclock.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrcapture.h"
#include "video/vtrcaptureint.h"
#include "video/vtrddr.h"
#include "video/vtrimpact.h"
#include "video/vtrtimecode.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

void PrintNap(int ticks) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * ticks));
}

bool PrintPenDown() {
    return VtrHooks.penDown && VtrHooks.penDown();
}

void PrintShow(bool quiet, int number, int a = 0, int b = 0) {
    if (!quiet || VideoDebug)
        MessageDisplay(number, a, b);
    else if (!platform::ProgramFrameClock().Stepped())
        PrintNap(3); // as a capture's: no pause on a stepped frame clock
}

void PrintToInts(int count, int* h, int* m, int* s, int* f) {
    TCFramesToInts(count, h, m, s, f, VtrFCM);
}

// The clip's sound beside the picture of a print (Audio dump on, interactive): set up for the
// whole edit before the first attempt, started with the first picture, stopped at a late frame
// of the first attempt once the deck is at the out point, so that the tracks hold it to the end.
bool PrintSoundReady(ClipRecord* clip, int duration) {
    if (!PlayHooks.audioPlaySet || !PlayHooks.audioPlayGo) return false;
    if (PlayHooks.audioSetup) PlayHooks.audioSetup(clip, 0);
    return PlayHooks.audioPlaySet(1, duration + 1, 1.0, 0) != 0;
}

void PrintSoundStop() {
    if (PlayHooks.audioPlayStop) PlayHooks.audioPlayStop();
}

int PrintAbort(bool quiet, int result) {
    if (!quiet) VtrEditAbort();
    VtrOutputAbandon();
    return result;
}

} // namespace

void VtrPrintStopFeed() {
    if (PlayReadAheadRunning()) KillPlayReadAhead();
}

void VtrOutputAbandon() {
    VtrEditInProgress = VTR_EDIT_NONE;
    VtrEditActive = 0;
    VtrPrintStopFeed();
    PrintSoundStop();
    VtrAuto(0);
    VtrEditOff();
    VtrStop();
    VtrPause();
    VtrLocationProcess(0);
}

int VtrOutputClip(int ih, int im, int is, int ifr, int oh, int om, int os, int ofr, int duration,
                  int quiet) {
    const int postRoll = VtrPostRollNumeric.value;
    if (!VtrFrameHooks.drawArea || !VtrFrameHooks.swap) {
        std::printf("VTR        : no frame path to print through\n");
        return 2;
    }
    const int x = VideoBufferX, y = VideoBufferY, width = VideoBufferXX - VideoBufferX + 1,
              height = VideoBufferYY - VideoBufferY + 1, depth = FrameDepth;
    // What goes on tape is the clip at full size, whatever playback shows: the read-ahead
    // reads what playback shows, so it is made to read the frames themselves, not the proxies.
    struct Hires {
        int32_t was = PlayHires;
        Hires() { PlayHires = 1; }
        ~Hires() { PlayHires = was; }
    } hires;
    const int in = TCIntsToFrames(ih, im, is, ifr, VtrFCM);
    int out = TCIntsToFrames(oh, om, os, ofr, VtrFCM);
    if (duration == -1)
        duration = out - in;
    else
        out = in + duration;
    const int retries = VtrOutputRetryNumeric.value > 0 ? VtrOutputRetryNumeric.value : 1;
    if (duration < 0) Error(209);
    if (duration == 0) Error(210);
    // The volume is checked and locked before the deck is asked for anything.
    VtrVolumeLock volumeLock;
    VtrEditCheckStatus(VTR_EDIT_PRINT);
    VtrLocationProcess(2);
    if (!quiet) VtrEditInProgress = VTR_EDIT_PRINT;
    ClipRecord* clip = FrontClipPtr;
    if (!clip || clip->Frames <= 0) return PrintAbort(quiet, 2);
    int attemptIn = in;
    int D = 0, E = 0;
    int retry = 0;
    bool firstAttempt = true;
    const VtrRecord& deck = Vtr[VtrCurrent];
    // The sound goes down with the first attempt only, and only while it lasts: a late frame
    // ends it at the out point, and a redo starts inside the picture, where the tracks hold it.
    bool laySound = !quiet && VtrAudioDump && (VtrAudioA1 || VtrAudioA2);
    bool soundStarted = false; // the sound went with this attempt's first picture
    if (laySound) laySound = PrintSoundReady(clip, duration);
    while (retry < retries) {
        VtrPrintStopFeed();
        RoleSet(ROLE_VIEW, FrontReel, FrontClip, std::min(D, clip->Frames - 1));
        PlayFrameNumeric.value = std::min(D, clip->Frames - 1);
        InitPlayReadAhead(0);
        StartPlayReadAhead(1);
        int ah, am, as, af, bh, bm, bs, bf;
        PrintToInts(attemptIn, &ah, &am, &as, &af);
        PrintToInts(out, &bh, &bm, &bs, &bf);
        VtrResetInOut();
        VtrAuto(1);
        VtrSetIn(ah, am, as, af, VideoFieldDominance);
        VtrSetOut(bh, bm, bs, bf, VideoFieldDominance);
        // The tracks are recorded with the first attempt only (their sound then too).
        int channels = 1;
        if (firstAttempt && !quiet && VtrAudioDump) {
            if (VtrAudioA1) channels |= 2;
            if (VtrAudioA2) channels |= 4;
        }
        if (!firstAttempt && laySound) {
            // The first attempt ended before its first picture (the deck was past the point):
            // the sound set up for it goes, unplayed.
            PrintSoundStop();
            laySound = false;
        }
        VtrEditVideo(channels);
        firstAttempt = false;
        PrintShow(quiet, 463);
        VtrPreroll();
        if (!VtrAwaitStatus(VTR_CUEUP_COMPLETE, 1, 1)) return PrintAbort(quiet, 2);
        PrintShow(quiet, 464);
        // The first frame goes out three frames after the deck is seen at the sync point (two
        // frames of wait below, then its swap's retrace), and a deck records a frame at the head's
        // frame of its retrace plus its record delay: the sync point is three frames before that.
        int vh, vm, vs, vf;
        PrintToInts(attemptIn + deck.recordDelay - 3, &vh, &vm, &vs, &vf);
        VtrAutoEdit();
        if (!VtrAwaitStatus(VTR_PLAY, 1, 0)) return PrintAbort(quiet, 2);
        PrintShow(quiet, 465);
        if (VtrFrameHooks.scissorVideo) VtrFrameHooks.scissorVideo(1);
        if (D != E) {
            if (D - E > FramesPerSecondNumeric.value) retry = 0;
            E = D;
        }
        if (laySound) {
            // The sound's point, a second before the picture's: the deck is on its way there.
            int ah2, am2, as2, af2;
            PrintToInts(attemptIn + deck.recordDelay - 29, &ah2, &am2, &as2, &af2);
            if (VtrSyncToTimeCode(ah2, am2, as2, af2) == 2) return PrintAbort(quiet, 1);
        }
        const int sync = VtrSyncToTimeCode(vh, vm, vs, vf);
        if (sync == 2) return PrintAbort(quiet, 1);
        if (sync == 1) {
            ++retry;
            continue;
        }
        PrintShow(quiet, 466);
        VtrEditActive = 1;
        unsigned count = VideoFrameCountGet(0);
        while (count < VtrSyncStamp + 2)
            count = VideoFrameCountGet(1);
        const unsigned first = count > VtrSyncStamp + 2 ? 0 : count;
        // The sound starts with the first picture: at the retrace its swap puts it out, so
        // that each frame's sound goes onto the tape with its picture (the play task allows
        // for its port's latency itself).
        bool soundGoes = laySound;
        soundStarted = false;
        bool late = false;
        int offset = D;
        const void* last = nullptr;
        // The framestore frame the video area holds (-1 none yet): the same frame again (a held
        // picture, the blank runs of coded data) is not drawn and swapped again.
        int shown = -1;
        for (;; ++offset) {
            if (offset < clip->Frames) {
                if (!PlayConsumerWait()) return PrintAbort(quiet, 2);
                const unsigned now = VideoFrameCountGet(0);
                if (first + unsigned(offset - E) < now) {
                    late = true;
                    count = now;
                    break;
                }
                last = PlayConsumerBuffer();
                const int at = PlayConsumerFrame();
                const int number = at >= 0 && at < clip->Frames ? clip->table[at].No : -1;
                if (number >= 0 && number == shown && VtrFrameHooks.swapUnchanged) {
                    VtrFrameHooks.swapUnchanged();
                } else {
                    VtrFrameHooks.drawArea(x, y, width, height, depth, last);
                    VtrFrameHooks.swap();
                    shown = number;
                }
                if (soundGoes) {
                    PlayHooks.audioPlayGo(1);
                    soundGoes = false;
                    soundStarted = true;
                }
                VtrDisplayNextTimeCode();
                PlayConsumerAdvance();
            } else {
                // The edit is longer than the clip: the last picture stays.
                if (shown >= 0 && VtrFrameHooks.swapUnchanged) {
                    VtrFrameHooks.swapUnchanged();
                } else {
                    if (last) VtrFrameHooks.drawArea(x, y, width, height, depth, last);
                    VtrFrameHooks.swap();
                }
                VtrDisplayNextTimeCode();
            }
            if (offset % 3 == 0 && PrintPenDown()) return PrintAbort(quiet, 1);
            if (offset + 1 >= duration + E) {
                retry = retries;
                break;
            }
        }
        if (late) {
            if (laySound) {
                // The picture stays on the output while the deck runs on to the out point with
                // the sound; the redo lays the picture alone.
                if (VtrFrameHooks.swapUnchanged) VtrFrameHooks.swapUnchanged();
                if (VtrSyncToTimeCode(bh, bm, bs, bf) != 0) return PrintAbort(quiet, 1);
                PrintSoundStop();
                laySound = false;
            }
            if (!quiet || VideoDebug) MessageDisplay(471, offset + 1, retry + 1);
            VtrPrintStopFeed();
            VtrHours = VtrMinutes = VtrSeconds = VtrFrames = -1;
            const int drawn = offset - D;
            offset = std::max(offset - 5, 0);
            E = std::max(D - 5, 0);
            attemptIn = in + offset;
            int nh, nm, ns, nf;
            PrintToInts(attemptIn, &nh, &nm, &ns, &nf);
            Log("%d : Dropped %d,  Count = %d instead of %d,  start = %d , at "
                "%02d:%02d:%02d:%02d\n",
                retry, offset, int(count), int(first) + drawn, int(first), nh, nm, ns, nf);
            if (Debug) std::printf("New IN at %d:%02d:%02d:%02d\n", nh, nm, ns, nf);
            duration = out - attemptIn;
            VtrStop();
            VtrAuto(0);
            VtrEditOff();
            VtrStop();
            VtrPause();
            VtrEditActive = 0;
            if (retry < retries - 1) {
                if (!quiet) PrintNap(50);
                D = offset;
                E = D;
            } else {
                VtrCueTo(nh, nm, ns, nf, 0);
                return PrintAbort(quiet, 3);
            }
        }
        ++retry;
    }
    // A completed edit's sound plays out its range by itself: stopping it here would cut what
    // the output still holds of the last frames.
    VtrPrintStopFeed();
    PrintShow(quiet, 467);
    VtrEditActive = 0;
    if (VtrFrameHooks.scissorVideo) VtrFrameHooks.scissorVideo(0);
    VtrHours = VtrMinutes = VtrSeconds = VtrFrames = -1;
    VtrUpdateTimeCode(1);
    for (int i = 0; i < postRoll && !PrintPenDown(); ++i) {
        VideoGrabFrame();
        VtrUpdateTimeCode(1);
    }
    VtrLocationRequest(0);
    const int position = TCIntsToFrames(VtrHours, VtrMinutes, VtrSeconds, VtrFrames, VtrFCM);
    if (position < out - 1) return PrintAbort(quiet, 2);
    // Whether the sound could go out to the end is asked once the deck has run on past the out
    // point with it: a print whose sound was lost on the way is no finished print, and the tape
    // keeps all that was laid.
    if (laySound && soundStarted && VtrHooks.audioPrintEnd) VtrHooks.audioPrintEnd();
    VtrStop();
    VtrStop();
    if (!quiet) {
        int ch, cm, cs, cf;
        PrintToInts(out - 1, &ch, &cm, &cs, &cf);
        VtrCueTo(ch, cm, cs, cf, 0);
    }
    VtrAuto(0);
    VtrEditInProgress = VTR_EDIT_NONE;
    VtrEditVideo(0);
    VtrEditOff();
    VtrLocationProcess(0);
    return 0;
}

void VtrPlayByMode() {
    if (VtrPlayStartOn != 0 || (VtrPlayStopOn != 0 && VtrPlayStopOn != 3)) Error(VTR_ERROR_MODES);
    // The print's swaps leave the page's buffers holding the video area alone: the page is
    // drawn again however the print ends (with what the message line said last, "Print
    // finished").
    struct PageRedraw {
        ~PageRedraw() { MenuReDraw = 1; }
    } redraw;
    VtrOutputClip(VtrPlayIn.hours().value, VtrPlayIn.minutes().value, VtrPlayIn.seconds().value,
                  VtrPlayIn.frames().value, VtrPlayOut.hours().value, VtrPlayOut.minutes().value,
                  VtrPlayOut.seconds().value, VtrPlayOut.frames().value, -1, 0);
}

void VtrOutputEdit() {
    if (VideoDevice == VIDEO_BOARD_2) return ImpactVtrOutputEdit();
    if (VideoDevice == VIDEO_BOARD_0) {
        // The press on Print let go first, as on the other boards: a press during the print
        // stops it.
        if (VtrHooks.waitPenUp) VtrHooks.waitPenUp();
        VtrPlayByMode();
    } else if (VideoDevice == VIDEO_BOARD_1 && VtrProtocol == VTR_PROTOCOL_RECORDER) {
        VtrWsdPrint();
        // As a print to a deck ends: the message line says so, not "Printing" still.
        MessageDisplay(468,
                       VtrTimeCodeDuration(VtrPlayIn.hours().value, VtrPlayIn.minutes().value,
                                           VtrPlayIn.seconds().value, VtrPlayIn.frames().value,
                                           VtrPlayOut.hours().value, VtrPlayOut.minutes().value,
                                           VtrPlayOut.seconds().value, VtrPlayOut.frames().value),
                       VtrRecorderHost());
    } else if (VideoDevice == VIDEO_BOARD_1 && VtrProtocol != VTR_PROTOCOL_NONE)
        std::fprintf(stderr, "this VTR protocol is not supported\n");
    else if (VideoDevice == VIDEO_BOARD_2)
        std::printf("VTR        : printing through the %s board is not available\n",
                    VideoBoardWords[VideoDevice]);
}

int VtrDump(int duration) {
    if (VideoDevice != VIDEO_BOARD_0) return 1;
    // The destination clip is what the caller asks printed.
    if (DestinationClipPtr) RoleSet(ROLE_FRONT, DestinationReel, DestinationClip, 0);
    return VtrOutputClip(VtrPlayIn.hours().value, VtrPlayIn.minutes().value,
                         VtrPlayIn.seconds().value, VtrPlayIn.frames().value, 0, 0, 0, 0, duration,
                         1);
}

bool VtrAutoTestFramesDiffer(const void* reference, const void* sample, size_t pixels, int bits) {
    // 12-bit frames hold a word a sample, the level x 16: compared in 12-bit levels, five 8-bit
    // levels being 80 of them.
    const bool words = bits == 12;
    const int most = words ? 5 * 4095 / 255 : 5;
    auto level = [words](const void* frame, size_t at) {
        if (!words) return int(static_cast<const uint8_t*>(frame)[at]);
        uint16_t word;
        std::memcpy(&word, static_cast<const uint8_t*>(frame) + 2 * at, 2);
        return int(word >> 4);
    };
    for (size_t k = 1; k <= 200; ++k) {
        const size_t at = k * pixels / 204 * 3;
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(level(reference, at + c) - level(sample, at + c)) > most) return true;
    }
    return false;
}

void VtrAutoTest() {
    const int n = VtrAutoTestNumeric.value;
    int differences = 0;
    std::vector<uint8_t> reference, sample;
    for (int e = 1; e <= n; ++e) {
        MessageDisplay(472, e, differences);
        PrintNap(50);
        VtrInputEdit();
        ClipRecord* clip = DestinationClipPtr;
        if (clip && clip->Frames > 0) {
            std::vector<uint8_t>& into = e == 1 ? reference : sample;
            into.assign(FrameBufferSize, 0);
            ReadFrame(clip->table[0].No, into.data());
            if (e > 1 && !reference.empty() &&
                VtrAutoTestFramesDiffer(reference.data(), sample.data(), FramePixelSize,
                                        ClrGetBitPerChnl())) {
                std::printf("VTR AUTO TEST Different on edit %d\n", e);
                ++differences;
            }
        }
        std::printf("VTR AUTO TEST %d\n", e);
    }
}
