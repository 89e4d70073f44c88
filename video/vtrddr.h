// The login-service disk recorder driven as a VTR (protocol WSD of the VTR table). Its deck is
// moved by text lines over a login connection to the recorder; clips travel between the
// recorder's disk and the framestore through whichever transfer module knows the recorder
// (SCSI, then network, then page bus): a capture has the recorder record a timecode range of
// its tape onto its disk and reads the frames, a print writes the frames to its disk and has
// the recorder lay them down to tape.
//
// The recorder gives no position or status back: location and status requests succeed and
// change nothing, and a cue never arrives (it ends at a pen press).
#pragma once

#include "video/vtr.h"

struct ClipRecord;
struct TransferModule;

// A transfer module's read or write of a frame range between a clip and the selected device:
// (clip, first recorder frame, count, the whole transfer's length for the progress message,
// the clip offset of the first frame, the progress message). 0, or the module's error number.
using VtrWsdFrames = int (*)(ClipRecord* clip, int start, int count, int argument, int first,
                             int message);

// The transfer path of a recorder: the module that knows it (selected there) and its frame
// operations.
struct VtrWsdPath {
    VtrWsdFrames read = nullptr;
    VtrWsdFrames write = nullptr;
    const char* module = nullptr; // "SCSI", "Ethernet" or "GIO"; null when none knows it
    TransferModule* transfer = nullptr; // that module
};

// The recorder's edit block (the disk-recorder table keeps one per recorder): where its edits
// start on its disk, how many frames its edit area holds, and a third word passed through (the
// frames the recorder's edit lines are offset by).
struct VtrWsdEditInfo {
    int start;
    int capacity;
    int option;
};

// Command codes of vtrWsdSendCommand.
enum VtrWsdCommand {
    VTR_WSD_PLAY = 0,
    VTR_WSD_STOP = 1,
    VTR_WSD_JOG = 2, // one argument: above 0 forward, else backward
    VTR_WSD_BYPASS = 3,
    VTR_WSD_RECORD = 4,
    VTR_WSD_REWIND = 5,
    VTR_WSD_FASTFORWARD = 6,
    VTR_WSD_SHUTTLE = 7,
    VTR_WSD_TO_DISK = 8, // int[4] timecode, int[3] edit block: a tape range onto the disk
    VTR_WSD_TO_TAPE = 9, // the same arguments: a disk range onto the tape
};

// A driver for the recorder on host (its own copy), in the video standard (0 PAL, 1 NTSC).
VtrDriver* vtrWsdInit(const char* host, int standard);
// Forms the command's line, sends it (logging in first when needed) and reads the reply.
// Codes 8 and 9 take (int* timecode, int* editBlock) and change both in place. 0.
int vtrWsdSendCommand(VtrDriver* d, int code, int count, ...);
// The reply to the last line sent: at most 127 characters, NUL-ended.
const char* vtrWsdLastReply(VtrDriver* d);
// The record-range and lay-range requests, each followed by a logout. 0.
int vtrWsdInputClip(VtrDriver* d, int h, int m, int s, int f, int* editBlock);
int vtrWsdOutputClip(VtrDriver* d, int h, int m, int s, int f, int* editBlock);
int vtrWsdOpen(VtrDriver* d);
int vtrWsdClose(VtrDriver* d);
// Finds the recorder by the driver's host in the SCSI, network and page-bus modules, selects
// it there and hands out that module's frame operations: 0, or 1 when no module knows it.
int vtrWsdSelectPath(VtrDriver* d, VtrWsdFrames* read, VtrWsdFrames* write);
// The same for a host name, with the module that knows it.
VtrWsdPath VtrWsdFindPath(const char* host);
int vtrWsdCheckStatus();

// Capture through the recorder on board 1: duration frames from the timecode, in chunks of the
// recorder's capacity, into a new clip at the destination, or with allocate 0 into the
// destination clip, which must hold exactly duration frames: its framestore frames are
// overwritten. deleteOnFailure 1 (programmatic) deletes the clip when a transfer fails.
// Returns the clip.
ClipRecord* VtrWsdCapture(int h, int m, int s, int f, int duration, int deleteOnFailure,
                          int allocate = 1);
// Print through it: the front clip between the VTR page's play-in and play-out.
void VtrWsdPrint();
// The host of the current VTR when it is the recorder driven as a VTR, else "".
const char* VtrRecorderHost();
// Seconds the last capture or print spent moving frames through its path (the recorder's
// edits left out), as its log line says.
extern double VtrWsdTransferSeconds;
