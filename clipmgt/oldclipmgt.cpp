// The page of the older video-tape archives: captures, header reads and loads. See oldclipmgt.h.
#include "clipmgt/oldclipmgt.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/log.h"
#include "base/videostandard.h"
#include "clip/timecode.h"
#include "clipmgt/cliplibraries.h"
#include "clipmgt/clipmgtmsg.h"
#include "clipmgt/videotapedevice.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/cursor.h"
#include "reels/clipselect.h"
#include "reels/cliptimecode.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "video/vtrcapture.h"
#include "video/vtrpage.h"
#include "video/vtrtimecode.h"

// Captures the pieces of an old tape archive through the VTR and puts them on the reels or into
// the clip library. The buttons of the table at the end run the selection steps and the loads;
// each load works inside OcmLoading and gets its footage from OcmCapture, which turns a frame
// offset into a timecode with OcmAt. OcmReadHeader must succeed before a clip is loaded, since
// OcmHeaderRead supplies the counts, offsets and names. On the page, loading one clip also needs
// the contents clip and a pick on it, kept in OcmContents and OcmPickedRecord. Refusals leave
// through OcmError, which does not return.
NumericRecord OcmArchivingTimecodeH = {1, 0, 23, 1.0f};
NumericRecord OcmArchivingTimecodeM = {0, 0, 59, 1.0f};
NumericRecord OcmArchivingTimecodeS = {0, 0, 59, 1.0f};
NumericRecord OcmArchivingTimecodeF = {0, 0, 29, 1.0f};

