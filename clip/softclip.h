// The clip model's function interface for the procedural core: plain functions over clip
// objects. Each accepts a null object and then answers 0, null or nothing.
#pragma once

#include <cstdint>

#include "clip/MoAudio.h"
#include "clip/MoClip.h"

// Reference counting and class tests of any persistent object; the count after the change.
int objRef(PoBase* object);
int objUnref(PoBase* object);
int objIsA(PoBase* object, int classId);

// Stores the clip's id (host, seconds, microseconds); non-zero exactly for a clip with a valid
// id. Without one, id is zeroed.
int SoftClipGetID(MoClip* clip, int32_t id[3]);
// The clip's name: null for no clip, "" for an unnamed one.
const char* SoftClipGetName(MoClip* clip, int flag);
// Renames the clip; flag 1 also makes the name the default name.
void SoftClipSetName(MoClip* clip, const char* name, int flag);
// Gives back a reference and lets the clip server go of the clip when nothing else uses it.
int softUnrefServer(MoClip* clip);

// The clip's core record and its place (reel and position -1 and null when it has none or the
// reels are not there); moving it after position pos of a reel (0 when done, -1 when not
// available); centring its reel on a frame (non-zero when done); rendering its frames (0 when
// done or nothing to do, -1 when not available).
ClipRecord* softGetCoordinates(MoClip* clip, short* reel, short* pos);
int softMove(MoClip* clip, short reel, short pos);
int softCenter(MoClip* clip, int frame);
int softRender(MoClip* clip, int computeMode);

// A clip's audio track (track 0): its clip (none without a track), label ("" without),
// slip, window and sync (0 without).
MoClip* getSoftAudioClip(MoClip* clip);
const char* getSoftAudioLabel(MoClip* clip);
int getSoftAudioSlip(MoClip* clip);
int getSoftAudioWindow(MoClip* clip);
int getSoftAudioSync(MoClip* clip);
// Attaches audio as the clip's track, replacing the old one; null audio removes the track.
// A clip that is not an audio clip (or the clip itself) is refused: nothing changes.
void setSoftAudioClip(MoClip* clip, MoClip* audio, const char* label, int slip, int window);
// Set one field of an existing track; nothing without a track.
void setSoftAudioLabel(MoClip* clip, const char* label);
void setSoftAudioSlip(MoClip* clip, int slip);
void setSoftAudioWindow(MoClip* clip, int window);
void setSoftAudioSync(MoClip* clip, int sync);

// An audio clip's parameters: read into params (answers 0 when clip is no audio clip), or
// replaced (parameters no clip can hold, see audioParamsUsable, are refused).
int getSoftAudioParams(MoClip* audio, AudioParams* params);
void setSoftAudioParams(MoClip* audio, const AudioParams* params);

// New audio clips, registered with the clip server when there is one; null on failure (no
// or unusable parameters, an empty file name, a length below 0).
MoClip* SoftAFileCreate(const AudioParams* params, const char* fileName);
MoClip* SoftARecordCreate(const AudioParams* params, const char* name);
// A tone of `length` samples (count x channels x rate / fps for count frames) at a frequency
// and level (0 to 1 of full scale).
MoClip* SoftAToneCreate(const AudioParams* params, double frequency, double level, int length);
// Sample I/O: reading counts bytes and answers the samples read; writing counts samples.
// -1 when the clip's samples are not reachable.
int SoftAudioRead(MoClip* audio, void* buffer, int bytes);
int SoftAudioWrite(MoClip* audio, const void* buffer, int samples);
