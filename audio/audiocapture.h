// Recording sound into the local buffer: the capture task "Input Audio" that records beside a
// VTR capture (held until the first picture is grabbed, stopped when the last one is, reading a
// chunk each time the input port has one, echoing it to the output so the capture is heard), the
// end of a VTR capture that makes the recording the new clip's track, and the audio page's own
// recording for the record duration with the peak toggle and the meters.
//
// The control record's words are written by the VTR capture and read by the task at every
// pass, so they are atomics.
#pragma once

#include <atomic>
#include <cstdint>

struct ClipRecord;

struct AudioCaptureControlRecord {
    std::atomic<int> reserved{0};
    std::atomic<int> hold{0};        // before capture: wait; set again during it: stop
    std::atomic<int> frames{0};      // frames to capture, -1 as many as the buffer holds
    std::atomic<int> chunkFrames{0}; // video frames a read, below 1 one frame
    // A re-cue after a late picture: hold 2 pauses the recording, keeping the frames of the
    // pictures kept (`keep`); hold 0 again goes on at the picture `resume`, so that the track
    // stays in step with the pictures however often the deck is cued again.
    std::atomic<int> keep{0};
    std::atomic<int> resume{0};
};
constexpr int AUDIO_CAPTURE_RECUE = 2; // the hold word while the deck is cued again
extern AudioCaptureControlRecord AudioCaptureControl;

// The task's body (local device only; others return at once). The input port it opens cannot
// be opened: error 228, which ends the task.
void InputAudioSproc(AudioCaptureControlRecord* control);

// The VTR capture's side: the task started held, before the deck rolls; hold cleared at the first
// grabbed picture and set again at the last (or when the capture ends early); AUDIO_CAPTURE_RECUE
// at a late picture, until the next attempt's first picture clears it; the end, once the
// capture is over, waits for the task and gives the clip its recorded track. With the server
// device the recorder starts at the first picture (not at the cue: the preroll is no part of the
// take), is paused and resumed instead, and its start delay becomes the track's slip.
// The VTR page's picks: a capture's destination (with the server device: its input monitored and
// its record file prepared) and a print's clip (its sound set up to play, AudioEnable).
void AudioVtrInputSelect();
void AudioVtrOutputSelect(ClipRecord* clip);
void AudioVtrCaptureStart();
void AudioVtrCaptureCued();
void AudioVtrCaptureHold(int hold);
void AudioWaitCaptureTask();
void AudioEndVtrCapture(ClipRecord* clip, int slip);
// A capture whose recording is digital silence from end to end (the local device) or empty (the
// server's recorder had nothing at its input) heard nothing: the clip keeps its pictures without
// a track, and message 445 says so.
bool AudioRecordingHeardNothing(const int16_t* samples, int64_t n);
// The end of a print that laid the clip's sound: with the server device, the server is asked
// where its player is, so that one gone during the print raises the connection's error.
void AudioVtrPrintEnd();
// Whether the capture task runs now.
int AudioCaptureRunning();

// The audio page's Record button.
void AudioRecord();

// How the task is told the VTR input task has been asked to end (the video module's flag by
// default); tests replace it, null restores it.
extern int (*AudioCaptureInputEnded)();
