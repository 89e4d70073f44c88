// The audio engine interface of the outside server: its start-up stages and shutdown as the
// audio module runs them, the output gain on the desk and the monitoring switch.
#pragma once

#include <string>

extern char zozuvMountDir[256]; // the host directory the server mounts (stage 2)

void zozuvInit_0();
void zozuvInit_1();
void zozuvInit_2();
int zozuvUnInit();
// The mount directory for an audio directory: a "~" stands for the installation directory.
void zozuvMountDirectory(const char* audioDirectory, char* out, unsigned size);
void zozuvSetOutputGain(double level); // 0..100 on desk strips 0 and 1
void zozuvMonitorSet(int flag);
// The server's four meter values; callers take the first two as left and right.
void zozuvGetMeters(int levels[4]);

// Recording (the VTR capture and the audio page).
extern int VtrAudioFileNotPrep; // a new recording file must be prepared first, 1 at load
extern char audioFile[256];     // the server file being prepared, recorded or played
// "Audio_Zozuv_<seconds>:<label>", a counter after the seconds for a second name in the same
// second; cut to the buffer.
void zozuvRecordingName(const char* label, char* out, unsigned size);
// Prepares a new file when VtrAudioFileNotPrep is set or the file prepared is not of this label.
int zozuvPrepareFileForRecord(const char* label);
void zozuvStartRecord();
int zozuvStopRecord(); // 0: the take is in the store; -1: the server kept nothing
void zozuvRecordPause();
void zozuvRecordResume();
double zozuvRecordWaitReady(); // frames at which the recorder runs
double zozuvRecordedSeconds(); // what the recorder has taken so far (0 when it is not ready)
// The store's name of the take recorded under name with label: name, ":" and the label
// ("Audio_Zozuv_9:AES_Capture:AES_Capture"), cut to size bytes. A name that already is a take's
// name (it ends in the label twice) stays as it is, so a name labelled again never grows.
void zozuvTakeName(const char* name, const char* label, char* out, unsigned size);
// What the current recording becomes when it ends: 0 nothing, 2 a recorded audio clip.
extern int AudioClipType;
class MoClip;
// After a VTR capture: name (the caller's buffer of size bytes, the recording's name) gains ":"
// and the label, within the buffer; with AudioClipType 2 and a clip, a recorded audio clip of
// that name becomes the clip's track (the label, the slip less the recorder's two frames,
// truncated, window 30) and its two channel files get references. AudioClipType returns to 0.
// The post-roll is not used.
void zozuvEndVtrCapture(char* name, unsigned size, const char* label, double slip, double postRoll,
                        MoClip* clip);

// Playback of an audio clip's two channel files ("name.1", "name.2") through a play model.
class SoZozuvMultiTrack;
void zozuvPreparePlay(const char* name); // an empty name builds no model
void zozuvEndPlay();
void zozuvPlayForward(double frame);  // plays from the frame and waits until the server is ready
void zozuvPlayBackward(double frame); // the server does not play backwards: the start only
void zozuvPlayStop();
SoZozuvMultiTrack* zozuvPlayModel(); // the current model, null without one

// Transfers between AIFF files in the mount directory and the store. Each result stays valid
// until the next call of the same function; an empty result is a failure.
// file: the base name of an AIFF file in the mount directory; the result is the store's name for
// it ("Audio_Zozuv_<seconds>:AIFF", kept apart within a second as recording names are).
const char* zozuvExportAIFFToAudiostore(const char* file);
// The store's sound written whole to a new file of the mount directory
// ("Audio_Tmp_Archive_<seconds>.aiff", a counter after the seconds when that name is taken);
// the result is its path. The file is made with O_EXCL, so two transfers never share one.
const char* zozuvImportAudiostoreToAIFF(const char* name);
// A new, empty file of the mount directory that no one else holds ("Audio_Tmp_Archive_<seconds>",
// a counter after the seconds while that one is taken); empty when none can be made.
std::string zozuvNewTransferFile();
