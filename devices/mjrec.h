// The motion-JPEG disk recorder's client library: one handle per recorder, reached as a
// sequential-access SCSI device. Every operation queues atoms (a code and a parameter; a code
// with bit 31 set is a query whose answer lands in a word of the caller) into a command block,
// exchanges it with the recorder and returns one of the codes below. A transfer that cannot be
// completed marks the handle dead: that call and every later one return 20 until the handle is
// closed and opened again.
#pragma once

#include <cstdint>
#include <cstdio>

namespace platform {
class TapeDevice;
}

namespace mjr {

constexpr uint32_t kMagic = 0x47615743;
constexpr uint32_t kChunk = 0xFC00; // bulk data move in chunks of this many bytes
constexpr uint32_t kFirmwareImage = 0x1F800;
constexpr int kProtocolLevel = 12;

enum : int {
    kOk = 0,
    kParam = 1,
    kNoMemory = 2,
    kNotImplemented = 3,
    kBufferSmall = 4,
    kWrongMode = 6,
    kNoOpen = 7,
    kNoCreate = 8,
    kNotStream = 9, // not a recorded stream, or data lost in the recording
    kNullHandle = 10,
    kBadMagic = 11,
    kRead = 12,
    kWrite = 13,
    kSeek = 16,
    kTruncate = 17,
    kFrameRange = 18,
    kNullSvj = 19,
    kTransfer = 20,
    kBadTimecode = 21,
    kMaster = 22,
    kNullMem = 23,
    kMemSmall = 24,
    kNoPage = 25,
    kTransferFailed = 26,
    kNoInput = 27,
    kNoGenlock = 28,
    kNoDram = 29,
    kOldFirmware = 30,
    kAcLost = 31,
    kRecordFailed = 32,
    kDiskFormat = 34,
    kLastCode = 34,
};

// One transport path: the command path or the data path, sharing one open device.
struct Path {
    int type = 0;          // 0: SCSI tape device, the only type
    int mode = 0;          // 0 command path, 1 data path
    int lastDirection = 0; // 0 none, 1 write, 2 read
    platform::TapeDevice* device = nullptr;
    int divider = 2048; // transfers of at most this many bytes are commands
    int dirchange = 1;  // rewind when the direction of traffic changes
    int transferId = 0;
    int retries = 5;
    bool owner = false;  // the command path closes the device
    bool failed = false; // a transfer could not be completed
    char device_name[81] = "/dev/tapens";
};

struct MemStream;

struct Handle {
    uint32_t magic = 0;
    int32_t firmware = 12;
    uint8_t* command = nullptr;     // the pending block
    uint8_t* reply = nullptr;       // the last reply
    uint32_t** locations = nullptr; // where each pending query's answer goes
    Path* cmdPath = nullptr;
    Path* dataPath = nullptr;
    uint32_t blockSize = 0;
    uint32_t atomLimit = 0;
    bool dead = false; // a transfer failed: every call gives 20 until reopened
    int semaphoreRegistered = 0;
    int semaphoreId = 0, semaphoreNumber = 0;
    MemStream* mem = nullptr; // the memory stream between its start and its end
    // The frame pages' geometry as the last page transfer asked it, and the block that set that
    // transfer up: pages in a row, with no other exchange between, ask it once.
    struct PageGeometry {
        uint32_t block = 0;
        int32_t firmware = 0;
        uint32_t depth = 0, width = 0, height = 0, pages = 0;
    } pageGeometry;
    // The scratch page of converted transfers, kept for the next (released by sv_close).
    uint8_t* pageScratch = nullptr;
    uint64_t pageScratchBytes = 0;
};

// The 23-word status record.
struct Status {
    int32_t word[23];
};

// The process-wide trace bits (SCSIVIDEO_DEBUG), set by every open.
extern uint32_t sv_debug;

// Transport.
int dtm_open(Path** cmd, Path** data, const char* setup);
// Applies the options of a device string (the text after "SCSI,") to a path.
void dtm_setup(Path* p, const char* options);
void dtm_close(Path* p, int flag);
int dtm_host2isp(Path* p, const void* data, int bytes);
int dtm_isp2host(Path* p, void* buffer, int bytes, int* received = nullptr);
int dtm_info(Path* p, int code);

// Block layer. Each returns 0, or kTransfer once the link has failed (the handle is dead).
int isp_open(Handle* h, const char* setup);
void isp_close(Handle* h, int flag);
int isp_command(Handle* h, uint32_t code, uint32_t parameter, uint32_t* answer = nullptr);
int isp_flush(Handle* h);
int isp_host2isp(Handle* h, const void* data, uint32_t bytes);
int isp_isp2host(Handle* h, void* buffer, uint32_t bytes);
int isp_host2isp_file(Handle* h, const char* path);
int isp_isp2host_file(Handle* h, const char* path);

// Client.
Handle* sv_open(const char* setup);
int sv_close(Handle* h, int flag = 0);
int sv_setup(Handle* h);
int sv_status(Handle* h, Status* s);
int sv_sync(Handle* h, int mode);
int sv_videomode(Handle* h, int mode);
int sv_quality(Handle* h, int q);
int sv_quant(Handle* h, const int* t1, const int* t2);
int sv_option(Handle* h, int type, int value);
int sv_slave(Handle* h, int value);
int sv_preset(Handle* h, int value);
int sv_black(Handle* h);
int sv_live(Handle* h);
int sv_stop(Handle* h);
int sv_goto(Handle* h, int frame);
int sv_inpoint(Handle* h, int frame);
int sv_outpoint(Handle* h, int frame);
int sv_tc2asc(Handle* h, uint32_t tc, char* text, int length);
int sv_asc2tc(Handle* h, const char* text, uint32_t* tc);
int sv_download(Handle* h, int count, const char* const* paths);
int sv_debugprint(Handle* h, char* buffer, int length, int* outLength);
void sv_errorprint(Handle* h, int code);
const char* sv_errortext(int code);
// Frame page layouts: the recorder's own (bytes of it, in 4-byte units) to the host's and
// back, at depth 8 or 10, host layout 0, 1 or a line layout. 0, or 3 for a layout or depth
// not supported (nothing converted).
int sv_convert_sv2host(uint8_t* host, const uint8_t* sv, int bytes, int depth, int layout);
int sv_convert_host2sv(const uint8_t* host, uint8_t* sv, int bytes, int depth, int layout);

// One uncompressed frame page between host memory and the recorder, in the host layout given.
int sv_host2sv(Handle* h, uint8_t* frame, int size, int width, int height, int page, int count,
               int layout);
int sv_sv2host(Handle* h, uint8_t* frame, int size, int width, int height, int page, int count,
               int layout);
// Recording and display: with a buffer, one uncompressed frame over the host link; without,
// a range on the recorder's disk; with a non-zero VTR timecode, tied to a VTR edit.
int sv_record(Handle* h, uint8_t* buffer, int size, int* outWidth, int* outHeight, int first,
              int count, uint32_t vtr);
int sv_display(Handle* h, uint8_t* buffer, int size, int width, int height, int first, int count,
               uint32_t vtr);
// Set-ups of a transfer over the host link. A record mode other than 2 or 32 gives 1; a record
// state that stays busy past kRecordPolls polls gives 32.
constexpr int kRecordPolls = 1000;
int sv_record_setup(Handle* h, int mode, int frames, uint32_t bytes, uint32_t edit);
int sv_display_setup(Handle* h, int width, int height, int frames, uint32_t bytes, int mode,
                     uint32_t startCode, uint32_t startParameter);

// VTR master control: the preroll with the edit settings of SCSIVIDEO_MASTER, the save and
// load edits (the edit point into *editPoint), the wait for their end, the direct operations,
// and the semaphore set to 0 just before the edit point.
int sv_vtrpreroll(Handle* h, uint32_t tc, int live, int black);
int sv_vtrsave(Handle* h, uint32_t tc, int frames, uint32_t* editPoint);
int sv_vtrload(Handle* h, uint32_t tc, int frames, uint32_t* editPoint);
int sv_vtrwait(Handle* h, int load);
int sv_vtredit(Handle* h, uint32_t tc, int frames);
int sv_wait(Handle* h, int noWait);
int sv_vtrmaster(Handle* h, int operation, int value);
int sv_semaphore(Handle* h, int setId, int number);
const char* sv_vtrerror(Handle* h, int code, bool checkHandle = true);

// Motion-JPEG field files: one recorded stream (a JFIF header, then the fields, each beginning
// with its fill-prefixed start-of-scan marker and ending with end-of-image), its frame table
// (16 bytes a frame: offset and size of field 0 and of field 1, big-endian) and a 64-byte
// trailer, cut after the trailer.
struct SvjTrailer {
    uint8_t raw[64]; // as stored
    uint32_t width, height, frames, tableOffset, headerSize, lostAc;
};
struct SvjHandle {
    char path[65];
    int fd = -1;
    uint64_t fileSize = 0;
    uint32_t tableSize = 0;
    uint32_t* table = nullptr; // frames x 4 words, host order
    SvjTrailer trailer{};
    bool hasTrailer = false;
    uint8_t* buffer = nullptr; // two chunks
    uint32_t bufferSize = 0;
};
constexpr uint32_t kSvjBuffer = 2 * kChunk;
// A display stream ends with this: a comment segment of 252 zeros, then FF FF FF E2.
constexpr uint32_t kTerminator = 260;
// A memory recording ends each picture with exactly this many zero bytes.
constexpr int kEndMarkZeros = 252;

SvjHandle* svj_create(const char* path);
SvjHandle* svj_open(const char* path);
uint32_t svj_info(const SvjHandle* f, int code);
int svj_close(SvjHandle* f, int unused = 0);
// Bytes of the display stream of count frames (-1: to the end) from first; -1 when refused.
int64_t svj_size(const SvjHandle* f, int first, int count);
int svj_host2isp(Handle* h, SvjHandle* f, int first, int count);
int svj_isp2host(Handle* h, SvjHandle* f, int frames);
int svj_indexate(const char* path, int list);
int svj_dumpsize(const SvjHandle* f, const char* path);

// Memory streams: the same byte stream to and from the caller's memory, through one staging
// chunk held by the handle.
struct MemStream {
    int direction = 0; // 0 recording into memory, 1 display from memory
    uint8_t* chunk = nullptr;
    uint32_t chunkSize = kChunk;
    uint32_t held = 0;       // reading: received, not yet returned; writing: staged, not sent
    uint32_t heldOffset = 0; // reading: where the held bytes begin in the chunk
};
int mem_open(Handle* h, int direction);
int mem_close(Handle* h);
int mem_read(Handle* h, uint8_t* buffer, int size, int wanted, int* outLength);
int mem_write(Handle* h, const uint8_t* data, int length);
// End marks (runs of exactly 252 zeros) in buffer[0..*length), looking from start on; when the
// last one wanted is found, *length is cut to end with it.
int mem_check_for_end(const uint8_t* buffer, int start, int* length, int wanted);

// Motion-JPEG recording and display through a field file or host memory.
int sv_jpeg_record_file(Handle* h, const char* path, int first, int count, uint32_t vtr);
int sv_jpeg_display_file(Handle* h, const char* path, int first, int count, uint32_t vtr);
int sv_jpeg_record_mem_start(Handle* h, int count, uint32_t vtr, int unused = 0);
int sv_jpeg_record_mem_read(Handle* h, uint8_t* buffer, int size, int wanted, int* outLength);
int sv_jpeg_record_mem_end(Handle* h);
int sv_jpeg_display_mem_start(Handle* h, int count, uint32_t vtr, int unused = 0);
int sv_jpeg_display_mem_write(Handle* h, const uint8_t* data, int length);
int sv_jpeg_display_mem_end(Handle* h);

// Sleeps for the given microseconds in whole clock ticks, on the device clock.
void sv_nap(Handle* h, long microseconds);

} // namespace mjr
