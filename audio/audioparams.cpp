// The current audio settings and their setters (see audioparams.h).
#include "audio/audioparams.h"

#include "audio/audioconfig.h"
#include "audio/audioport.h"
#include "audio/zozuvengine.h"
#include "base/error.h"
#include "base/videostandard.h"
#include "video/videosettings.h"

#include <cmath>

// Keeps three views of the sound settings in step: the page's items defined here, the shared
// audioParams record and the device itself. The setters run from a page item to audioParams and on
// to the device, while applyAudioParams runs from a given record to audioParams and the device and
// then back to the page's items. Nearly every step branches on AudioDevice: the local devices take
// parameter pairs through the AL calls, the server device has fixed rates and sources and its own
// zozuv calls, and with other devices little beyond audioParams changes. The two function pointers
// are optional hooks by which the page learns of changes.
int AudioSource = 1;
int AudioChannels = 1;
int AudioMonitorFlag = 1;
// Indexed by the page's source, giving the device's number. Entries 0 and 1 are swapped, so
// applyAudioParams must map back with the same swap; change both together.
const int AudioSourceParam[3] = {1, 0, 2};
const int AudioChannelParam[2] = {1, 2};
NumericRecord AudioInputLevel = {80, 0, 100, 1};
NumericRecord AudioOutputLevel = {15, 0, 100, 1};
NumericRecord AudioRecordDuration = {0, 0, 0x7fffffff, 1};
int AudioRecordLimit = 0;
NumericTcStruct AudioPlayTimecode[4], AudioRecordTimecode[4];
int32_t AudioPlayTimecodeMode = 0, AudioRecordTimecodeMode = 0;
void (*AudioRedraw)(const void* record) = nullptr;
void (*AudioLengthChanged)() = nullptr;

namespace {

bool ParamsLocal() {
    return AudioDevice == AUDIO_DEVICE_VIGRA || AudioDevice == AUDIO_DEVICE_ASO;
}
bool ParamsServer() {
    return AudioDevice == AUDIO_DEVICE_ZOZUV;
}

void Redraw(const void* record) {
    if (AudioRedraw) AudioRedraw(record);
}

// The list is flat, parameter then value, and the length passed counts longs, not pairs: two
// parameters give 4.
void SetPairs(std::initializer_list<long> pairs) {
    ALsetparams(AL_DEFAULT_DEVICE, pairs.begin(), long(pairs.size()));
}

int RateIndexOf(int rate) {
    for (int i = 0; i < AUDIO_RATE_COUNT; ++i)
        if (AudioRateParam[i] == rate) return i;
    return -1;
}

// The fallback keeps the divisor positive; AudioSamplesPerFrame would otherwise return 0 and the
// record limit would become 0 too.
float FrameRate() {
    return VideoFrameRate > 0 ? VideoFrameRate : 25.0f;
}

// Uses the input rate, so audioParams.channels and inputRate must be up to date before the call.
void RecomputeSamplesPerFrame() {
    AudioState.SamplesPerFrame =
        AudioSamplesPerFrame(audioParams.channels, audioParams.inputRate, FrameRate());
}

void LengthChanged() {
    if (AudioLengthChanged) AudioLengthChanged();
}

} // namespace

// 2.55 has no exact binary form: without the nudge, level 100 would give 254 and full level
// would no longer leave the samples as they are.
int AudioLevelToGain(double level) {
    return int(std::trunc(level * 2.55 + 1e-9));
}
int AudioLevelToAttenuation(double level) {
    return 255 - AudioLevelToGain(level);
}
// Dividing by 5.08 rather than 5.10 makes up for part of what truncation lost. Attenuations 51 and
// 51, which level 80 gives, come back as 408 / 5.08 = 80.3, so 80. Two zeros give 100.4, so 100.
int AudioAttenuationsToLevel(int left, int right) {
    return int(std::trunc(double(510 - left - right) / 5.08));
}
// Not an exact inverse: level 15 gives gain 38, and 76 / 5.08 = 14.96 comes back as 14.
int AudioGainsToLevel(int left, int right) {
    return int(std::trunc(double(left + right) / 5.08));
}

