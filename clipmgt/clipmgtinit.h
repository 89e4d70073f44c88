// The clip-management module's frame: its start (the partition clip server, the library table,
// the backups of the clip directory) and end, the ClipMgtDevice configuration keyword, the
// settings of the archiving device the page works with, and its archive context.
#pragma once

#include "clipmgt/clipmgtcontext.h"

class ClipServer;

constexpr int CLIPMGT_NAME_SIZE = 1024;

extern int ClipMgtDevice; // a ClipMgtDeviceKind; starts as tape
extern char ClipMgtFileDeviceName[CLIPMGT_NAME_SIZE];
extern char ClipMgtTapeDeviceName[CLIPMGT_NAME_SIZE];
extern char ClipMgtRepositoryName[CLIPMGT_NAME_SIZE];
extern int ClipMgtRepositoryConfigured;
extern int ClipMgtTapeDeviceCapacity;      // pop-up index 0..6
extern int ClipMgtTapeDeviceCapacityOther; // megabytes, index 6
extern int ClipMgtVtrDeviceLength;         // minutes
extern int ClipMgtRepositoryDeviceLength;
extern int ClipMgtCompatibilityMode;
extern ClipMgtContext ClipMgtArchiveContext;

// Module start with the tape capacity index; 0.
int clipMgtInit(int capacityIndex);
void clipMgtUnInit();
// Offers a configuration line to the module's keyword (ClipMgtDevice).
int clipMgtConfig(const char* line);
// Forgets which configuration line chose the device (before the configuration is read again).
void clipMgtConfigReset();
// The partition clip server once the module started, else null.
ClipServer* clipMgtClipServer();
// The archive context's device path for its kind (file, tape, repository; null for the VTR).
const char* clipMgtArchiveDeviceName(ClipMgtContext& context, int create, int size);
// The size an archive is formatted with on the chosen device (a VTR's minutes of tape counted
// at frameCodeRate frames a second).
long clipMgtFormatSize(int frameCodeRate);
// The size the Format button formats with: a VTR's minutes at the rate of the standard's default
// frame-code mode (30 frames a second under NTSC, 25 under PAL).
long clipMgtFormatSize();
// Backs the clip directory up into "<dir>.bak1.tar" (the previous one becoming .bak2.tar) with
// tar, started from an argument vector; the backups rotate only after tar succeeded. 0, or the
// reason in the message buffer and 1.
int clipMgtBackupClipDirectory(const char* clipDirectory);
