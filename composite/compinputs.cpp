// Frames through the compositing page: the front, back and matte read for the current frame
// (following, locked or off), each with its own colour correction; correcting an input on the
// colour page; the tracker button; which render the viewer shows; and the process from the
// current frame to the last into a new clip.
#include "composite/composite.h"
#include "composite/render.h"

#include "base/clock.h"
#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "colour/colourindirect.h"
#include "colour/colourpage.h"
#include "colour/corr.h"
#include "display/graphics.h"
#include "edit/effect.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "ip/ipinterlace.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/clipnames.h"
#include "reels/reels.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

// Loads the front, back and matte pictures for a page frame and remembers the stored frame each
// buffer holds, so a picture is read again when that number changes or has been set to -1. An
// update reads, corrects in place, then invalidates the rendered result. The colour page and the
// tracker borrow the same buffers and readers, and both come back through CompReturn. Renders set
// CompResultState to 1 (quick), 2 (full) or 3 (final), and the viewer shows the result buffer for
// 2 and 3 while the channel snapshot still matches. CompProcess repeats update, final render and
// output per frame, between an opening and a closing CompOutputFrame.
CorrRecord *CompCorrFront = nullptr, *CompCorrBack = nullptr, *CompCorrMatte = nullptr;
// The input now on the colour page, 0 front, 1 back, 2 matte, or -1 for none. CompOutputFrame
// picks the naming clip by it.
int CompCorrecting = -1;
CompStabHookTable CompStabHooks{};
// Counts real reads; a request for a frame that is already loaded does not add to it.
long CompInputReads = 0;

namespace {

constexpr int MSG_PROCESSING = 312, MSG_RESET = 315, MSG_NO_TRACKER = 316;
constexpr int ERR_COMP_NO_CLIPS = 478;

// The page frames the inputs were last read (and corrected) for.
int LastBackFrame = -1000, LastFrontFrame = -1000;
// The tracker's handle, null until an open succeeds and then reused by later presses of the
// button.
void* Stab = nullptr;

// Size of one RGB frame. The first factor is widened to size_t so that the product is not computed
// in int.
size_t FrameBytes() {
    return size_t(ClrGetBytePerPixel(CLR_FMT_RGB)) * FramePixelSize;
}

// Reads page frame n of a role's clip (a lock frame replaces n) unless that frame is loaded.
int ReadInput(ClipRecord* clip, int n, int lock, int32_t* cache, void* buffer) {
    // A lock is a page frame number as well, so it goes through the same clamp and table as n; -1
    // means follow n.
    if (lock != -1) n = lock;
    if (!clip || clip->Frames <= 0 || !buffer) return 0;
    // Page frames count from 1 and the table from 0, and frames outside the clip hold its first or
    // last picture. With 10 frames, page frame 1 gives index 0 and page frame 25 gives 9. The test
    // above keeps the upper bound from falling below 0.
    const int index = std::clamp(n - 1, 0, int(clip->Frames) - 1);
    const int32_t f = clip->table[index].No;
    // The cache holds the stored frame's number, not the page frame, so a held or repeated frame
    // costs no read. Returning 0 also tells callers not to correct again, since the buffer may
    // already hold corrected pixels.
    if (f == *cache) return 0;
    ReadFrame(f, buffer);
    ++CompInputReads;
    *cache = f;
    return 1;
}

// Runs an input's correction on its buffer in place (through the scratch buffer).
void Correct(CorrRecord* corr, void* buffer, int frame) {
    if (!corr || !CompBuf.scratch) return;
    // The corrected picture lands in the scratch buffer and is copied back when the call reports
    // non-zero; on zero the buffer keeps the picture as it was read.
    if (ColourIndirectProcessBuffer(corr, buffer, nullptr, nullptr, CompBuf.scratch, frame))
        std::memcpy(buffer, CompBuf.scratch, FrameBytes());
}

// A correction whose animated values differ between the two frames needs its input again.
bool Moves(CorrRecord* corr, int a, int b) {
    return corr && !CorrCompareMotionValues(corr, float(a), float(b));
}

} // namespace

// Gives the picture uncorrected and returns 1 if it was newly read. CurrentFrontFrame is updated
// whatever buffer is passed, so after reading into a buffer other than the page's own it no longer
// describes CompBuf.front.
int CompReadFront(int frame, void* buffer) {
    return ReadInput(FrontClipPtr, frame, Comp.frontLock, &CurrentFrontFrame, buffer);
}