// The result counts the samples of all channels together. Stereo at 48000 and 29.97 frames gives
// 3203.2, cut to 3203 and raised to 3204, so that a frame never ends between left and right.
int AudioSamplesPerFrame(int channels, int rate, float frameRate) {
    if (channels <= 0 || frameRate <= 0) return 0;
    int n = int(float(channels) * float(rate) / frameRate);
    return (n + channels - 1) / channels * channels;
}

// Returns 1 when the value changed and 0 when it was already there, so callers can gather the
// results with |=.
int testAndSet(int32_t* field, int32_t value) {
    if (*field == value) return 0;
    *field = value;
    return 1;
}

void resetAudioParams(AudioParams* p) {
    if (!p) return;
    // A device number outside the known range, or the SGI one, leaves the record exactly as it
    // was.
    if (AudioDevice < 0 || AudioDevice > AUDIO_DEVICE_ZOZUV || AudioDevice == AUDIO_DEVICE_SGI)
        return;
    p->channels = 2;
    p->queueSize = 100000;
    p->sampFmt = 1;
    p->width = 2;
    p->floatMax = 1.0;
    p->inputRate = p->outputRate = AudioRateParam[AudioDefaultRate];
    // On a local device the levels come from the page's items, but the monitor settings come from
    // the device's own defaults.
    if (ParamsLocal()) {
        p->inputSource = AudioSourceParam[AudioSource];
        p->leftInputAtten = p->rightInputAtten = AudioLevelToAttenuation(AudioInputLevel.value);
        p->leftSpeakerGain = p->rightSpeakerGain = AudioLevelToGain(AudioOutputLevel.value);
        p->monitorCtl = int32_t(ALgetdefault(AL_DEFAULT_DEVICE, AL_MONITOR_CTL));
        p->leftMonitorAtten = int32_t(ALgetdefault(AL_DEFAULT_DEVICE, AL_LEFT_MONITOR_ATTEN));
        p->rightMonitorAtten = int32_t(ALgetdefault(AL_DEFAULT_DEVICE, AL_RIGHT_MONITOR_ATTEN));
        return;
    }
    p->inputSource = 2;
    p->monitorCtl = p->leftMonitorAtten = p->rightMonitorAtten = 0;
    // The server's levels are stored as plain 0 to 100 values, not as 0 to 255 gains. The page's
    // items are changed as well, whichever record is being reset.
    if (ParamsServer()) {
        AudioInputLevel.value = 100;
        AudioOutputLevel.value = 70;
        p->leftInputAtten = p->rightInputAtten = 100;
        p->leftSpeakerGain = p->rightSpeakerGain = 70;
    } else {
        // Full level on the local scale: no attenuation, and the gain that level 100 gives.
        p->leftInputAtten = p->rightInputAtten = 0;
        p->leftSpeakerGain = p->rightSpeakerGain = 255;
    }
}

// Refreshes audioParams first and copies it out afterwards, so a null record just refreshes. With
// no device or the server there is nothing to read back, and the refresh is a reset to the
// defaults.
void getAudioParams(AudioParams* record) {
    if (ParamsLocal()) {
        long pv[] = {AL_INPUT_SOURCE,        0, AL_LEFT_INPUT_ATTEN, 0, AL_RIGHT_INPUT_ATTEN,  0,
                     AL_INPUT_RATE,          0, AL_OUTPUT_RATE,      0, AL_LEFT_SPEAKER_GAIN,  0,
                     AL_RIGHT_SPEAKER_GAIN,  0, AL_MONITOR_CTL,      0, AL_LEFT_MONITOR_ATTEN, 0,
                     AL_RIGHT_MONITOR_ATTEN, 0};
        ALgetparams(AL_DEFAULT_DEVICE, pv, long(sizeof pv / sizeof pv[0]));
        AudioParams& a = audioParams;
        // Without a configuration these format fields keep their earlier values.
        if (ALconfig c = AudioState.audioConfig) {
            // The channel count is the held track's (a mono file loaded, the Mono item): the
            // port configuration stays stereo, and taking its count here made a mono track
            // stereo at the next read, so that it was saved and stored as half as many
            // stereo frames.
            if (a.channels != 1 && a.channels != 2) a.channels = int32_t(ALgetchannels(c));
            a.queueSize = int32_t(ALgetqueuesize(c));
            a.sampFmt = int32_t(ALgetsampfmt(c));
            a.width = int32_t(ALgetwidth(c));
            a.floatMax = ALgetfloatmax(c);
        }
        a.inputSource = int32_t(pv[1]);
        a.leftInputAtten = int32_t(pv[3]);
        a.rightInputAtten = int32_t(pv[5]);
        // A rate may be a "follows" code instead of a number. It is resolved here, input before
        // output, because an output that follows the input takes the value just stored.
        a.inputRate = pv[7] == AL_RATE_FOLLOWS_DIGITAL ? 48000 : int32_t(pv[7]);
        a.outputRate = pv[9] == AL_RATE_FOLLOWS_INPUT     ? a.inputRate
                       : pv[9] == AL_RATE_FOLLOWS_DIGITAL ? 48000
                                                          : int32_t(pv[9]);
        a.leftSpeakerGain = int32_t(pv[11]);
        a.rightSpeakerGain = int32_t(pv[13]);
        a.monitorCtl = int32_t(pv[15]);
        a.leftMonitorAtten = int32_t(pv[17]);
        a.rightMonitorAtten = int32_t(pv[19]);
    } else if (AudioDevice == AUDIO_DEVICE_NONE || ParamsServer()) {
        resetAudioParams(&audioParams);
    }
    if (record && record != &audioParams) audioCopyAudioParams(&audioParams, record);
}

