// Motion-JPEG through the host: memory streams (a recording read into the caller's memory up
// to a number of end marks, the bytes behind the last one held for the next read; a display
// written from it, staged into whole chunks), and recording into and display from field files
// and memory, each with a VTR edit when a VTR timecode is given.
#include "devices/mjratoms.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace mjr {

namespace {

bool MemTrace() {
    return sv_debug & 0x40;
}

// The first failure of the steps after a field file was opened closes the file.
int SvjCloseWith(SvjHandle* f, int e) {
    svj_close(f);
    return e;
}

// The first failure after a memory stream was started ends the stream.
int MemEndWith(Handle* h, int e) {
    // A zero result passes through and leaves the stream open for the next call. The test of
    // h->mem matters because mem_read and mem_write also fail when no stream exists, and mem_close
    // would then report a second error.
    if (e && h->mem) mem_close(h);
    return e;
}

} // namespace

int mem_open(Handle* h, int direction) {
    if (MemTrace()) std::fprintf(stderr, "mem_open, dir=%d\n", direction);
    if (h->mem) mem_close(h); // a stream left open by a caller is not leaked
    MemStream* m = new (std::nothrow) MemStream;
    if (!m) {
        std::fprintf(stderr, "mem_open(): Malloc of mem_trans failed\n");
        return kNoMemory;
    }
    // One chunk buffer serves both directions: mem_read parks bytes behind the last wanted mark in
    // it, mem_write gathers bytes until a chunk is full. h->mem is set only once both allocations
    // have succeeded, so a failure leaves no half-built stream.
    m->chunk = static_cast<uint8_t*>(std::aligned_alloc(8, kChunk));
    if (!m->chunk) {
        std::fprintf(stderr, "mem_open(): Malloc of buffer failed (%d)\n", int(kChunk));
        delete m;
        return kNoMemory;
    }
    m->direction = direction;
    h->mem = m;
    return 0;
}

// Frees the stream without sending anything, so bytes still held are dropped. Clearing h->mem
// makes a second close return kNullMem instead of freeing twice.
int mem_close(Handle* h) {
    if (MemTrace())
        std::fprintf(stderr, "mem_close(): %lx\n", long(intptr_t(h ? h->mem : nullptr)));
    if (!h || !h->mem) {
        std::fprintf(stderr, "mem_close(): mem_trans is NULL\n");
        return kNullMem;
    }
    std::free(h->mem->chunk);
    delete h->mem;
    h->mem = nullptr;
    return 0;
}

// Returns how many end marks, up to wanted, lie in b. *length is cut to just behind the last one
// wanted, and stays as it was when fewer are found. A window must be all zeros before the run
// around it is measured. For a run starting at s, some window starts no later than s + 125, and
// 125 + 127 = 252, so it still fits inside the run.
int mem_check_for_end(const uint8_t* b, int start, int* length, int wanted) {
    if (MemTrace())
        std::fprintf(stderr, "mem_check_for_end(): %lx   %d   %d   %d\n", long(intptr_t(b)), start,
                     *length, wanted);
    // One window of 127 bytes every 126 finds every run of 252; the scan begins a window early
    // so that a run reaching into the new data from the old is found.
    int pos = start < 126 ? start : start - 126;
    const int n = *length;
    int found = 0;
    while (n - pos >= 127 && found < wanted) {
        int z = 0;
        while (z < 127 && b[pos + z] == 0)
            ++z;
        if (z < 127) {
            pos += 126;
            continue;
        }
        // The window may lie anywhere in the run, so the run is measured both ways. Only exactly
        // 252 zeros count; runs of 251, 253 or 1000 do not.
        int s = pos, e = pos;
        while (s > 0 && b[s - 1] == 0)
            --s;
        while (e < n && b[e] == 0)
            ++e;
        if (e - s == kEndMarkZeros && ++found == wanted) *length = e;
        // Going on behind the whole run keeps a long one from being measured again.
        pos = e;
    }
    return found;
}

