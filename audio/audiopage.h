// The audio page: the clip whose track the module holds, the page's items (window, slip, record
// duration, play frame, the two timecodes, label and file name), the set-up of a clip's track
// for playback at a frame, the page's start and end (storing what was loaded or recorded as the
// clip's new track, after a confirmation), the record limits the held length gives, and the
// timeline's registration.
//
// The local device holds the whole track in AudioBuffer; the server device holds it in the
// server's store and plays it by name. The page's records are program-wide so that the play
// page, the VTR capture and print and the archive reach the same state.
#pragma once

#include <cstdint>

#include "clip/timecode.h"
#include "edit/keypad.h"

struct ClipRecord;

constexpr int AUDIO_LABEL_SIZE = 33; // 32 characters and the terminator
constexpr int AUDIO_FILE_NAME_SIZE = 1024;

// What the page holds that the clip does not have yet.
enum : int {
    AUDIO_CLIP_NONE = 0,
    AUDIO_CLIP_FILE = 1,     // loaded from an AIFF file
    AUDIO_CLIP_RECORDED = 2, // recorded on the page or beside a VTR capture
};

extern ClipRecord* AudioClipPtr;
extern int AudioClipType; // shared with the end of a VTR capture (zozuvengine.h)
extern char AudioLabel[AUDIO_LABEL_SIZE];
extern char AudioFileName[AUDIO_FILE_NAME_SIZE];
extern int AudioPlayStartHours, AudioPlayStartMinutes, AudioPlayStartSeconds, AudioPlayStartFrames;
extern int AudioTimelineSet;
extern int AudioPeek;
extern int AudioDisplayEnable;

// The page's numerics ({value, minimum, maximum, step}); the record duration is
// AudioRecordDuration and the two timecodes AudioRecordTimecode and AudioPlayTimecode
// (audioparams.h).
extern NumericRecord AudioWindowNumeric;    // frames the waveform displays show, 1..300
extern NumericRecord AudioSlipNumeric;      // frames the sound is shifted against the picture
extern NumericRecord AudioPlayFrameNumeric; // the current audio frame, from 1

// Loads the clip's track for playback at `frame` (the caller's current frame): 1 when samples
// are held, 0 when not (no track, no buffer, no audio device).
int AudioSetup(ClipRecord* clip, int frame);
// Store and reload: the page's label, slip, window, sync and parameters into the clip's track;
// the clip's track back into the module after the page was left without storing. A clip
// without a track is left alone.
void AudioUpdateTrack(ClipRecord* clip);
void _AudioUpdateTrack(ClipRecord* clip);
// The record duration and the limits of the play frame and the slip from a held length.
void AudioSetLength(int64_t samples);

// With the server device, the store's name of the track the page holds: what was loaded or
// recorded and not yet given to the clip, else the clip's own track; empty when there is none.
const char* AudioHeldServerName();

// The clip is leaving the reels: the page holds no clip from then on (what it holds of sound
// stays, and a later Return has no clip to give it to).
void AudioForgetClip(const ClipRecord* clip);

// The page's buttons and its start and end routines.
void AudioSelect();
void AudioStart();
void AudioExit();
void AudioSetTimeline();

// The timecodes and the frame numerics kept in step.
void AudioAmendPlayTC();
void AudioAmendRecTC();
void AudioAmendRecDur();
void AudioWindowNC(int phase);
void AudioSlipNC(int phase);

// The timeline's handlers: a step, play forward and backward over the held track.
void AudioPlayOneFrame();
void AudioPlayAll();
void AudioPlayAllBackward();

// How the page asks for a front clip (the reels' pick) and a confirmation (the menus'), and how
// it redraws a bound value; tests replace them, null restores the defaults.
extern ClipRecord* (*AudioPickFrontClip)(int* frame);
extern int (*AudioConfirm)();

// The menu table of the page (FLEX_AUDIO).
struct MenuFunctionRecord;
extern MenuFunctionRecord AudioMenuFunctions[];

// Back to the values at load.
void AudioPageResetForTests();
