// The audio hardware settings the audio classes consult, and the start-up and teardown of the
// outside audio server: stage 0 starts the server program here when it is to run here, stage 1
// connects, stage 2 builds the desk and reads the channel counts. Also the self-contained
// one-call start-up family and the periodic-call switches.
#pragma once

#include "audio/audesk.h"

struct MpTaskHandle;

enum : int { AUDIO_HARDWARE_NONE = 0, AUDIO_HARDWARE_LOCAL = 3, AUDIO_HARDWARE_SERVER = 4 };

int getAudioHardware();
void setAudioHardware(int device);
int KQAudioPresent();
long getNumAudioInputChannel();
void setNumAudioInputChannel(long n);
long getNumAudioOutputChannel();
void setNumAudioOutputChannel(long n);
long getNumAudioAuditionChannel();
void setNumAudioAuditionChannel(long n);
long getNumOverlaysPerAudition();
void setNumOverlaysPerAudition(long n);
void AuEnablePeriodicCall();
void AuDisablePeriodicCall();

// The desk built from the server's, null when there is none.
extern AuMaster* zozuvMasterControl;
// How long stage 1 keeps trying a server that this program has just started, in milliseconds.
extern int zozuvConnectRetryMs;

int ZozuvInit_0(const char* serverProgram);
int ZozuvInit_1();
int ZozuvInit_2();
void ZozuvUnInit();
void ZozuvEnablePeriodicCall();
void ZozuvDisablePeriodicCall();
// The task that holds the server program stage 0 started, null when it started none.
MpTaskHandle* ZozuvServerTask();

int KQAudioInit(int device);
int KQAudioInit_0(int device, const char* serverProgram);
int KQAudioInit_1();
int KQAudioInit_2();
void KQAudioUnInit();
