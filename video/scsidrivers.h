// The SCSI module's drivers and the page-bus driver: the block recorder (A66) and the field
// recorder (QF) through the SCSI pass-through, the two raw-window recorders (WSD, Accom) and
// the page bus (GIO WSD) as device files, the data-tape store (DST) and the motion-JPEG
// recorder (PRONTO) through their client libraries' hooks. Device names are a name, a
// vertical bar and the special file; the initialisers cut the module's name at the bar.
#pragma once

#include "video/transfer.h"

#include <cstddef>
#include <cstdint>

void ScsiA66Init(const char* name, float version, int standard, TransferDriver** driver);
void ScsiWsdInit(const char* name, float version, int standard, TransferDriver** driver);
void ScsiAccomInit(const char* name, float version, int standard, TransferDriver** driver);
void ScsiQfInit(const char* name, float version, int standard, TransferDriver** driver);
void ScsiDSTInit(const char* name, float version, int standard, TransferDriver** driver);
void ScsiPVInit(const char* name, float version, int standard, TransferDriver** driver);
void GioWsdInit(const char* name, float version, int standard, TransferDriver** driver);
// Closes what a driver holds and frees it (the modules' reset and shutdown).
void ScsiDriverFree(TransferDriver* driver);
void GioDriverFree(TransferDriver* driver);

// The page bus's positioning: kind 1 frame mode and go to the frame, kind 2 one frame on.
void GioWsdCmd(TransferDriver* driver, int frame, int kind);
// Spreads a command text over a 4096-byte block, two characters to a 32-bit word.
void GioSpreadCommand(const char* text, unsigned char block[4096]);

// The field recorder's command channel (its controller sends its lines through it). The path is
// the first field-recorder device's unless one is given.
void qfScsiOpenDdr(const char* path);
void qfScsiCloseDdr();
void qfScsiWrCmd(const char* text);
void qfScsiWriteField(int field, const void* data);
// The path the channel remembers (empty when no field recorder is configured); tests reset it.
const char* qfScsiCommandPath();
void qfScsiForgetPath();

// What the data-tape and motion-JPEG drivers need of the device client libraries and of the
// motion-JPEG recorder's controller; filled from app/ (app/scsilibraries.h). A device of either
// protocol is refused at its open while its hooks are empty or give no handle.
struct ScsiLibraryHookTable {
    // The SCSI data-tape library: open (device, mode) a handle or null; load, read, write
    // (handle, block address, buffer, blocks), close: 0 or a failure the library reported.
    void* (*tapeOpen)(const char* device, int mode);
    int (*tapeLoad)(void* tape, int a, int b);
    int (*tapeRead)(void* tape, long block, void* buffer, int blocks);
    int (*tapeWrite)(void* tape, long block, const void* buffer, int blocks);
    int (*tapeClose)(void* tape);
    // The motion-JPEG recorder's client, on the handle its controller opened.
    void* (*recorderHandle)();
    int (*sv2host)(void* sv, void* buffer, int bytes, int width, int height, int frame);
    int (*host2sv)(void* sv, const void* buffer, int bytes, int width, int height, int frame);
    void (*errorPrint)(void* sv, int code);
    // The motion-JPEG recorder's transport, for its controller, on the same handle: the status's
    // last and current frame; an option; a display of the recorder's own frames from first for
    // count (no host buffer, no preroll); go to; in and out points (each 0 or the library's
    // code); closing the handle (the next recorderHandle opens it afresh).
    int (*recorderStatus)(void* sv, int* last, int* current);
    int (*recorderOption)(void* sv, int type, int value);
    int (*recorderDisplay)(void* sv, int width, int height, int first, int count);
    int (*recorderGoTo)(void* sv, int frame);
    int (*recorderInPoint)(void* sv, int frame);
    int (*recorderOutPoint)(void* sv, int frame);
    void (*recorderClose)();
};
extern ScsiLibraryHookTable ScsiLibraryHooks;

// The data-tape store's geometry: 8192-byte blocks a framestore frame of frameBytes takes.
constexpr int kDstBlockBytes = 8192;
inline int DstBlocksPerFrame(uint32_t frameBytes) {
    return int((frameBytes + kDstBlockBytes - 1) / kDstBlockBytes);
}
// The motion-JPEG recorder's frame page: rows of 1440 bytes, the first field from byte 0, the
// second from byte 421920 (PAL) or 349920 (NTSC). The page is one frame long (720 x 576 x 2
// bytes at most), so a PAL second field that starts 5 rows below the first field's end carries
// its last 5 rows in those 5 rows between the fields: every row of the frame travels.
constexpr size_t kPvFieldBufferBytes = 829440;
size_t PvSecondField(int standard);
void CheapInterlaceFields(const void* fields, void* frame, int standard);
void CheapDeInterlaceFrame(const void* frame, void* fields, int standard);