// Fills buffer up to the wanted-th end mark, first from the bytes held by the previous read, then
// by whole chunks from the recorder. The count returned through outLength stays 0 on failure.
int mem_read(Handle* h, uint8_t* buffer, int size, int wanted, int* outLength) {
    if (outLength) *outLength = 0;
    if (MemTrace())
        std::fprintf(stderr, "mem_read: %lx %lx %d %d\n", long(intptr_t(h)), long(intptr_t(buffer)),
                     size, wanted);
    MemStream* m = h ? h->mem : nullptr;
    if (!m) {
        std::fprintf(stderr, "mem_read(): mem_trans is NULL\n");
        return kNullMem;
    }
    int length = 0;
    if (m->held > 0) {
        // All held bytes are copied before they are searched, so the buffer must take them all
        // even if the wanted mark comes early.
        if (size < 0 || uint32_t(size) < m->held) {
            std::fprintf(stderr, "mem_read(): buffer size too small\n");
            return kMemSmall;
        }
        std::memcpy(buffer, m->chunk + m->heldOffset, m->held);
        length = int(m->held);
        const int found = mem_check_for_end(buffer, 0, &length, wanted);
        if (found >= wanted) {
            // The rest stays where it is in the chunk and only the offset moves. With 50000 bytes
            // held and the mark ending at 12000, the offset grows by 12000 and 38000 stay held.
            m->heldOffset += uint32_t(length);
            m->held -= uint32_t(length);
            if (outLength) *outLength = length;
            return 0;
        }
        // The held bytes remain at the front of buffer and count towards the result; the chunks
        // below are appended to them.
        wanted -= found;
        m->held = 0;
        m->heldOffset = 0;
    }
    int received = length;
    do {
        // Each transfer writes a full chunk straight into buffer, so that much room is needed
        // whatever the position of the mark. With chunks of 64512 bytes, a buffer of 100000 takes
        // one and is refused a second, as 35488 bytes are left.
        if (int64_t(size) - length < int64_t(kChunk)) {
            std::fprintf(stderr, "mem_read(): buffer size too small\n");
            return kMemSmall;
        }
        if (isp_isp2host(h, buffer + length, kChunk)) {
            std::fprintf(stderr, "mem_read: Error during SCSI transport 2\n");
            return kTransfer;
        }
        const int start = length;
        length += int(kChunk);
        // received keeps the uncut end, because the search may shorten length; their difference is
        // what gets held. The last mark ends inside the newest chunk, so the rest fits into
        // m->chunk.
        received = length;
        wanted -= mem_check_for_end(buffer, start, &length, wanted);
    } while (wanted > 0);
    // What came behind the last mark wanted is kept for the next read.
    m->held = uint32_t(received - length);
    m->heldOffset = 0;
    std::memcpy(m->chunk, buffer + length, m->held);
    if (outLength) *outLength = length;
    return 0;
}

int mem_write(Handle* h, const uint8_t* data, int length) {
    if (MemTrace())
        std::fprintf(stderr, "mem_write: %lx %lx %d\n", long(intptr_t(h)), long(intptr_t(data)),
                     length);
    MemStream* m = h ? h->mem : nullptr;
    if (!m) {
        std::fprintf(stderr, "mem_write(): mem_trans is NULL\n");
        return kNullMem;
    }
    if (length <= 0) return 0;
    uint32_t n = uint32_t(length);
    auto send = [&](const uint8_t* p) {
        if (!isp_host2isp(h, p, kChunk)) return 0;
        std::fprintf(stderr, "mem_write: Error during SCSI transport 2\n");
        return int(kTransfer);
    };
    if (m->held > 0) {
        const uint32_t room = kChunk - m->held;
        // A write that exactly fills the chunk is not staged but sent at once, so held stays below
        // kChunk between calls. With 100 bytes staged, a write of 64512 gives 64412 to the staged
        // chunk, sends it, and leaves 100 staged.
        if (n < room) {
            std::memcpy(m->chunk + m->held, data, n);
            m->held += n;
            return 0;
        }
        std::memcpy(m->chunk + m->held, data, room);
        m->held = 0;
        MJR_TRY(send(m->chunk));
        data += room, n -= room;
    }
    // Whole chunks go directly from the caller's memory, without staging.
    for (; n >= kChunk; data += kChunk, n -= kChunk)
        MJR_TRY(send(data));
    std::memcpy(m->chunk, data, n);
    m->held = n;
    return 0;
}

int sv_jpeg_record_file(Handle* h, const char* path, int first, int count, uint32_t vtr) {
    MJR_TRY(CheckHandle(h));
    // Refused before any command goes to the recorder; a recording has to start at frame 0.
    if (first != 0 || count < 1 || !path) return kParam;
    MJR_TRY(sv_live(h));
    if (vtr) MJR_TRY(sv_vtrpreroll(h, vtr, 1, 0));
    SvjHandle* f = svj_create(path);
    if (!f) return kNoCreate;
    uint32_t edit = 0;
    if (vtr)
        if (const int e = sv_vtrload(h, vtr, count, &edit)) return SvjCloseWith(f, e);
    if (const int e = sv_record_setup(h, 32, count, 0, edit)) return SvjCloseWith(f, e);
    if (const int e = svj_isp2host(h, f, count)) return SvjCloseWith(f, e);
    svj_close(f);
    // The file is closed before the wait, so an error from the VTR leaves the file already
    // finished.
    return vtr ? sv_vtrwait(h, 1) : 0;
}

