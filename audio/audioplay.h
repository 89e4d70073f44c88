// Playback of the local device's buffer in step with the picture: the play range of a frame
// range with the track's slip, the play task "Audio Async Play" that streams it to the output
// port forward, backward or resampled, looping with the picture, and single frames for steps.
//
// The words the main process shares with the play task are atomics: the control state
// (written by the main process), the started flag (by the task), the meter peaks (by the task).
// The picture's loop signal is the playback's PlayEndReached.
#pragma once

#include <atomic>
#include <cstdint>

// Where a frame range lies in the buffer. Counts are samples of all channels, relative to
// `sourceOffset` (where play's sample 0 sits in AudioBuffer: the slip when it is positive).
struct AudioPlayRange {
    int64_t sourceOffset = 0;
    int64_t start = 0;  // first sample; negative: that much silence first
    int64_t leadIn = 0; // silence before sample 0 when the slip is zero or negative
    int64_t end = 0;    // where play stops, at most the samples held
    int64_t tail = 0;   // silence the range still covers past the held samples
};

// The first sample of frame `frame` (from 1): its time to the sample pair, so a rate such as
// 29.97 (taken as 30000/1001, and likewise 23.976 and 59.94) does not drift from the picture.
int64_t AudioFrameSample(int64_t frame, int channels, int rate, double frameRate);

// The range of frames first to end - 1 (the end is last + 1, as the playback passes it) with
// `slip` frames, over `held` samples.
AudioPlayRange AudioComputePlayRange(int first, int end, int slip, int channels, int rate,
                                     double frameRate, int64_t held);

struct AudioPlayControlRecord {
    std::atomic<int> state{0}; // 0 stopped, 1 play, 2 play repeatedly
    AudioPlayRange range;
    const int16_t* source = nullptr;
    int chunk = 0; // samples a write: one video frame, at most AudioTmpSamples
    double speed = 0.0;
};
inline constexpr int AudioTmpSamples = 3200;
extern AudioPlayControlRecord AudioPlayControl;
extern std::atomic<int> AudioSprocStarted;
// 1 while the task in repeat play has played its range and waits for the picture to loop: a
// moment between two passes, which a waiter may never see.
extern std::atomic<int> AudioPlayWaitingForLoop;
// The passes of repeat play played to the end of their range since AudioPlaySet: each one is
// counted as its wait for the picture begins, so a waiter on any processor sees it go up.
extern std::atomic<int> AudioPlayPassesPlayed;
// The largest absolute left and right values of the chunk last played, shifted left 8 bits
// (the meters' scale), 0 when play stops; the hook (null: nothing) redraws the meters.
extern std::atomic<int> AudioMeterLeft, AudioMeterRight;
extern void (*AudioMetersChanged)();
// The slip of the current track in frames (the page's slip numeric keeps it).
extern int AudioSlip;

// Prepares play of frames a to b - 1 at `speed` (1 forward, -1 backward, others resampled, 0
// nothing) and starts the play task, which streams once AudioPlayGo gives it a state. 1 when
// the task runs, 0 when audio is off or the task could not start (or did not within a second).
int AudioPlaySet(int a, int b, double speed, int state);
// Once a displayed picture: 1 plays, 2 plays repeatedly.
void AudioPlayGo(int state);
// Stops play (the task ends at its next check, and is waited off) and clears the meters.
void AudioPlayStop();
// Until the play task has ended (in play once, at the end of its range).
void AudioWaitPlayTask();
// Local device: the output port set up again, when it differs, for the held track's channels
// and rate (what the page holds may be mono or of another rate than the port the program
// started with), and the port configuration that input ports are opened with likewise. Main
// process only, with neither the play task nor the capture task running.
void AudioOutputPortFollowsTrack();
// Until the output port's queue is empty.
void AudioWaitPlayDone();
// Queues frame f (from 1) to the output port without the task; nothing past the held samples.
void AudioPlay(int f);
// A single-frame step of the playback shows frame (from 1): its sound, with the slip.
void AudioPlayPictureStep(int frame);
// Steps as the timeline and the playback's single-frame steps call it: stepping forward plays
// the frame just left, stepping back the frame itself.
void AudioPlayStep(int frame);

// Shared by the play task and its tests: the peaks of n samples of stereo pairs.
void AudioChunkPeaks(const int16_t* samples, int64_t n, int* left, int* right);
// Copies n samples (whole pairs) to out in reverse pair order, each pair kept left, right.
void AudioReversePairs(const int16_t* samples, int64_t n, int16_t* out);