// The caller's record is also written to: its outputRate becomes the rate the device reports. A
// nonzero force sends the source, input levels and rates even when nothing differs.
void applyAudioParams(AudioParams* r, int force, int updateMenus) {
    if (!r) return;
    // A channel count the port cannot carry is refused before anything of the record is taken.
    if ((ParamsLocal() || ParamsServer()) && r->channels != 1 && r->channels != 2)
        Error(231, int(r->channels));
    AudioParams& a = audioParams;
    // The results of these format fields are dropped on purpose of the test below: they are not
    // among the parameters sent to the device.
    testAndSet(&a.channels, r->channels);
    testAndSet(&a.queueSize, r->queueSize);
    testAndSet(&a.sampFmt, r->sampFmt);
    testAndSet(&a.width, r->width);
    if (a.floatMax != r->floatMax) a.floatMax = r->floatMax;
    int changed = 0;
    changed |= testAndSet(&a.inputSource, r->inputSource);
    changed |= testAndSet(&a.leftInputAtten, r->leftInputAtten);
    changed |= testAndSet(&a.rightInputAtten, r->rightInputAtten);
    changed |= testAndSet(&a.inputRate, r->inputRate);
    changed |= testAndSet(&a.outputRate, r->outputRate);
    changed |= testAndSet(&a.leftSpeakerGain, r->leftSpeakerGain);
    changed |= testAndSet(&a.rightSpeakerGain, r->rightSpeakerGain);
    changed |= testAndSet(&a.monitorCtl, r->monitorCtl);
    changed |= testAndSet(&a.leftMonitorAtten, r->leftMonitorAtten);
    changed |= testAndSet(&a.rightMonitorAtten, r->rightMonitorAtten);
    if (ParamsLocal()) {
        if (changed || force)
            SetPairs({AL_INPUT_SOURCE, a.inputSource, AL_LEFT_INPUT_ATTEN, a.leftInputAtten,
                      AL_RIGHT_INPUT_ATTEN, a.rightInputAtten, AL_INPUT_RATE, a.inputRate,
                      AL_OUTPUT_RATE, a.outputRate});
        AudioChannels = a.channels == 1 ? 0 : 1;
        // Read back after sending, since the rate in effect may differ from the one asked for. The
        // page's rate index is looked up from this value.
        r->outputRate = getOutputRate(AL_DEFAULT_DEVICE);
        a.outputRate = r->outputRate;
        int index = RateIndexOf(r->outputRate);
        if (index < 0) Error(229, int(r->outputRate));
        AudioRate = index;
        // The inverse of AudioSourceParam; a source other than 0, 1 or 2 leaves the page's choice
        // alone.
        if (a.inputSource == 0) AudioSource = 1;
        if (a.inputSource == 1) AudioSource = 0;
        if (a.inputSource == 2) AudioSource = 2;
        if (a.monitorCtl == 0 || a.monitorCtl == 1) AudioMonitorFlag = a.monitorCtl;
        if (updateMenus) Redraw(&AudioMonitorFlag);
        AudioMonitor();
        RecomputeSamplesPerFrame();
        // Bytes in one picture frame. Stereo at 48000 and 25 frames is 3840 samples, or 7680 bytes
        // at width 2, so a buffer of 7680000 bytes holds 1000 frames. SamplesPerFrame must be
        // recomputed first.
        int64_t perFrame = int64_t(AudioState.SamplesPerFrame) * (a.width > 0 ? a.width : 2);
        AudioRecordLimit = perFrame > 0 ? int(AudioState.AudioBufferSize / perFrame) : 0;
        if (AudioRecordDuration.value > AudioRecordLimit) {
            AudioRecordDuration.value = AudioRecordLimit;
            Redraw(&AudioRecordDuration);
        }
        // The levels follow the hardware's values, but values the shown level itself gives keep
        // it: the conversions lose up to one step, which would lower a level at every apply.
        const int inAtten = AudioLevelToAttenuation(AudioInputLevel.value);
        if (a.leftInputAtten != inAtten || a.rightInputAtten != inAtten)
            AudioInputLevel.value = AudioAttenuationsToLevel(a.leftInputAtten, a.rightInputAtten);
        const int outGain = AudioLevelToGain(AudioOutputLevel.value);
        // Unequal sides are averaged, and AudioSetOutputLevel then sends one gain to both: 100 and
        // 200 give level 59, so 150 on each side.
        if (a.leftSpeakerGain != outGain || a.rightSpeakerGain != outGain)
            AudioOutputLevel.value = AudioGainsToLevel(a.leftSpeakerGain, a.rightSpeakerGain);
        AudioSetOutputLevel();
    } else if (ParamsServer()) {
        AudioChannels = 1;
        r->outputRate = getOutputRate(AL_DEFAULT_DEVICE);
        a.outputRate = r->outputRate;
        AudioRate = 6;
        AudioSource = 2;
        if (a.monitorCtl == 0 || a.monitorCtl == 1) AudioMonitorFlag = a.monitorCtl;
        if (updateMenus) Redraw(&AudioMonitorFlag);
        AudioMonitor();
        // Here the limit follows the chosen duration, not the size of the buffer.
        AudioRecordLimit = AudioRecordDuration.value;
        RecomputeSamplesPerFrame();
        if (updateMenus) Redraw(&AudioRecordDuration);
        AudioInputLevel.value = 100;
        // The record's gains are read as 0 to 100 levels, and an average above 100 becomes 70.
        // This must precede AudioSetOutputLevel, which overwrites the gains in audioParams,
        // possibly the very record passed in.
        int level = (r->leftSpeakerGain + r->rightSpeakerGain) / 2;
        AudioOutputLevel.value = level > 100 ? 70 : level;
        AudioSetOutputLevel();
    }
}