namespace {

OcmArchiveHeader OcmHeaderRead;
ClipRecord* OcmContents = nullptr;
// The record picked on the contents clip by the clip choice.
int OcmPickedRecord = -1;

std::string OcmFormatted(const char* format, va_list args) {
    // Longer texts are cut at 1023 characters, and vsnprintf still terminates them.
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

void OcmLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void OcmLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = OcmFormatted(format, args);
    va_end(args);
    std::printf("CLIP MANAGEMENT: %s\n", text.c_str());
    std::fflush(stdout);
}

void OcmMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text is formatted once and then handed on through "%s", so a percent sign in a clip name
// read from tape is not taken for a format.
void OcmMsg(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = OcmFormatted(format, args);
    va_end(args);
    OcmLog("%s", text.c_str());
    displayMsg("%s", text.c_str());
}

// Callers rely on this not returning: they go on to use values that the check before it has just
// established.
[[noreturn]] void OcmError(const char* text) {
    OcmLog("%s", text);
    jumpError("%s", text);
}

// The frame rate the archive position counts in.
int OcmRate() {
    return VideoStandard == VIDEO_STANDARD_PAL ? 25 : 30;
}

// The archive position plus `offset` frames; the position is refused outside the day.
void OcmAt(long offset, int* h, int* m, int* s, int* f) {
    // All four fields are checked before the sum. The frame limit follows the video standard, so a
    // frame of 27 is taken at 30 frames a second but refused under PAL, where the last one is 24.
    const int ph = OcmArchivingTimecodeH.value, pm = OcmArchivingTimecodeM.value;
    const int ps = OcmArchivingTimecodeS.value, pf = OcmArchivingTimecodeF.value;
    if (ph < 0 || ph > 23 || pm < 0 || pm > 59 || ps < 0 || ps > 59 || pf < 0 || pf >= OcmRate())
        OcmError("INVALID ARCHIVES POSITION.");
    VtrTimeCodeAdd(h, m, s, f, ph, pm, ps, pf, 0, 0, 0, int(offset));
}

// The VTR page's machinery runs for a load or a cue and ends with it, so that leaving the page
// between a choice and its load leaves no VTR running.
bool OcmVtrRunning = false;

void OcmStartVtr() {
    if (OcmVtrRunning) return;
    VtrStart();
    // Set only after VtrStart has returned, so a start that raises is not later paired with
    // VtrEnd.
    OcmVtrRunning = true;
}

void OcmEndVtr() {
    if (!OcmVtrRunning) return;
    // Cleared before VtrEnd, so an error raised in there cannot lead to a second end.
    OcmVtrRunning = false;
    VtrEnd();
}

// Runs a load with the busy cursor and the VTR page's machinery; both end with it, raised or not.
template <class Body>
void OcmLoading(Body body) {
    // Read before CursorBusy replaces it, so that the operator's own cursor comes back afterwards.
    const int cursor = CursorCurrent;
    CursorBusy();
    OcmStartVtr();
    try {
        body();
    } catch (const ErrorJump&) {
        OcmEndVtr();
        CursorChange(cursor);
        throw;
    }
    OcmEndVtr();
    CursorChange(cursor);
}

// A null clip, or one no longer on a reel, is ignored, so callers can pass whatever a capture left
// them.
void OcmDeleteClip(ClipRecord* clip) {
    short reel, pos;
    if (clip && ReelFindClip(clip, &reel, &pos)) ClipDelete(reel, pos);
}

enum OcmKind { OCM_HEADER, OCM_CONTENTS, OCM_CLIP };

// Captures `frames` frames from the archive position + offset into a new clip at the
// destination; a header copy goes to the end of its reel and is tried up to three times while
// the deck cannot cue or drops frames. Any other failure raises the text of its kind.
ClipRecord* OcmCapture(OcmKind kind, long offset, int frames) {
    int h, m, s, f;
    OcmAt(offset, &h, &m, &s, &f);
    // Only the header is retried here. Contents and clip captures get one try, and a failed one
    // goes straight to its error text.
    const int tries = kind == OCM_HEADER ? 3 : 1;
    ClipRecord* clip = nullptr;
    int status = VTR_CAPTURE_CUE_FAILED;
    for (int t = 0; t < tries; ++t) {
        // Removes what the failed try before left on the reel; on the first try the clip is null
        // and nothing happens. With two tries that drop frames and a third that succeeds, only the
        // third clip remains.
        OcmDeleteClip(clip);
        clipMgtSetVtrRange(h, m, s, f, frames, true);
        if (kind == OCM_HEADER) DestinationClip = -1;
        clip = VtrCapture(h, m, s, f, frames, 1);
        status = VtrCaptureStatus;
        if (status != VTR_CAPTURE_CUE_FAILED && status != VTR_CAPTURE_DROPPED) break;
    }
    if (status == VTR_CAPTURE_DONE && clip) return clip;
    // A clip that was only partly captured must not stay on the reels once the error is raised.
    OcmDeleteClip(clip);
    // Rows follow the order of OcmKind, and columns the capture statuses 1 to 3. The clamp keeps
    // any other status inside the table, so a new kind needs its row here.
    static const char* const texts[3][3] = {
        {"ARCHIVES HEADER CAPTURE ABORTED BY USER.", "ARCHIVES HEADER CAPTURE ABORTED BY VTR.",
         "ARCHIVES HEADER CAPTURE DROPPED FRAMES."},
        {"ARCHIVES CONTENTS CAPTURE ABORTED BY USER.", "ARCHIVES CONTENTS CAPTURE ABORTED BY VTR.",
         "ARCHIVES CONTENTS CAPTURE DROPPED FRAMES."},
        {"ARCHIVES CLIP CAPTURE ABORTED BY USER.", "ARCHIVES CLIP CAPTURE ABORTED BY VTR.",
         "ARCHIVES CLIP CAPTURE DROPPED FRAMES."}};
    OcmError(texts[kind][std::clamp(status, 1, 3) - 1]);
}

// Decodes a captured header copy; the source ends with the clip, never reads past it.
bool OcmDecode(const ClipRecord* clip, std::vector<uint8_t>* bytes) {
    OcmMsg("Validating archives header.");
    const size_t picture = size_t(FrameWidth) * size_t(FrameHeight) * 3;
    // Sized for the largest of the three, since a stored frame may take more room than its
    // picture; only the picture bytes, width x height x 3, go on to the decoder. For 720 x 576
    // that is 1,244,160 bytes.
    std::vector<uint8_t> io(std::max({picture, size_t(FrameBufferSize), size_t(FrameByteSizeIO)}));
    // Shared by all calls of the source, so decoding goes on from the frame after those the
    // alignment has used.
    long next = 0;
    auto source = [&](uint8_t* frame) {
        if (next >= clip->Frames) return false;
        ReadFrame(clip->table[next++].No, io.data());
        std::memcpy(frame, io.data(), picture);
        return true;
    };
    std::string log;
    if (ocmDecodeHeaderBytes(FrameWidth, FrameHeight, source, bytes, &log)) return true;
    OcmLog("%s", log.c_str());
    return false;
}

// Reads the header from copy 1, 2, then 3, each tried three times, and checks it against the
// framestore; a header whose counts cannot be right is refused before any clip is captured.
void OcmReadHeader() {
    // Emptied first, so that a failed read leaves a count of 0 and no record of an earlier archive
    // can be picked or loaded.
    OcmHeaderRead = OcmArchiveHeader{};
    std::vector<uint8_t> bytes;
    bool read = false;
    for (int c = 0; c < 3 && !read; ++c)
        for (int attempt = 0; attempt < 3 && !read; ++attempt) {
            OcmMsg("Capturing archives header copy %d.", c + 1);
            // Copies start at offsets 0, 385 and 770. A copy that does not decode leads to another
            // attempt, while a capture that fails for good raises out of OcmCapture and ends the
            // whole read.
            ClipRecord* clip = OcmCapture(OCM_HEADER, long(c) * kOcmCopyStride, kOcmCopyFrames);
            read = OcmDecode(clip, &bytes);
            OcmDeleteClip(clip);
        }
    if (!read) OcmError("CANNOT RESTORE ARCHIVES HEADER.");
    std::string why;
    // Parsed into a local that replaces OcmHeaderRead only after every check has passed, so the
    // loads never see a refused header.
    OcmArchiveHeader parsed;
    if (!ocmParseHeader(bytes.data(), &parsed, &why)) OcmError(why.c_str());
    OcmMsg("Validating archives.");
    std::string log;
    const std::string text = ocmCheckHeader(parsed, FrameWidth, FrameHeight, FrameDepth, &log);
    if (!text.empty()) {
        OcmLog("%s", log.c_str());
        OcmError(text.c_str());
    }
    OcmHeaderRead = std::move(parsed);
}

void OcmCheckFieldDominance() {
    if (VideoFieldDominance == 1) OcmError("INVALID FIELD DOMINANCE.");
}

// Captures the clip of a record at the destination, named and timed from the record.
ClipRecord* OcmCaptureClip(int index) {
    // The index is not checked here: callers must keep it from 0 to count - 1. The reference stays
    // good through the capture because only OcmReadHeader replaces the records.
    const OcmClipRecord& r = OcmHeaderRead.clips[size_t(index)];
    OcmMsg("Capturing archives clip \"%s\".", r.name);
    ClipRecord* clip = OcmCapture(OCM_CLIP, r.offset, r.length);
    ClipSetName(clip, r.name);
    SetAbbreviatedClipName(clip);
    SetTimeCode(clip, r.tc[0], r.tc[1], r.tc[2], r.tc[3], GetDefaultFCM());
    return clip;
}

void OcmCentreOn(ClipRecord* clip) {
    short reel, pos;
    if (ReelFindClip(clip, &reel, &pos)) ReelCenterClip(reel, pos, 0);
}

void OcmLoadArchivesConfirm() {
    // Also checked in ocmLoadArchives; asking here first spares the operator a confirmation for a
    // load that would be refused.
    OcmCheckFieldDominance();
    OcmMsg("Confirm Load Archives?");
    if (!MenuCheckConfirm(nullptr)) return;
    ocmLoadArchives();
}

void OcmLoadContentsSelect() {
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_CLEAR)) ErrorAbort();
    int h, m, s, f;
    OcmAt(kOcmContentsOffset, &h, &m, &s, &f);
    // The length is given as 0 because the number of pictures comes from the header, which need
    // not have been read yet.
    clipMgtSetVtrRange(h, m, s, f, 0, true);
}

