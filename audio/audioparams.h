// The current audio settings (audioParams): defaults per device, reading back from the local
// layer, applying a record (such as a clip's), the page's setters of rate, source, channels and
// levels, monitoring, samples per frame and the frame-rate conversion used by playback.
//
// The page's items are program-wide numeric records so that the audio page shows them as they
// are; the redraw hook (null: nothing) redraws the item bound to a record.
#pragma once

#include "clip/MoAudio.h"
#include "clip/timecode.h"
#include "edit/keypad.h"

// Page indices: AudioSource 0 microphone, 1 line, 2 digital; AudioChannels 0 mono, 1 stereo.
extern int AudioSource;
extern int AudioChannels;
extern int AudioMonitorFlag; // input monitoring wanted, 1 at load
extern const int AudioSourceParam[3];
extern const int AudioChannelParam[2];

extern NumericRecord AudioInputLevel;     // 0..100, 80 at load
extern NumericRecord AudioOutputLevel;    // 0..100, 15 at load
extern NumericRecord AudioRecordDuration; // frames of a recording
extern int AudioRecordLimit;              // frames the buffer holds
extern NumericTcStruct AudioPlayTimecode[4], AudioRecordTimecode[4];
extern int32_t AudioPlayTimecodeMode, AudioRecordTimecodeMode;
extern void (*AudioRedraw)(const void* record);
// Called when the rate or the channels change the record limits (the audio page's); null: nothing.
extern void (*AudioLengthChanged)();

// Level conversions of the local device.
int AudioLevelToAttenuation(double level); // 255 - trunc(level x 2.55)
int AudioLevelToGain(double level);        // trunc(level x 2.55)
int AudioAttenuationsToLevel(int left, int right);
int AudioGainsToLevel(int left, int right);
// trunc(channels x rate / frameRate) in single precision, up to a multiple of channels.
int AudioSamplesPerFrame(int channels, int rate, float frameRate);

void resetAudioParams(AudioParams* record);
void getAudioParams(AudioParams* record);
void applyAudioParams(AudioParams* record, int force, int updateMenus);
int getInputRate(long device);
int getOutputRate(long device);
void AudioSetRate();
void AudioSetSource();
void AudioSetChannels();
void AudioInputLevelNC(int phase);
void AudioOutputLevelNC(int phase);
void setInputLevel();
void AudioSetOutputLevel();
void AudioMonitorSet(int flag);
void AudioMonitor();
int testAndSet(int32_t* field, int32_t value);
double getEffectiveFrameRate(double rate);

void AudioParamsResetForTests();
