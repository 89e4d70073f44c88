// Tests' stand-ins for the sound card and the framestore: ALSA's default device as a file PCM
// over the null device (what is played lands in a file byte for byte; capture reads a prepared
// file), and data frames of 4096 bytes held in memory for source audio clips.
#pragma once

#include "audio/audioarchive.h"
#include "audio/audioconfig.h"
#include "audio/audiopage.h"
#include "audio/audioparams.h"
#include "audio/audioport.h"
#include "audio/audiosamples.h"
#include "clip/cliphooks.h"
#include "reels/reels.h"
#include "testsupport/testsupport.h"
#include "video/videosettings.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace audiotest {

// Makes the default device a file PCM writing `played` (and reading `recorded` for capture,
// when given), with the layer's parameters at full gain.
inline void UseFilePcm(const std::filesystem::path& dir, const std::filesystem::path& played,
                       const std::filesystem::path& recorded = {}) {
    std::string conf = "pcm.nullpcm { type null; }\npcm.!default { type file; slave.pcm "
                       "\"nullpcm\"; file \"" +
                       played.string() + "\"; ";
    if (!recorded.empty()) conf += "infile \"" + recorded.string() + "\"; ";
    testsupport::WriteFile(dir / "asound.conf", conf + "format \"raw\"; }\n");
    setenv("ALSA_CONFIG_PATH", (dir / "asound.conf").c_str(), 1);
    ALreloadconfig();
    ALresetparams();
}

inline void RestoreDefaultPcm() {
    unsetenv("ALSA_CONFIG_PATH");
    ALreloadconfig();
    ALresetparams();
}

// Data frames in memory while the object lives: frames handed out from 100 on.
class MemoryDataFrames {
public:
    static constexpr size_t kPayload = 4096;
    MemoryDataFrames() : alloc_(AudioAllocDataFrame) {
        Frames().clear();
        Next() = 100;
        AudioDataFrames = {[](void* b, int f) {
                               auto it = Frames().find(f);
                               if (it == Frames().end()) return -1;
                               std::memcpy(b, it->second.data(), kPayload);
                               return 0;
                           },
                           [](void* b, int f) {
                               auto* p = static_cast<uint8_t*>(b);
                               Frames()[f].assign(p, p + kPayload);
                               return 0;
                           },
                           [] { return kPayload; }};
        AudioAllocDataFrame = [] { return Next()++; };
    }
    ~MemoryDataFrames() {
        AudioDataFramesDefaults();
        AudioAllocDataFrame = alloc_;
        Frames().clear();
    }
    MemoryDataFrames(const MemoryDataFrames&) = delete;
    MemoryDataFrames& operator=(const MemoryDataFrames&) = delete;

private:
    int (*alloc_)();
    static std::map<int, std::vector<uint8_t>>& Frames() {
        static std::map<int, std::vector<uint8_t>> frames;
        return frames;
    }
    static int& Next() {
        static int next = 100;
        return next;
    }
};

// The local device at 48 kHz stereo, 16 bits, 25 frames a second.
inline void UseLocalStereo48k() {
    VideoFrameRate = 25.0f;
    AudioDevice = AUDIO_DEVICE_ASO;
    resetAudioParams(&audioParams);
    audioParams.channels = 2;
    audioParams.width = 2;
    audioParams.inputRate = audioParams.outputRate = 48000;
}

// While the object lives, the local device at 48 kHz stereo and 25 frames a second holds a
// buffer of the given whole frames (3840 samples each) with an output configuration of two
// channels and the page's state fresh; after it, nothing of that is left.
class LocalStereoBuffer {
public:
    static constexpr int kFrameSamples = 3840;
    explicit LocalStereoBuffer(int frames) : samples(size_t(frames) * kFrameSamples, 0) {
        UseLocalStereo48k();
        AudioState.audioConfig = ALnewconfig();
        ALsetchannels(AudioState.audioConfig, 2);
        AudioState.AudioBuffer = samples.data();
        AudioState.AudioBufferSize = int64_t(samples.size()) * 2;
        AudioState.SamplesPerFrame = kFrameSamples;
        AudioPageResetForTests();
    }
    ~LocalStereoBuffer() {
        AudioPageResetForTests();
        ALfreeconfig(AudioState.audioConfig);
        AudioState = AudioBufferRecord{};
        AudioDevice = 0;
        AudioClipType = 0;
        VideoFrameRate = 29.97f;
    }
    LocalStereoBuffer(const LocalStereoBuffer&) = delete;
    LocalStereoBuffer& operator=(const LocalStereoBuffer&) = delete;

    std::vector<int16_t> samples;
};

// While the object lives, clips reach their core records on the reels and their samples in the
// data frames.
class ClipSampleHooks {
public:
    ClipSampleHooks() : saved_(ClipHooks) {
        ReelInstallClipHooks();
        ClipHooks.audioReadSamples = AudioClipReadSamples;
        ClipHooks.audioWriteSamples = AudioClipWriteSamples;
    }
    ~ClipSampleHooks() { ClipHooks = saved_; }
    ClipSampleHooks(const ClipSampleHooks&) = delete;
    ClipSampleHooks& operator=(const ClipSampleHooks&) = delete;

private:
    ClipHookTable saved_;
};

} // namespace audiotest