int CompReadBack(int frame, void* buffer) {
    return ReadInput(BackClipPtr, frame, Comp.backLock, &CurrentBackFrame, buffer);
}

int CompReadMatte(int frame, void* buffer) {
    // The matte always follows the front's frame.
    return ReadInput(MatteClipPtr, frame, Comp.frontLock, &CurrentMatteFrame, buffer);
}

int CompReadBackCorrected(int frame, void* buffer) {
    // The correction overwrote the picture, so new values need a fresh read. With the back locked
    // at 5, going from page frame 10 to 11 finds the same stored frame; the -1 forces the read if
    // the animated values differ.
    if (CurrentBackFrame != -1 && Moves(CompCorrBack, frame, LastBackFrame)) CurrentBackFrame = -1;
    if (!CompReadBack(frame, buffer)) {
        LastBackFrame = frame;
        return 0;
    }
    // Evaluated at the page frame rather than the lock frame, so an animated correction keeps
    // moving on a locked picture.
    Correct(CompCorrBack, buffer, frame);
    LastBackFrame = frame;
    return 1;
}

void CompUpdateBack() {
    // Mode 0 leaves a loaded back alone but still reads it once after it was marked -1, so the
    // buffer gets a picture in that mode too.
    if (Comp.backMode != 0 || CurrentBackFrame == -1)
        if (CompReadBackCorrected(Comp.frame.value, CompBuf.back)) CompInvalidate();
}

void CompUpdateInputs() {
    const int n = Comp.frame.value;
    CompUpdateBack();
    if (Comp.frontMode != 0 || CurrentFrontFrame == -1) {
        if (CurrentFrontFrame != -1 && Moves(CompCorrFront, n, LastFrontFrame))
            CurrentFrontFrame = -1;
        if (CompReadFront(n, CompBuf.front)) {
            Correct(CompCorrFront, CompBuf.front, n);
            RenderTouchFront(CompositeRender);
            CompInvalidate();
        }
    }
    if (Comp.matteMode != 0 || CurrentMatteFrame == -1) {
        if (CurrentMatteFrame != -1 && Moves(CompCorrMatte, n, LastFrontFrame))
            CurrentMatteFrame = -1;
        if (CompReadMatte(n, CompBuf.matte)) {
            Correct(CompCorrMatte, CompBuf.matte, n);
            RenderTouchMatte(CompositeRender);
            CompInvalidate();
        }
    }
    if (CompBuf.front) RenderGenerateFront(CompositeRender, 0);
    // Set last because the front and the matte both compare against it. Moved up before the
    // matte's test, it would compare n with n and an animated matte correction would stay at its
    // old values.
    LastFrontFrame = n;
}

// ---- Corrections ------------------------------------------------------------------------------

CorrRecord** CompCorrection(int input) {
    // Returns the address of the global pointer, so that callers can allocate into it or dispose
    // through it.
    return input == 0 ? &CompCorrFront : input == 1 ? &CompCorrBack : &CompCorrMatte;
}

// Creates the record on first use and returns the same one afterwards. The input must be 0 to 2,
// as it also indexes the three names.
CorrRecord* CompCorrectionMake(int input) {
    static const char* const names[3] = {"CompositorFront", "CompositorBack", "CompositorMatte"};
    CorrRecord** r = CompCorrection(input);
    if (!*r) *r = CorrAllocate(names[input]);
    return *r;
}

// Leaves the loaded frame numbers as they are. A caller that wants uncorrected pictures must set
// them to -1 and update the inputs, as ResetAll in the menu does.
void CompDisposeCorrections() {
    for (int i = 0; i < 3; ++i)
        CorrDispose(CompCorrection(i));
}

namespace {

void Unload(int input) {
    if (input == 0) CurrentFrontFrame = -1;
    if (input == 1) CurrentBackFrame = -1;
    if (input == 2) CurrentMatteFrame = -1;
}

} // namespace

// The colour page's readers may have left an uncorrected picture or another frame in the buffer,
// so the input is marked for a new read. Unload needs the input number and therefore comes before
// CompCorrecting is cleared.
void CompCorrectReturn(int frame) {
    Unload(CompCorrecting);
    CurrentBackFrame = -1;
    CompCorrecting = -1;
    CompReturn(frame);
}