// Returns -8 when no rate can be given, so callers must test for a negative result.
int getInputRate(long device) {
    if (ParamsServer()) return 48000;
    if (!ParamsLocal()) return -8;
    long pv[] = {AL_INPUT_RATE, 0, AL_INPUT_SOURCE, 0, AL_DIGITAL_INPUT_RATE, 0};
    ALgetparams(device, pv, 6);
    // A digital source takes the digital input's rate even when a fixed input rate is set.
    if (pv[1] == AL_RATE_FOLLOWS_DIGITAL || pv[3] == 2)
        return ALgetdefault(device, AL_DIGITAL_INPUT_RATE) < 0 ? -8 : int(pv[5]);
    return pv[1] > 0 ? int(pv[1]) : -8;
}

int getOutputRate(long device) {
    if (ParamsServer()) return 48000;
    if (!ParamsLocal()) return -8;
    long pv[] = {AL_OUTPUT_RATE, 0, AL_DIGITAL_INPUT_RATE, 0};
    ALgetparams(device, pv, 4);
    if (pv[1] > 0) return int(pv[1]);
    if (pv[1] == AL_RATE_FOLLOWS_DIGITAL)
        return ALgetdefault(device, AL_DIGITAL_INPUT_RATE) == 0 ? -8 : int(pv[3]);
    // The input may itself follow the digital input; getInputRate resolves that second step.
    if (pv[1] == AL_RATE_FOLLOWS_INPUT) return getInputRate(device);
    return -8;
}

