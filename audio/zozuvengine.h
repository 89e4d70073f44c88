// The audio engine interface of the outside server: its start-up stages and shutdown as the
// audio module runs them, the output gain on the desk and the monitoring switch.
#pragma once

extern char zozuvMountDir[256]; // the host directory the server mounts (stage 2)

void zozuvInit_0();
void zozuvInit_1();
void zozuvInit_2();
int zozuvUnInit();
// The mount directory for an audio directory: a "~" stands for the installation directory.
void zozuvMountDirectory(const char* audioDirectory, char* out, unsigned size);
void zozuvSetOutputGain(double level); // 0..100 on desk strips 0 and 1
void zozuvMonitorSet(int flag);

// Recording (the VTR capture and the audio page).
extern int VtrAudioFileNotPrep; // a new recording file must be prepared first, 1 at load
extern char audioFile[256];     // the server file being prepared, recorded or played
// "Audio_Zozuv_<seconds>:<label>", a counter after the seconds for a second name in the same
// second; cut to the buffer.
void zozuvRecordingName(const char* label, char* out, unsigned size);
int zozuvPrepareFileForRecord(const char* label); // when VtrAudioFileNotPrep is set
void zozuvStartRecord();
void zozuvStopRecord();
void zozuvRecordPause();
void zozuvRecordResume();
double zozuvRecordWaitReady(); // frames at which the recorder runs

// Playback of an audio clip's two channel files ("name.1", "name.2") through a play model.
class SoZozuvMultiTrack;
void zozuvPreparePlay(const char* name); // an empty name builds no model
void zozuvEndPlay();
void zozuvPlayForward(double frame);  // plays from the frame and waits until the server is ready
void zozuvPlayBackward(double frame); // the server does not play backwards: the start only
void zozuvPlayStop();
SoZozuvMultiTrack* zozuvPlayModel(); // the current model, null without one