void CompCorrect(int input) {
    CorrRecord* corr = CompCorrectionMake(input);
    if (!corr) return;
    // The buffer may hold corrected pixels. Without this the reader would report the frame as
    // loaded, and the correction would be applied on top of itself.
    Unload(input);
    CompCorrecting = input;
    auto done = [](int frame, const char*) { CompCorrectReturn(frame); };
    const int frame = Comp.frame.value, count = Comp.frames.value;
    if (input == 0 && Comp.backMode && Comp.matteMode) {
        CurrentBackFrame = -1;
        CorrSetInvertMatte(corr, Comp.matteMode == 2);
        // The front's reader is the plain one because the colour page applies that correction
        // itself; the back comes with its own correction already in it.
        ColourIndirectCall(corr, CompBuf.front, CompBuf.back, CompBuf.matte, FrameI, FrameJ, FrameE,
                           FrameK, FrameO, FrameP, FrameQ, CompReadFront, CompReadBackCorrected,
                           CompReadMatte, CompOutputFrame, done, frame, count, Comp.autoKeyMode, 0,
                           nullptr, nullptr);
    } else {
        void* buffer = input == 0 ? CompBuf.front : input == 1 ? CompBuf.back : CompBuf.matte;
        ColourReader reader = input == 0   ? CompReadFront
                              : input == 1 ? CompReadBack
                                           : CompReadMatte;
        // The picture always goes in the first buffer place, while its reader goes in the slot of
        // its own role and the other two slots stay null.
        ColourIndirectCall(corr, buffer, nullptr, nullptr, FrameI, FrameJ, FrameE, FrameK, FrameO,
                           FrameP, FrameQ, input == 0 ? reader : nullptr,
                           input == 1 ? reader : nullptr, input == 2 ? reader : nullptr,
                           CompOutputFrame, done, frame, count, Comp.autoKeyMode, 0, nullptr,
                           nullptr);
    }
    if (GraphicsInitFlag) PushMenuByName("Colour");
}

void CompCorrectReset(int input) {
    CorrRecord** r = CompCorrection(input);
    if (!*r) return;
    MessageDisplay(MSG_RESET);
    if (!MenuCheckConfirm(nullptr)) return;
    CorrDispose(r);
    // The buffer still shows the disposed correction, so the input is marked -1 and the update
    // below reads it again, now without one.
    Unload(input);
    CompUpdateInputs();
}

// ---- The tracker ------------------------------------------------------------------------------

namespace {

int StabRead(void*, int frame, void* buffer) {
    return CompReadBack(frame, buffer);
}

// Tracker k's channels hold the tracked point relative to the frame centre, per frame.
void TracksFromStab() {
    if (!CompStabHooks.tracks) return;
    CeBackupChannel(CompEditor);
    Channel* xs[2] = {CompCh.tracker1X, CompCh.tracker2X};
    Channel* ys[2] = {CompCh.tracker1Y, CompCh.tracker2Y};
    for (int k = 0; k < 2; ++k) {
        Channel* group = k == 0 ? CompCh.tracker1 : CompCh.tracker2;
        // Cleared before the tracker is asked, so a tracker with no track to give ends up empty
        // instead of keeping old keys.
        ChClear(group);
        float ref[2] = {0, 0};
        if (!CompStabHooks.tracks(Stab, k + 1, xs[k], ys[k], ref)) continue;
        ChScaleValues(xs[k], 0, -1);
        ChScaleValues(ys[k], 0, -1);
        // With width 721 and reference 400, a returned value of 10 becomes -10 + 400 - 360 = 30.
        // The pixel aspect is applied afterwards, so that it stretches the whole distance from the
        // centre.
        ChOffset(xs[k], 0, ref[0] - float(FrameWidth - 1) / 2);
        ChOffset(ys[k], 0, ref[1] - float(FrameHeight - 1) / 2);
        ChScaleValues(xs[k], 0, GraphicsPixelAspectRatio > 0 ? GraphicsPixelAspectRatio : 1.0f);
        ChSetInterpType(group, CH_INTERP_LINEAR);
        // The track that came back, key by key, in the log.
        for (size_t i = 0; i < xs[k]->keys.size() && i < ys[k]->keys.size(); ++i)
            Log("COMPOSITE : tracker %d at frame %.0f: %.2f, %.2f\n", k + 1,
                double(xs[k]->keys[i].frame), double(xs[k]->keys[i].value),
                double(ys[k]->keys[i].value));
    }
}

// The tracker's two work buffers, as large as it is told they are.
std::vector<uint8_t> StabWork1, StabWork2;

} // namespace