void OcmCueTo(long offset, long frames) {
    int h, m, s, f;
    OcmAt(offset, &h, &m, &s, &f);
    // VtrRecInGo takes no position of its own, so the range has to be set before it runs.
    clipMgtSetVtrRange(h, m, s, f, frames, true);
    OcmLoading([] { VtrRecInGo(); });
}

void OcmLoadClipSelect() {
    if (!ocmContentsClip()) OcmError("NO AVAILABLE ARCHIVES CONTENTS CLIP.");
    if (!ClipSelect(ROLE_FRONT, CLIP_SELECT_KEEP)) ErrorAbort();
    // The contents clip has one picture per record, so the frame shown is used directly as the
    // record index: frame 7 picks clips[7]. A different clip, or one whose length no longer equals
    // the count, would break that match.
    if (FrontClipPtr != OcmContents || FrontClipPtr->Frames != OcmHeaderRead.count)
        OcmError("INVALID ARCHIVES CONTENTS CLIP.");
    // Held in a local across the second selection and stored only when the destination is chosen,
    // so an abort keeps the earlier pick.
    const int picked = FrontFrame;
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_CLEAR)) ErrorAbort();
    OcmPickedRecord = picked;
    const OcmClipRecord& r = OcmHeaderRead.clips[size_t(picked)];
    int h, m, s, f;
    OcmAt(r.offset, &h, &m, &s, &f);
    clipMgtSetVtrRange(h, m, s, f, r.length, false);
}

// The record picked on the contents clip, or an error when there is none.
int OcmPicked() {
    // Checked again at each use, because the header may have been read anew with fewer records, or
    // the contents clip erased, since the pick was made.
    if (OcmPickedRecord < 0 || OcmPickedRecord >= OcmHeaderRead.count || !ocmContentsClip())
        OcmError("INVALID ARCHIVES CONTENTS CLIP.");
    return OcmPickedRecord;
}

constexpr uint32_t kOcmNumber =
    MENU_FN_WAIT_RELEASE | MENU_FN_FORMAT | MENU_FN_EDIT | MENU_FN_TITLE;
constexpr uint32_t kOcmButton = MENU_FN_WAIT_RELEASE | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;

} // namespace

