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
    kNullHandle = 10,
    kBadMagic = 11,
    kTransfer = 20,
    kBadTimecode = 21,
    kMaster = 22,
    kTransferFailed = 26,
    kNoInput = 27,
    kNoGenlock = 28,
    kNoDram = 29,
    kOldFirmware = 30,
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

// Sleeps for the given microseconds in whole clock ticks, on the device clock.
void sv_nap(Handle* h, long microseconds);

} // namespace mjr