void CompStabilizer() {
    if (!CompStabHooks.open || !CompStabHooks.track) {
        MessageDisplay(MSG_NO_TRACKER);
        return;
    }
    if (!Stab) Stab = CompStabHooks.open(2);
    if (!Stab) return;
    // StabRead hands over the back uncorrected, so a corrected picture already in the buffer must
    // not count as loaded.
    CurrentBackFrame = -1;
    // Computed in long: 720 by 486 gives 5598720 and 1399680 bytes.
    const long size1 = long(FrameWidth) * FrameHeight * 16,
               size2 = long(FrameWidth) * FrameHeight * 4;
    StabWork1.assign(size_t(size1), 0);
    StabWork2.assign(size_t(size2), 0);
    CompStabHooks.track(Stab, CompBuf.back, FrameWidth, CompBuf.viewer, StabWork1.data(), size1,
                        StabWork2.data(), size2, Comp.frame.value, Comp.frames.value, StabRead,
                        nullptr, [](int) {
                            TracksFromStab();
                            // Tracking left uncorrected pictures in the back buffer, so it is
                            // marked for reading before the page returns.
                            CurrentBackFrame = -1;
                            CompReturn(Comp.frame.value);
                        });
}

// ---- Renders ----------------------------------------------------------------------------------

void CompSnapshot() {
    ChCopyCurrentValues(CompRoot, CompChannelSnapshot);
    CompResultValid = 1;
    CompFullResult = 1;
}

int CompResultUpToDate() {
    if (!CompResultValid) return 0;
    // Once a difference is found the result stays out of date until the next snapshot, even if the
    // channels go back to their former values.
    if (!ChCompareCurrentValues(CompRoot, CompChannelSnapshot)) CompResultValid = 0;
    return CompResultValid;
}

void CompRenderQuick() {
    CompSetRenderValues();
    CompCameraUpdate();
    if (GraphicsInitFlag) {
        glShadeModel(GL_SMOOTH);
        RenderQuick(CompositeRender);
        glShadeModel(GL_FLAT);
        CompDrawOverlays();
    }
    CompResultState = 1;
}

int CompRenderFull() {
    if (!CompActive || RenderGetRenderType(CompositeRender) != 0 || !GraphicsInitFlag) return 0;
    CompSetRenderValues();
    CompCameraUpdate();
    glShadeModel(GL_SMOOTH);
    const int done = RenderFull(CompositeRender, CompBuf.result);
    glShadeModel(GL_FLAT);
    // A render that did not finish takes no snapshot and leaves the state alone, so CompIdle can
    // try again.
    if (done) {
        CompSnapshot();
        CompResultState = 2;
        MenuReDraw = 1;
    }
    return done;
}

// Takes no snapshot itself: CompProcess does that once both fields are done. It passes field 1 and
// 2 for the two halves and 3 for a whole frame.
void CompRenderFinal(void* buffer, int field) {
    CompSetRenderValues();
    CompCameraUpdate();
    if (GraphicsInitFlag) glShadeModel(GL_SMOOTH);
    RenderFinal(CompositeRender, buffer, field);
    if (GraphicsInitFlag) glShadeModel(GL_FLAT);
    CompResultState = 3;
}