const OcmArchiveHeader& ocmHeader() {
    return OcmHeaderRead;
}

ClipRecord* ocmContentsClip() {
    short reel, pos;
    // Forgets the clip once it has left the reels; this is noticed on the next call, so use this
    // function rather than OcmContents when the clip may be gone.
    if (OcmContents && !ReelFindClip(OcmContents, &reel, &pos)) OcmContents = nullptr;
    return OcmContents;
}

void ocmLoadArchives() {
    OcmCheckFieldDominance();
    OcmLoading([] {
        DestinationReel = 0;
        // Reel 0 serves as the working place: each clip is captured there, saved to the library
        // and deleted before the next one.
        DestinationClip = -1;
        ReelReDraw = 1;
        OcmReadHeader();
        for (int i = 0; i < OcmHeaderRead.count; ++i) {
            ClipRecord* clip = OcmCaptureClip(i);
            // A capture without a SoftClip has nothing to save and counts as a failure. The reel
            // copy is deleted before the error is raised, and clips saved earlier in the loop are
            // not taken back.
            const int failed = clip->SoftClip ? clipMgtSaveClipToLibrary(clip->SoftClip) : 1;
            OcmDeleteClip(clip);
            if (failed) OcmError(formatMsg(nullptr));
        }
        OcmMsg("%d archived clip%s loaded into the clip library.", OcmHeaderRead.count,
               OcmHeaderRead.count == 1 ? "" : "s");
        Log("ClipMgt : %d archives clips loaded into the library\n", OcmHeaderRead.count);
    });
}

void ocmLoadContents() {
    OcmCheckFieldDominance();
    OcmLoading([] {
        // Header captures set DestinationClip to -1, so the operator's chosen position is kept
        // here and put back before the contents are captured.
        const int16_t position = DestinationClip;
        ReelReDraw = 1;
        OcmReadHeader();
        DestinationClip = position;
        OcmMsg("Capturing archives contents.");
        OcmContents = OcmCapture(OCM_CONTENTS, kOcmContentsOffset, OcmHeaderRead.count);
        // An earlier pick referred to the previous contents clip, so the operator has to pick
        // again.
        OcmPickedRecord = -1;
        OcmCentreOn(OcmContents);
        Log("ClipMgt : archives contents of %d clips on reel %d\n", OcmHeaderRead.count,
            DestinationReel + 1);
    });
}

void ocmLoadClip(int index) {
    OcmCheckFieldDominance();
    // Uses the header as last read, without reading it again. Before any read the count is 0, so
    // every index is refused.
    if (index < 0 || index >= OcmHeaderRead.count) OcmError("INVALID ARCHIVES CONTENTS CLIP.");
    OcmLoading([index] {
        ReelReDraw = 1;
        ClipRecord* clip = OcmCaptureClip(index);
        OcmCentreOn(clip);
        Log("ClipMgt : archives clip %s loaded onto reel %d\n", clip->name, DestinationReel + 1);
    });
}

MenuFunctionRecord OldClipMgtMenuFunctions[] = {
    {"OCMArchivingTimecodeH", MENU_TYPE_INT, kOcmNumber, &OcmArchivingTimecodeH, nullptr, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"OCMArchivingTimecodeM", MENU_TYPE_INT, kOcmNumber, &OcmArchivingTimecodeM, nullptr, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"OCMArchivingTimecodeS", MENU_TYPE_INT, kOcmNumber, &OcmArchivingTimecodeS, nullptr, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"OCMArchivingTimecodeF", MENU_TYPE_INT, kOcmNumber, &OcmArchivingTimecodeF, nullptr, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"OCMLoadArchivesConfirm", MENU_TYPE_BUTTON, kOcmButton, nullptr, OcmLoadArchivesConfirm,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OCMLoadContentsSelect", MENU_TYPE_BUTTON, kOcmButton, nullptr, OcmLoadContentsSelect, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"OCMLoadContents", MENU_TYPE_BUTTON, kOcmButton, nullptr, ocmLoadContents, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"OCMCueToContents", MENU_TYPE_BUTTON, kOcmButton, nullptr,
     [] { OcmCueTo(kOcmContentsOffset, 0); }, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OCMLoadClipSelect", MENU_TYPE_BUTTON, kOcmButton, nullptr, OcmLoadClipSelect, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"OCMLoadClip", MENU_TYPE_BUTTON, kOcmButton, nullptr, [] { ocmLoadClip(OcmPicked()); },
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OCMCueToClip", MENU_TYPE_BUTTON, kOcmButton, nullptr,
     [] {
         // OcmPicked raises when there is no valid pick, so the records are not indexed with -1.
         const OcmClipRecord& r = OcmHeaderRead.clips[size_t(OcmPicked())];
         OcmCueTo(r.offset, r.length);
     },
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