int sv_jpeg_display_file(Handle* h, const char* path, int first, int count, uint32_t vtr) {
    MJR_TRY(CheckHandle(h));
    MJR_TRY(sv_black(h));
    if (vtr) MJR_TRY(sv_vtrpreroll(h, vtr, 0, 1));
    SvjHandle* f = path ? svj_open(path) : nullptr;
    if (!f) return kNoOpen;
    const int width = int(svj_info(f, 6)), height = int(svj_info(f, 7));
    const int frames = int(svj_info(f, 8));
    // A count of -1 means up to the end: from frame 4 of a ten-frame file, 6 frames.
    if (count == -1) count = frames - first;
    // A negative size marks a range outside the file, caught here before the VTR edit and the
    // display set-up.
    const int64_t bytes = svj_size(f, first, count);
    if (bytes < 0) return SvjCloseWith(f, kFrameRange);
    uint32_t edit = 0;
    if (vtr)
        if (const int e = sv_vtrsave(h, vtr, count, &edit)) return SvjCloseWith(f, e);
    // A single picture without an edit is shown as a still (0x21), and held once sent (0x11).
    const bool still = count == 1 && !vtr;
    if (const int e = sv_display_setup(h, width, height, count, uint32_t(bytes), 32,
                                       still ? 0x21 : 0x10, still ? 0 : edit))
        return SvjCloseWith(f, e);
    if (const int e = svj_host2isp(h, f, first, count)) return SvjCloseWith(f, e);
    if (still) {
        int e = Cmd(h, 0x11);
        if (!e) e = isp_flush(h);
        if (e) return SvjCloseWith(f, e);
    }
    svj_close(f);
    return vtr ? sv_vtrwait(h, 0) : 0;
}

int sv_jpeg_record_mem_start(Handle* h, int count, uint32_t vtr, int) {
    MJR_TRY(CheckHandle(h));
    MJR_TRY(sv_live(h));
    if (vtr) MJR_TRY(sv_vtrpreroll(h, vtr, 1, 0));
    // Opened only after the preroll, so earlier failures have no stream to end. On success it
    // stays open for sv_jpeg_record_mem_read until sv_jpeg_record_mem_end.
    MJR_TRY(mem_open(h, 0));
    uint32_t edit = 0;
    if (vtr) MJR_TRY(MemEndWith(h, sv_vtrload(h, vtr, count, &edit)));
    return MemEndWith(h, sv_record_setup(h, 32, count, 0, edit));
}

int sv_jpeg_record_mem_read(Handle* h, uint8_t* buffer, int size, int wanted, int* outLength) {
    MJR_TRY(CheckHandle(h));
    // Any error ends the stream, even a buffer that is too small: the held bytes are lost and the
    // next read returns kNullMem.
    return MemEndWith(h, mem_read(h, buffer, size, wanted, outLength));
}

int sv_jpeg_record_mem_end(Handle* h) {
    MJR_TRY(CheckHandle(h));
    return mem_close(h);
}

int sv_jpeg_display_mem_start(Handle* h, int count, uint32_t vtr, int) {
    MJR_TRY(CheckHandle(h));
    MJR_TRY(sv_black(h));
    if (vtr) MJR_TRY(sv_vtrpreroll(h, vtr, 0, 1));
    MJR_TRY(mem_open(h, 1));
    uint32_t width = 0, height = 0;
    MJR_TRY(MemEndWith(h, Cmd(h, 0x20000)));
    MJR_TRY(MemEndWith(h, Ask(h, 0x20013, &height)));
    MJR_TRY(MemEndWith(h, Ask(h, 0x20012, &width)));
    // width and height are used only after this flush.
    MJR_TRY(MemEndWith(h, isp_flush(h)));
    uint32_t edit = 0;
    if (vtr) MJR_TRY(MemEndWith(h, sv_vtrsave(h, vtr, count, &edit)));
    // The stream's size is passed as 0, where the file display passes the size from svj_size. A
    // single picture gets 0x10 as well, with no still.
    return MemEndWith(h, sv_display_setup(h, int(width), int(height), count, 0, 32, 0x10, edit));
}

int sv_jpeg_display_mem_write(Handle* h, const uint8_t* data, int length) {
    MJR_TRY(CheckHandle(h));
    return MemEndWith(h, mem_write(h, data, length));
}

int sv_jpeg_display_mem_end(Handle* h) {
    MJR_TRY(CheckHandle(h));
    // A last chunk that is only partly staged is not sent, so the caller has to fill it up first:
    // with 100 bytes staged, by writing 64412 more.
    return mem_close(h);
}

} // namespace mjr