void AudioSetRate() {
    if (ParamsLocal()) {
        audioParams.outputRate = AudioRateParam[AudioRate];
        SetPairs({AL_OUTPUT_RATE, audioParams.outputRate});
        SetPairs({AL_INPUT_RATE, audioParams.outputRate});
    } else if (ParamsServer()) {
        // The server's rate is fixed, so the page's choice is put back.
        AudioRate = 6;
        audioParams.outputRate = 48000;
    } else {
        return;
    }
    // Runs even when the same rate was chosen again, unlike AudioSetChannels.
    LengthChanged();
}

void AudioSetSource() {
    if (ParamsLocal()) {
        audioParams.inputSource = AudioSourceParam[AudioSource];
        SetPairs({AL_INPUT_SOURCE, audioParams.inputSource});
    } else if (ParamsServer()) {
        AudioSource = 2;
        audioParams.inputSource = 2;
        Redraw(&AudioSource);
    }
}

// Changes only the record. The open port is matched to it at the next play, by
// AudioOutputPortFollowsTrack.
void AudioSetChannels() {
    int channels = AudioChannelParam[AudioChannels == 0 ? 0 : 1];
    if (channels == audioParams.channels) return;
    audioParams.channels = channels;
    LengthChanged();
}

void AudioInputLevelNC(int phase) {
    // Phases 2 and 3 send nothing to the device; any other phase applies the item's current value.
    if (phase == 2 || phase == 3) return;
    setInputLevel();
}

void AudioOutputLevelNC(int phase) {
    if (phase == 2 || phase == 3) return;
    AudioSetOutputLevel();
}

void setInputLevel() {
    if (ParamsLocal()) {
        int atten = AudioLevelToAttenuation(AudioInputLevel.value);
        audioParams.leftInputAtten = audioParams.rightInputAtten = atten;
        SetPairs({AL_LEFT_INPUT_ATTEN, atten, AL_RIGHT_INPUT_ATTEN, atten});
    } else if (ParamsServer()) {
        // The item's value must be stored before the next line puts the item back to 100.
        audioParams.leftInputAtten = audioParams.rightInputAtten = AudioInputLevel.value;
        AudioInputLevel.value = 100;
        Redraw(&AudioInputLevel);
    }
}

// The gain is recorded in audioParams with every device. The server is sent the 0 to 100 level
// itself, not the converted gain.
void AudioSetOutputLevel() {
    int gain = AudioLevelToGain(AudioOutputLevel.value);
    audioParams.leftSpeakerGain = audioParams.rightSpeakerGain = gain;
    if (ParamsLocal())
        SetPairs({AL_LEFT_SPEAKER_GAIN, gain, AL_RIGHT_SPEAKER_GAIN, gain});
    else if (ParamsServer())
        zozuvSetOutputGain(AudioOutputLevel.value);
}

void AudioMonitorSet(int flag) {
    AudioMonitorFlag = flag;
    AudioMonitor();
}

void AudioMonitor() {
    if (ParamsLocal())
        SetPairs({AL_MONITOR_CTL, AudioMonitorFlag ? 1 : 0});
    else if (ParamsServer())
        zozuvMonitorSet(AudioMonitorFlag);
}

// Standard 1 slows the rate by a thousandth: 30 becomes 29.97. An unknown standard gives 0, so
// test the result before dividing by it.
double getEffectiveFrameRate(double rate) {
    if (VideoStandard == 0 || VideoStandard == -1) return rate;
    if (VideoStandard == 1) return rate * 0.999;
    return 0;
}

// Restores the load-time values of the page's items only; audioParams, the timecodes and the hooks
// keep what they hold.
void AudioParamsResetForTests() {
    AudioSource = 1;
    AudioChannels = 1;
    AudioMonitorFlag = 1;
    AudioInputLevel = {80, 0, 100, 1};
    AudioOutputLevel = {15, 0, 100, 1};
    AudioRecordDuration = {0, 0, 0x7fffffff, 1};
    AudioRecordLimit = 0;
}