void CompViewerDisplay() {
    if (!GraphicsInitFlag) return;
    GraphicsScreen();
    ViewingGraphicsFrameMask();
    glClearColor(0.25f, 0.25f, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Alpha is masked off while the viewer draws and switched on again at the end.
    glColorMask(1, 1, 1, 0);
    switch (Comp.displayMode) {
    case 0:
        ViewingRectWriteBuffer(CompBuf.front, CLR_FMT_RGB);
        if (Comp.edgeMode) CompDrawCropBox();
        break;
    case 1:
        ViewingRectWriteBuffer(CompBuf.back, CLR_FMT_RGB);
        break;
    case 2:
        ViewingRectWriteBuffer(CompBuf.matte, CLR_FMT_RGB);
        if (Comp.edgeMode) CompDrawCropBox();
        break;
    default:
        // A stale or merely quick result is drawn anew by the quick render, which sets the state
        // to 1 and so leaves the full render to CompIdle.
        if (CompResultState >= 2 && CompResultUpToDate()) {
            if (CompResultState != 3) glDisable(GL_DITHER);
            ViewingRectWriteBuffer(CompBuf.result, CLR_FMT_RGB);
            glEnable(GL_DITHER);
            if (!CompProcessing) {
                CompCameraUpdate();
                CompDrawOverlays();
            }
        } else {
            CompRenderQuick();
        }
        break;
    }
    glColorMask(1, 1, 1, 1);
    IdleFunction = CompIdle;
    ViewingKeyboardSet(nullptr, CompViewerKeyEvent);
}

void CompIdle() {
    if (!CompActive) return;
    if (Comp.displayMode == 3 && (CompResultState == 0 || CompResultState == 1)) {
        // States 0 and 1 both lead to another attempt at the next idle call; from 2 upwards the
        // full render is left alone.
        if (!CompRenderFull() && GraphicsInitFlag && CompResultState < 2) CompResultState = 1;
    }
    CompPollHeldKeys();
}

// ---- Process ----------------------------------------------------------------------------------

void CompOutputFrame(void* buffer, int begin, int end, int index) {
    // A process names its clip after the front; a correction of an input on the colour page,
    // after that input.
    const ClipRecord* source = CompProcessing        ? FrontClipPtr
                               : CompCorrecting == 1 ? BackClipPtr
                               : CompCorrecting == 2 ? MatteClipPtr
                                                     : FrontClipPtr;
    ModuleDestinationWrite(buffer, begin, end, index, source, CompProcessing ? "_comp" : "_cc");
}

void CompProcess() {
    // Nothing to render before Select or Same has given the page its clips and buffers.
    if (!CompActive || !CompBuf.result) Error(ERR_COMP_NO_CLIPS, "COMPOSITE");
    CompCutRange();
    FrameHeader result{}, second{};
    FrameHeaderInit(&result, CompBuf.result, CLR_FMT_RGB, ClrGetBitPerChnl(), FrameWidth,
                    FrameHeight);
    FrameHeaderInit(&second, IP_Buffer, CLR_FMT_RGB, ClrGetBitPerChnl(), FrameWidth, FrameHeight);
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    // Set before the opening call, because CompOutputFrame chooses the source clip and the "_comp"
    // suffix by this flag. For the same reason close() clears it after the closing call.
    CompProcessing = 1;
    CompOutputFrame(nullptr, 1, 0, 0);
    const int start = Comp.frame.value, last = Comp.frames.value;
    ProcessTimerRecord timer{};
    ProcessTimerStart(&timer, last - start + 1);
    RenderTouchTexture(CompositeRender);
    // Whatever ends the run (the pen, a full framestore) closes the clip and the recorder.
    auto close = [] {
        CompOutputFrame(nullptr, 0, 1, 0);
        if (GraphicsInitFlag) CursorChange(1);
        CompProcessing = 0;
    };
    int reached = start;
    try {
        for (int i = start; i <= last; ++i) {
            reached = i;
            // CompUpdateInputs takes its frame from here, so it has to be set before the inputs
            // are read.
            Comp.frame.value = i;
            ProcessTime(&timer);
            MessageDisplay(MSG_PROCESSING, last - start + 1, i - start, int(timer.minutes),
                           int(timer.seconds));
            MenuUpdate(&Comp.frame, 1);
            CompSetFrame(float(i), 1);
            CompUpdateInputs();
            if (Comp.fieldMode) {
                CompRenderFinal(CompBuf.result, 1);
                // For page frame 12 the first field is rendered at 12.0 and the second at 12.5,
                // then both are woven into the result. The channels go back to 12 so that the
                // snapshot belongs to the whole frame.
                CompSetFrame(float(i) + 0.5f, 1);
                CompRenderFinal(IP_Buffer, 2);
                IP_Interlace_Buffer(&result, &second, &result);
                CompSetFrame(float(i), 1);
            } else {
                CompRenderFinal(CompBuf.result, 3);
            }
            CompSnapshot();
            if (GraphicsInitFlag && CompViewer) ViewingDraw(1);
            // Page frames count from 1 and output indexes from 0, so a run starting at frame 10
            // writes its first picture at index 9.
            CompOutputFrame(CompBuf.result, 0, 0, i - 1);
            if (MenuDevice.penRead && MenuDevice.penRead() > 0) {
                // Closing first clears CompProcessing, so an ErrorJump raised by the stop report
                // is passed on below without a second close. Starting at 10 and stopped at 12 of
                // 25, the report says 3 of 16.
                close();
                ClipProcessStopped("COMPOSITE", i - start + 1, last - start + 1,
                                   DestinationClipPtr);
            }
        }
    } catch (const ErrorJump&) {
        if (CompProcessing) {
            close();
            ClipProcessEnded("COMPOSITE", reached - start + 1, last - start + 1,
                             DestinationClipPtr);
        }
        throw;
    }
    close();
    ClipProcessDone("COMPOSITE", DestinationClipPtr);
}
