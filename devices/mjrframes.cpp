// Moving pictures with the recorder: one uncompressed frame page between host memory and the
// recorder (converted between the recorder's layout and the host's), recording and display of
// a range on the recorder's disk, and one uncompressed frame recorded or displayed over the
// host link; each with a VTR edit when a VTR timecode is given (the recorder prerolls the VTR,
// the start waits for the edit point, and the call waits for the edit to end).
#include "devices/mjratoms.h"

#include <cstring>
#include <memory>
#include <new>

namespace mjr {

namespace {

// The transfer class, size and direction the pages and the link set-ups share.
int Describe(Handle* h, uint32_t mode, uint32_t width, uint32_t height, uint32_t frames,
             uint32_t bytes, uint32_t direction) {
    MJR_TRY(Cmd(h, 0x20000));
    MJR_TRY(Cmd(h, 0x20010, 1));
    MJR_TRY(Cmd(h, 0x20030, 1));
    MJR_TRY(Cmd(h, 0x30000, 1));
    MJR_TRY(Cmd(h, 0x30001, mode));
    MJR_TRY(Cmd(h, 0x30002, width));
    MJR_TRY(Cmd(h, 0x30003, height));
    MJR_TRY(Cmd(h, 0x30004, frames));
    MJR_TRY(Cmd(h, 0x40000));
    MJR_TRY(Cmd(h, 0x40001, 1));
    MJR_TRY(Cmd(h, 0x40002, mode == 32 ? 32 : 5));
    MJR_TRY(Cmd(h, 0x40003, direction));
    MJR_TRY(Cmd(h, 0x40005, width));
    MJR_TRY(Cmd(h, 0x40006, height));
    MJR_TRY(Cmd(h, 0x40007, frames));
    return Cmd(h, 0x40004, bytes);
}

uint32_t BigWordAt(const uint8_t* b, int i) {
    const uint8_t* p = b + 4 * i;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
// The id of the last block sent, and the atoms waiting for the next.
uint32_t BlockId(const Handle* h) {
    return BigWordAt(h->command, 3);
}
uint32_t PendingAtoms(const Handle* h) {
    return BigWordAt(h->command, 1);
}

int FrameSize(Handle* h, uint32_t* width, uint32_t* height) {
    MJR_TRY(Cmd(h, 0x20000));
    MJR_TRY(Ask(h, 0x20012, width));
    MJR_TRY(Ask(h, 0x20013, height));
    return isp_flush(h);
}

// One frame page each way; toHost picks the direction.
int Page(Handle* h, bool toHost, uint8_t* frame, int size, int width, int height, int page,
         int count, int layout) {
    MJR_TRY(CheckHandle(h));
    if (h->firmware < 8) return kOldFirmware;
    const uint32_t high = uint32_t(layout) & 0xFFFF0000u;
    const bool line = high == 0x01000000u || high == 0x02000000u;
    const uint32_t format = high == 0x01000000u ? 64 : high == 0x02000000u ? 65 : 5;
    if (!frame || count != 1 || size < 0) return kParam;
    uint32_t depth = 8;
    uint32_t pageMode = 0, pageWidth = 0, pageHeight = 0, pages = 0, lineLength = 0;
    // The set-up of the last page transfer was the last exchange: nothing has changed the
    // recorder's pages since (a line layout asks its line length afresh).
    const Handle::PageGeometry& known = h->pageGeometry;
    if (!line && known.block && known.block == BlockId(h) && known.firmware == h->firmware &&
        PendingAtoms(h) == 0) {
        depth = known.depth;
        pageWidth = known.width, pageHeight = known.height, pages = known.pages;
    } else {
        h->pageGeometry = {};
        if (h->firmware >= 12) {
            MJR_TRY(Cmd(h, 0x20000));
            MJR_TRY(Ask(h, 0x20027, &depth));
        }
        MJR_TRY(Cmd(h, 0x30000, 2));
        MJR_TRY(Ask(h, 0x30001, &pageMode));
        MJR_TRY(Ask(h, 0x30002, &pageWidth));
        MJR_TRY(Ask(h, 0x30003, &pageHeight));
        MJR_TRY(Ask(h, 0x30004, &pages));
        MJR_TRY(Cmd(h, 0x40000));
        MJR_TRY(Cmd(h, 0x40008, uint32_t(page)));
        MJR_TRY(Ask(h, 0x40009, &lineLength));
        MJR_TRY(isp_flush(h));
    }
    const uint32_t asked = depth;
    if (h->firmware < 12 || (toHost && depth == 0)) depth = 8;
    if (pages == 0) return kNoDram;
    if (line ? uint32_t(width) != lineLength
             : uint32_t(width) != pageWidth || uint32_t(height) != pageHeight)
        return line ? kParam : kWrongMode;
    if (page < 0 || uint32_t(page) > pages) return 25;
    // The caller's buffer goes straight when the two layouts are the same.
    uint64_t bytes = 0;
    bool direct = false;
    if (line) {
        bytes = uint64_t(width) * 4;
        direct = (layout & 0xFF) == 3 || (layout & 0xFF) == 4;
    } else {
        direct = depth == 8 && (toHost ? (layout & 0xFF) == 0 : layout == 0);
        bytes = direct ? uint64_t(size) : uint64_t(width) * 2 * uint64_t(height);
        if (!direct && depth == 10) bytes = bytes * 4 / 3;
    }
    // A page in a row of the same size reuses the scratch page: a fresh one costs its faults.
    if (!direct && h->pageScratchBytes < bytes) {
        delete[] h->pageScratch;
        h->pageScratch = new (std::nothrow) uint8_t[bytes];
        h->pageScratchBytes = h->pageScratch ? bytes : 0;
        if (!h->pageScratch) return kNoMemory;
    }
    uint8_t* wire = direct ? frame : h->pageScratch;
    MJR_TRY(Cmd(h, 0x40000));
    MJR_TRY(Cmd(h, 0x40001, 2));
    MJR_TRY(Cmd(h, 0x40005, uint32_t(width)));
    MJR_TRY(Cmd(h, 0x40006, uint32_t(height)));
    MJR_TRY(Cmd(h, 0x40007, 1));
    // The page goes with every set-up: a write after a page whose geometry was known would
    // otherwise land on the page the last geometry query named.
    MJR_TRY(Cmd(h, 0x40008, uint32_t(page)));
    MJR_TRY(Cmd(h, 0x40003, toHost ? 1 : 0));
    MJR_TRY(Cmd(h, 0x40002, format));
    MJR_TRY(Cmd(h, 0x5));
    MJR_TRY(isp_flush(h));
    if (!line) h->pageGeometry = {BlockId(h), h->firmware, asked, pageWidth, pageHeight, pages};
    if (toHost) {
        if (const int e = isp_isp2host(h, wire, uint32_t(bytes)))
            return e == kTransfer ? e : kTransferFailed;
        return sv_convert_sv2host(frame, wire, int(bytes), int(depth), layout);
    }
    // A layout it cannot convert sends a blank page, never the last page's bytes.
    if (sv_convert_host2sv(frame, wire, int(bytes), int(depth), layout) && !direct)
        std::memset(wire, 0, bytes);
    if (const int e = isp_host2isp(h, wire, uint32_t(bytes)))
        return e == kTransfer ? e : kTransferFailed;
    return 0;
}

} // namespace

int sv_host2sv(Handle* h, uint8_t* frame, int size, int width, int height, int page, int count,
               int layout) {
    return Page(h, false, frame, size, width, height, page, count, layout);
}

int sv_sv2host(Handle* h, uint8_t* frame, int size, int width, int height, int page, int count,
               int layout) {
    return Page(h, true, frame, size, width, height, page, count, layout);
}

int sv_record_setup(Handle* h, int mode, int frames, uint32_t bytes, uint32_t edit) {
    if (mode != 2 && mode != 32) {
        std::fprintf(stderr, "sv_record_setup: Illegal mode %d\n", mode);
        return kParam;
    }
    uint32_t width = 0, height = 0, start = 0;
    MJR_TRY(FrameSize(h, &width, &height));
    MJR_TRY(Describe(h, uint32_t(mode), width, height, uint32_t(frames), bytes, 1));
    MJR_TRY(Ask(h, 0x7, &start));
    if (mode == 32) {
        MJR_TRY(Cmd(h, 0x5));
        MJR_TRY(Cmd(h, 0x12, edit));
        return isp_flush(h);
    }
    MJR_TRY(Cmd(h, 0x12, edit));
    MJR_TRY(isp_flush(h));
    // The recorder reports 1 while busy and 2 while waiting; a wait that outlasts the counter's
    // two steps (or a busy state that never ends) is a failed recording.
    uint32_t state = 1, counter = start;
    for (int polls = 0;; ++polls) {
        MJR_TRY(Ask(h, 0x12, &state));
        MJR_TRY(Ask(h, 0x7, &counter));
        MJR_TRY(isp_flush(h));
        if (state == 1 && polls < kRecordPolls) {
            sv_nap(h, 10000);
            continue;
        }
        if (state == 2 && counter - start <= 1) continue;
        break;
    }
    if (state != 0) return 32;
    MJR_TRY(Cmd(h, 0x5));
    return isp_flush(h);
}

int sv_display_setup(Handle* h, int width, int height, int frames, uint32_t bytes, int mode,
                     uint32_t startCode, uint32_t startParameter) {
    uint32_t w = 0, ht = 0;
    MJR_TRY(FrameSize(h, &w, &ht));
    if (w != uint32_t(width) || ht != uint32_t(height)) {
        std::fprintf(stderr, "sv_display_setup: SCSI/Video in wrong video mode for file\n");
        return kWrongMode;
    }
    MJR_TRY(Describe(h, uint32_t(mode), w, ht, uint32_t(frames), bytes, 0));
    MJR_TRY(Cmd(h, 0x5));
    MJR_TRY(Cmd(h, startCode, startParameter));
    return isp_flush(h);
}

int sv_record(Handle* h, uint8_t* buffer, int size, int* outWidth, int* outHeight, int first,
              int count, uint32_t vtr) {
    MJR_TRY(CheckHandle(h));
    MJR_TRY(sv_live(h));
    if (vtr) MJR_TRY(sv_vtrpreroll(h, vtr, 1, 0));
    uint32_t width = 0, height = 0, dram = 0;
    MJR_TRY(Cmd(h, 0x20000));
    MJR_TRY(Ask(h, 0x20012, &width));
    MJR_TRY(Ask(h, 0x20013, &height));
    MJR_TRY(Cmd(h, 0x80000));
    MJR_TRY(Ask(h, 0x80001, &dram));
    MJR_TRY(isp_flush(h));
    if (outWidth) *outWidth = int(width);
    if (outHeight) *outHeight = int(height);
    uint32_t edit = 0;
    if (vtr) MJR_TRY(sv_vtrload(h, vtr, count, &edit));
    if (buffer) {
        const uint64_t bytes = uint64_t(width) * height * 2;
        if (size < 0 || uint64_t(size) < bytes) return kBufferSmall;
        MJR_TRY(sv_record_setup(h, 2, 1, uint32_t(bytes), edit));
        if (const int e = isp_isp2host(h, buffer, uint32_t(bytes)))
            return e == kTransfer ? e : kTransferFailed;
    } else {
        if (!dram) return kNoDram;
        MJR_TRY(Cmd(h, 0x20000));
        MJR_TRY(Cmd(h, 0x20030, 2));
        MJR_TRY(Cmd(h, 0x10000));
        MJR_TRY(Cmd(h, 0x10002, uint32_t(first)));
        MJR_TRY(Cmd(h, 0x10003, uint32_t(first + count)));
        MJR_TRY(Cmd(h, 0x12, edit));
        MJR_TRY(isp_flush(h));
    }
    return vtr ? sv_vtrwait(h, 1) : 0;
}

int sv_display(Handle* h, uint8_t* buffer, int size, int width, int height, int first, int count,
               uint32_t vtr) {
    MJR_TRY(CheckHandle(h));
    if (buffer || vtr) MJR_TRY(sv_black(h));
    if (vtr) MJR_TRY(sv_vtrpreroll(h, vtr, 0, 1));
    uint32_t w = 0, ht = 0, dram = 0, speed = 0;
    MJR_TRY(Cmd(h, 0x20000));
    MJR_TRY(Ask(h, 0x20012, &w));
    MJR_TRY(Ask(h, 0x20013, &ht));
    MJR_TRY(Cmd(h, 0x80000));
    MJR_TRY(Ask(h, 0x80001, &dram));
    MJR_TRY(Cmd(h, 0x10000));
    MJR_TRY(Ask(h, 0x10008, &speed));
    MJR_TRY(isp_flush(h));
    // Only a frame that differs in both directions is refused: callers pass the 625-line size
    // whatever the standard.
    if (w != uint32_t(width) && ht != uint32_t(height)) return kWrongMode;
    if (buffer) {
        const uint64_t bytes = uint64_t(width) * 2 * uint64_t(height);
        if (size < 0 || uint64_t(size) < bytes) return kBufferSmall;
        MJR_TRY(sv_display_setup(h, int(w), int(ht), 1, uint32_t(bytes), 2, 0, 0));
        if (const int e = isp_host2isp(h, buffer, uint32_t(bytes)))
            return e == kTransfer ? e : kTransferFailed;
        uint32_t busy = 1;
        for (int polls = 0; busy == 1 && polls < kRecordPolls; ++polls) {
            MJR_TRY(Ask(h, 0x5, &busy));
            MJR_TRY(isp_flush(h));
        }
    } else {
        if (!dram) return kNoDram;
        const int32_t s = int32_t(speed);
        const int in = s < 0 ? first + 1 - count : first;
        const int out = s < 0 ? first + 1 : first + count;
        MJR_TRY(Cmd(h, 0x20000));
        MJR_TRY(Cmd(h, 0x20030, 2));
        MJR_TRY(Cmd(h, 0x10000));
        MJR_TRY(Cmd(h, 0x10002, uint32_t(in)));
        MJR_TRY(Cmd(h, 0x10003, uint32_t(out)));
        MJR_TRY(isp_flush(h));
    }
    uint32_t edit = 0;
    if (vtr) MJR_TRY(sv_vtrsave(h, vtr, count, &edit));
    MJR_TRY(Cmd(h, 0x10, edit));
    MJR_TRY(isp_flush(h));
    return vtr ? sv_vtrwait(h, 0) : 0;
}

} // namespace mjr
