// Audio in the clip model: the parameter record audio clips carry (AudioParams), a video
// clip's track (MoTrack), and the audio clips: MoAudio, source audio (MoASource) read from a
// file (MoAFile) or recorded (MoARecord), and tones (MoATone).
//
// Records (after the base class's nested record, all big-endian; see morecord.h):
//   MoTrack (111), version 1: PoPointer<MoClip> record of the track's audio clip (saved with
//     the clip), text label (at most 31 characters), int32 slip, int32 window, int32 sync.
//   MoAudio (112), version 1: AudioParams as int32 channels, queueSize, sampFmt, width,
//     float64 floatMax, int32 inputSource, leftInputAtten, rightInputAtten, inputRate,
//     outputRate, leftSpeakerGain, rightSpeakerGain, monitorCtl, leftMonitorAtten,
//     rightMonitorAtten (15 fields, 64 bytes); then int64 sample count.
//   MoASource (113), version 1: no fields.
//   MoAFile (114), version 1: text file path (at most 1023 characters).
//   MoARecord (115), version 1: uint32 count, then that many int32 framestore data-frame
//     numbers holding the samples.
//   MoATone (116), version 1: float64 frequency (Hz), float64 level (0 to 1 of full scale).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clip/MoClip.h"

// The audio parameters shared with the audio module, in its field order.
struct AudioParams {
    int32_t channels;
    int32_t queueSize;
    int32_t sampFmt;
    int32_t width; // bytes per sample
    double floatMax;
    int32_t inputSource;
    int32_t leftInputAtten, rightInputAtten;
    int32_t inputRate, outputRate;
    int32_t leftSpeakerGain, rightSpeakerGain;
    int32_t monitorCtl;
    int32_t leftMonitorAtten, rightMonitorAtten;
};

// True for parameters an audio clip can hold: 1 to 64 channels of 1 to 8 bytes a sample.
bool audioParamsUsable(const AudioParams& p);
// Copies a record; nothing when either is null.
void audioCopyAudioParams(const AudioParams* src, AudioParams* dst);
// Stereo, 16-bit integers at 48 kHz: what an audio clip holds until told otherwise.
AudioParams audioDefaultParams();

constexpr int MO_TRACK_LABEL_SIZE = 32; // labels hold at most 31 characters

class MoTrack : public PoBase {
public:
    static constexpr int kClassId = MB_CLASS_TRACK;
    static constexpr int kVersion = 1;
    MoTrack() = default;
    MoTrack(MoClip* clip, const char* label, int slip, int window, int sync = 0);

    MoClipPointer& clip() { return clip_; }
    const char* getLabel() const { return label_.c_str(); }
    void setLabel(const char* label);
    int slip = 0;
    int window = 0;
    int sync = 0;

    MO_PERSISTENT_CLASS(PoBase);

private:
    MoClipPointer clip_;
    std::string label_;
};

class MoAudio : public MoClip {
public:
    static constexpr int kClassId = MB_CLASS_AUDIO;
    static constexpr int kVersion = 1;
    MoAudio();

    const AudioParams& getParams() const { return params_; }
    void setParams(const AudioParams& p) { params_ = p; }
    // Samples (of all channels together).
    int64_t getSamples() const { return samples_; }
    void setSamples(int64_t n) { samples_ = n; }

    // The name audio is archived under: the clip's name for source audio, else empty.
    virtual PoString archiveAudio();
    // The audio's bytes: samples times bytes a sample for source and tone clips, else 0.
    virtual int64_t getByteSize();
    // A restored source renames itself; others do nothing.
    virtual void restoreAudio(const PoString& name);
    // Reads up to `bytes` bytes of samples from the read position; answers the samples read,
    // 0 at the end, -1 when this clip's samples cannot be reached.
    virtual int readSamples(void* buffer, int bytes);
    // Appends samples; -1 when the clip does not take them.
    virtual int writeSamples(const void* buffer, int samples);

    MO_PERSISTENT_CLASS(MoClip);

protected:
    int64_t position_ = 0; // read position, in samples

private:
    AudioParams params_;
    int64_t samples_ = 0;
};

class MoASource : public MoAudio {
public:
    static constexpr int kClassId = MB_CLASS_ASOURCE;
    static constexpr int kVersion = 1;
    PoString archiveAudio() override;
    int64_t getByteSize() override;
    void restoreAudio(const PoString& name) override;
    // Through the clip hooks, from the data frames of the clip's core record.
    int readSamples(void* buffer, int bytes) override;
    int writeSamples(const void* buffer, int samples) override;
    MO_PERSISTENT_CLASS(MoAudio);
};

class MoAFile : public MoASource {
public:
    static constexpr int kClassId = MB_CLASS_AFILE;
    static constexpr int kVersion = 1;
    static constexpr unsigned kMaxPath = 1023;
    const char* getPath() const { return path_.c_str(); }
    void setPath(const char* path);
    MO_PERSISTENT_CLASS(MoASource);

private:
    std::string path_;
};

class MoARecord : public MoASource {
public:
    static constexpr int kClassId = MB_CLASS_ARECORD;
    static constexpr int kVersion = 1;
    // The framestore data frames that hold the samples.
    std::vector<int32_t> dataFrames;
    MO_PERSISTENT_CLASS(MoASource);
};

class MoATone : public MoAudio {
public:
    static constexpr int kClassId = MB_CLASS_ATONE;
    static constexpr int kVersion = 1;
    double frequency = 1000.0;
    double level = 0.5;
    int64_t getByteSize() override;
    // Generates the tone: 16-bit samples in the machine's order, every channel alike.
    int readSamples(void* buffer, int bytes) override;
    MO_PERSISTENT_CLASS(MoAudio);
};

inline constexpr PoCreateFunction createMoTrack = moCreate<MoTrack>;
inline constexpr PoReadFunction readMoTrack = moRead<MoTrack>;
inline constexpr PoCreateFunction createMoAudio = moCreate<MoAudio>;
inline constexpr PoReadFunction readMoAudio = moRead<MoAudio>;
inline constexpr PoCreateFunction createMoASource = moCreate<MoASource>;
inline constexpr PoReadFunction readMoASource = moRead<MoASource>;
inline constexpr PoCreateFunction createMoAFile = moCreate<MoAFile>;
inline constexpr PoReadFunction readMoAFile = moRead<MoAFile>;
inline constexpr PoCreateFunction createMoARecord = moCreate<MoARecord>;
inline constexpr PoReadFunction readMoARecord = moRead<MoARecord>;
inline constexpr PoCreateFunction createMoATone = moCreate<MoATone>;
inline constexpr PoReadFunction readMoATone = moRead<MoATone>;
