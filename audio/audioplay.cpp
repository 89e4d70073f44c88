#include "audio/audioplay.h"

#include "audio/audiocapture.h"
#include "audio/audioconfig.h"
#include "audio/audiopage.h"
#include "audio/audioport.h"
#include "audio/resampler.h"
#include "audio/zozuvengine.h"
#include "edit/play.h"
#include "edit/playlog.h"
#include "tasks/mp.h"
#include "video/videosettings.h"
#include "video/vtr.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

AudioPlayControlRecord AudioPlayControl;
std::atomic<int> AudioSprocStarted{0};
std::atomic<int> AudioPlayWaitingForLoop{0};
std::atomic<int> AudioPlayPassesPlayed{0};
std::atomic<int> AudioMeterLeft{0}, AudioMeterRight{0};
void (*AudioMetersChanged)() = nullptr;
int AudioSlip = 0;

namespace {

MpTaskHandle* PlayTask = nullptr;
const int16_t AudioZeroBuffer[AudioTmpSamples] = {};
int16_t AudioTmpBuffer[AudioTmpSamples];
int LastStepFrame = 0;

// The exact rate of the broadcast rates given to two decimals.
void FrameRateFraction(double frameRate, int64_t* num, int64_t* den) {
    const double ntsc[] = {23.976, 29.97, 59.94};
    for (double r : ntsc)
        if (std::fabs(frameRate - r) < 0.01) {
            *num = std::llround(r * 1001.0 / 1000.0) * 1000;
            *den = 1001;
            return;
        }
    *num = std::llround(frameRate * 1000.0);
    *den = 1000;
}

bool PictureLooped() {
    return std::atomic_ref<int32_t>(PlayEndReached).load() != 0;
}
void ClearPictureLoop() {
    std::atomic_ref<int32_t>(PlayEndReached).store(0);
}

// The peaks of a chunk played, on the meters' scale, unless play has stopped meanwhile.
void ShowPeaks(const int peaks[2]) {
    if (AudioPlayControl.state.load() == 0) return;
    AudioMeterLeft.store(peaks[0] << 8);
    AudioMeterRight.store(peaks[1] << 8);
}

// The task's writing: waits until a whole chunk fits; false when the state went to 0 or the
// port failed, which ends the current phase.
class Writer {
public:
    Writer(ALport port, int chunk, PlayTimingLog* log) : port_(port), chunk_(chunk), log_(log) {
        ALsetfillpoint(port_, std::max<long>(1, ALgetqueuesize(port_) - chunk_));
    }
    bool room() {
        for (;;) {
            MpTaskCheckStop();
            if (AudioPlayControl.state.load() == 0) return false;
            const int got = ALwaitfillpoint(port_, 50);
            if (got < 0) return false;
            if (got > 0) return true;
        }
    }
    // `at` is the buffer's sample the write starts with, for the timing log: with the time the
    // port says it will be heard.
    void write(const int16_t* s, int64_t n, int64_t at = -1) { chunk(s, n, false, nullptr, at); }
    // A chunk of the buffer read forward or reversed, its peaks measured as the port takes it
    // (peaks null: none).
    void chunk(const int16_t* s, int64_t n, bool reversed, int* peaks, int64_t at) {
        if (n <= 0) return;
        if (log_->on() && at >= 0) log_->add(at, ALgetheardtime(port_));
        ALwritechunk(port_, s, long(n), reversed, peaks);
        // A port that ran dry at the end of the play before is recovered by the first write:
        // underruns are counted from there.
        if (xrunsAtStart_ < 0) xrunsAtStart_ = ALgetxruns(port_);
    }
    long underruns() const { return xrunsAtStart_ < 0 ? 0 : ALgetxruns(port_) - xrunsAtStart_; }
    // n samples of silence a chunk at a time; false when the picture looped (restart) or the
    // state went to 0.
    bool silence(int64_t n) {
        n &= ~int64_t(1);
        while (n > 0) {
            if (!room()) return false;
            if (PictureLooped()) return false;
            const int64_t k = std::min<int64_t>(n, chunk_);
            write(AudioZeroBuffer, k);
            n -= k;
        }
        return true;
    }
    // At the end of a pass in repeat mode: until the picture loops or play stops.
    bool waitLoop() {
        AudioPlayWaitingForLoop.store(1);
        AudioPlayPassesPlayed.fetch_add(1);
        struct Done {
            ~Done() { AudioPlayWaitingForLoop.store(0); }
        } done;
        for (;;) {
            MpTaskCheckStop();
            if (AudioPlayControl.state.load() == 0) return false;
            if (PictureLooped()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

private:
    ALport port_;
    int chunk_;
    PlayTimingLog* log_;
    long xrunsAtStart_ = -1;
};

void PlayForward(Writer& w, const AudioPlayRange& r, const int16_t* src, int chunk) {
    for (;;) {
        ClearPictureLoop();
        int64_t c = r.start;
        if (c < 0 && !w.silence(-c)) {
            if (PictureLooped()) continue;
            return;
        }
        c = std::max<int64_t>(c, 0);
        bool restart = false;
        while (AudioPlayControl.state.load() != 0 && c < r.end - chunk) {
            if (!w.room()) break;
            if (PictureLooped()) {
                restart = true;
                break;
            }
            int peaks[2];
            w.chunk(src + c, chunk, false, peaks, r.sourceOffset + c);
            ShowPeaks(peaks);
            c += chunk;
        }
        if (restart) continue;
        if (AudioPlayControl.state.load() != 0 && r.end > c)
            w.write(src + c, r.end - c, r.sourceOffset + c);
        if (AudioPlayControl.state.load() != 2) return;
        w.silence(r.tail);
        if (!w.waitLoop()) return;
    }
}

void PlayBackward(Writer& w, const AudioPlayRange& r, const int16_t* src, int chunk) {
    for (bool first = true;; first = false) {
        ClearPictureLoop();
        int64_t c = first ? r.start : r.end + r.tail;
        if (c > r.end && !w.silence(c - r.end)) {
            if (PictureLooped()) continue;
            return;
        }
        c = std::min(c, r.end);
        bool restart = false;
        while (AudioPlayControl.state.load() != 0 && c > chunk) {
            if (!w.room()) break;
            if (PictureLooped()) {
                restart = true;
                break;
            }
            // The frames below C, in reverse frame order as the port takes them.
            int peaks[2];
            w.chunk(src + c - chunk, chunk, true, peaks, r.sourceOffset + c - 2);
            ShowPeaks(peaks);
            c -= chunk;
        }
        if (restart) continue;
        if (AudioPlayControl.state.load() != 0 && c > 0)
            w.chunk(src, c, true, nullptr, r.sourceOffset + c - 2);
        if (AudioPlayControl.state.load() != 2) return;
        w.silence(r.leadIn);
        if (!w.waitLoop()) return;
    }
}

void PlayResampled(Writer& w, const AudioPlayRange& r, const int16_t* src, int chunk,
                   double speed) {
    audio::Resampler rs;
    const double t = std::fabs(speed);
    const bool fwd = speed > 0;
    for (bool first = true;; first = false) {
        rs.reset();
        ClearPictureLoop();
        int64_t c = fwd ? r.start : (first ? r.start : r.end + r.tail);
        const int64_t before = fwd ? (c < 0 ? -c : 0) : (c > r.end ? c - r.end : 0);
        if (before > 0 && !w.silence(int64_t(double(before) / t))) {
            if (PictureLooped()) continue;
            return;
        }
        c = fwd ? std::max<int64_t>(c, 0) : std::min(c, r.end);
        bool restart = false;
        auto more = [&] { return fwd ? c < r.end - 16 : c > 15; };
        while (AudioPlayControl.state.load() != 0 && more()) {
            int made = 0;
            while (made < chunk && more()) {
                int consumed = 0;
                made += rs.run(fwd ? src + c : src + c - 16, AudioTmpBuffer + made, speed,
                               &consumed, chunk - made);
                c += 2 * int64_t(consumed);
            }
            if (!w.room()) break;
            if (PictureLooped()) {
                restart = true;
                break;
            }
            w.write(AudioTmpBuffer, made);
        }
        if (restart) continue;
        int consumed = 0;
        w.write(AudioTmpBuffer, rs.run(nullptr, AudioTmpBuffer, speed, &consumed, chunk));
        if (AudioPlayControl.state.load() != 2) return;
        w.silence(int64_t(double(fwd ? r.tail : r.leadIn) / t));
        if (!w.waitLoop()) return;
    }
}

void ClearMeters() {
    AudioMeterLeft.store(0);
    AudioMeterRight.store(0);
    if (AudioMetersChanged) AudioMetersChanged();
}

void AsyncPlayTask(void*) {
    const AudioPlayRange range = AudioPlayControl.range;
    const int16_t* src = AudioPlayControl.source;
    const int chunk = AudioPlayControl.chunk;
    const double speed = AudioPlayControl.speed;
    ALport port = AudioState.outputPort;
    AudioSprocStarted.store(1);
    AudioSprocStarted.notify_all();
    while (AudioPlayControl.state.load() == 0) {
        MpTaskCheckStop();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Each chunk's first sample and when the port will play it, when a log is asked for.
    PlayTimingLog log("ZINTH_SOUND_LOG");
    if (speed != 0.0 && port) {
        Writer w(port, chunk, &log);
        // Sound runs behind what is handed to the port by the port's own latency (at most the
        // three chunks the layer keeps queued): start that much later in the track, so a
        // frame's sound is heard when its picture shows.
        AudioPlayRange r = range;
        const long latency = ALgetlatency(port);
        if (latency > 0 && speed == 1.0)
            r.start += std::min<int64_t>(latency, 3 * int64_t(chunk)) & ~int64_t(1);
        log.note("sound rate " + std::to_string(audioParams.outputRate) + " channels " +
                 std::to_string(audioParams.channels) + " frames " +
                 std::to_string(VideoFrameRate) + " speed " + std::to_string(speed) + " latency " +
                 std::to_string(latency) + " start " + std::to_string(r.sourceOffset + r.start));
        if (speed == 1.0)
            PlayForward(w, r, src, chunk);
        else if (speed == -1.0)
            PlayBackward(w, r, src, chunk);
        else
            PlayResampled(w, r, src, chunk, speed);
        log.note("underruns " + std::to_string(w.underruns()));
    }
    ClearMeters();
}

void KillPlayTask() {
    if (PlayTask && MpIsTaskRunning(PlayTask)) {
        AudioPlayControl.state.store(0);
        AudioPlayControl.state.notify_all();
        MpDestroyTask(PlayTask);
    }
}

} // namespace

int64_t AudioFrameSample(int64_t frame, int channels, int rate, double frameRate) {
    int64_t num = 25, den = 1;
    FrameRateFraction(frameRate > 0 ? frameRate : 25.0, &num, &den);
    return channels * ((frame - 1) * int64_t(rate) * den / num);
}

AudioPlayRange AudioComputePlayRange(int first, int end, int slip, int channels, int rate,
                                     double frameRate, int64_t held) {
    AudioPlayRange r;
    const int64_t a = AudioFrameSample(first, channels, rate, frameRate);
    const int64_t e = AudioFrameSample(int64_t(end) + 1, channels, rate, frameRate);
    const int64_t h = AudioFrameSample(int64_t(std::abs(slip)) + 1, channels, rate, frameRate) *
                      (slip < 0 ? -1 : 1);
    if (h <= 0) {
        r.leadIn = -h;
        r.start = h + a;
        r.end = h + e;
        if (r.end > held) {
            r.tail = r.end - held;
            r.end = held;
        }
    } else {
        r.sourceOffset = h;
        r.start = a;
        r.end = e;
        if (held - h < e) {
            r.tail = e + h - held;
            r.end = std::max<int64_t>(0, held - h);
        }
    }
    return r;
}

// Eight samples (four pairs) at a time in vector registers: the task does this to every chunk
// it plays, beside the port's own work.
namespace {
typedef int16_t Samples8 __attribute__((vector_size(16)));
typedef int32_t Pairs4 __attribute__((vector_size(16)));
} // namespace

void AudioChunkPeaks(const int16_t* s, int64_t n, int* left, int* right) {
    // The largest and smallest sample of each channel; the peak is the larger magnitude, so
    // -32768 counts as 32768.
    Samples8 most = {}, least = {};
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        Samples8 v;
        std::memcpy(&v, s + i, sizeof v);
        most = v > most ? v : most;
        least = v < least ? v : least;
    }
    int l = 0, r = 0;
    for (int k = 0; k < 8; k += 2) {
        l = std::max({l, int(most[k]), -int(least[k])});
        r = std::max({r, int(most[k + 1]), -int(least[k + 1])});
    }
    for (; i + 1 < n; i += 2) {
        l = std::max(l, std::abs(int(s[i])));
        r = std::max(r, std::abs(int(s[i + 1])));
    }
    *left = l;
    *right = r;
}

void AudioReversePairs(const int16_t* s, int64_t n, int16_t* out) {
    const int64_t pairs = n / 2;
    int64_t p = 0;
    // A pair is 32 bits: four pairs a vector, their order turned round.
    for (; p + 4 <= pairs; p += 4) {
        Pairs4 v;
        std::memcpy(&v, s + 2 * (pairs - 4 - p), sizeof v);
        v = __builtin_shufflevector(v, v, 3, 2, 1, 0);
        std::memcpy(out + 2 * p, &v, sizeof v);
    }
    for (; p < pairs; ++p) {
        out[2 * p] = s[2 * (pairs - 1 - p)];
        out[2 * p + 1] = s[2 * (pairs - 1 - p) + 1];
    }
}

void AudioWaitPlayDone() {
    ALport port = AudioState.outputPort;
    if (!port || AudioDevice == AUDIO_DEVICE_ZOZUV || AudioDevice == AUDIO_DEVICE_NONE) return;
    while (ALgetfilled(port) > 0)
        if (ALwaitfillpoint(port, 20) < 0) break;
}

namespace {} // namespace

// The port opened at start-up is stereo at the configured rate: a track loaded at another rate
// or in mono played through it too fast or too slow (a mono track at twice its speed), and a
// mono recording read stereo frames.
void AudioOutputPortFollowsTrack() {
    ALport port = AudioState.outputPort;
    ALconfig config = AudioState.audioConfig;
    if (!port || !config) return;
    // The play and capture tasks write to the port: it is changed only while neither runs.
    if ((PlayTask && MpIsTaskRunning(PlayTask)) || AudioCaptureRunning()) return;
    const long channels = audioParams.channels == 1 ? 1 : 2;
    long rate[] = {AL_OUTPUT_RATE, 0};
    ALgetparams(AL_DEFAULT_DEVICE, rate, 2);
    if (ALgetchannels(config) != channels) ALsetchannels(config, channels);
    if (ALgetportchannels(port) == channels && (rate[1] <= 0 || ALgetportrate(port) == rate[1]))
        return;
    ALcloseport(port);
    AudioState.outputPort = ALopenport("ZINTH output", "w", config);
    if (!AudioState.outputPort) {
        // The device refused the track's form: back to the port the program started with.
        ALsetchannels(config, 2);
        AudioState.outputPort = ALopenport("ZINTH output", "w", config);
    }
}

namespace {

// The server device plays by frames: the range and speed kept for the per-picture go.
struct ServerPlayRecord {
    int state = 0, start = 0, end = 0, lastStarted = 0;
    double speed = 0;
} ServerPlay;

void ServerPlayGo(int state) {
    if (!AudioEnable) return;
    const int slip = AudioSlipNumeric.value;
    int f;
    if (VtrAudioDump)
        // A print starts its sound with its first picture: the range's first frame goes with
        // it onto the tape (a start further in would lay the clip's sound that much early).
        f = ServerPlay.start;
    else if (AudioDisplayEnable)
        f = AudioPlayFrameNumeric.value + slip;
    else if (PlayShownFrame >= 0)
        // In a play loop: the picture on the screen, counted from 0 as the server's frames are
        // (the range starts at slip + first frame - 1). The current frame has already moved on
        // by then, by one picture from memory and by none from disk.
        f = PlayShownFrame + slip;
    else
        f = PlayFrameNumeric.value + slip + 1;
    const bool forward = ServerPlay.speed >= 0;
    const bool looped = forward ? f < ServerPlay.lastStarted : f > ServerPlay.lastStarted;
    if (looped && state == 2) {
        zozuvPlayStop();
        if (forward) std::printf("AUDIO      : Stopped zozuv playback\n");
        ServerPlay.state = 0;
    }
    // The server counts from 0: a print's range starts at its frame 0 (with no slip).
    if ((f > 0 || (VtrAudioDump && f == 0)) && state != ServerPlay.state) {
        ServerPlay.state = state;
        if (forward) {
            std::printf("AUDIO      : Started playing at frame: %d\n", f);
            zozuvPlayForward(f);
        } else {
            zozuvPlayBackward(f);
        }
    }
    ServerPlay.lastStarted = f;
    int meters[4] = {0, 0, 0, 0};
    zozuvGetMeters(meters);
    AudioMeterLeft.store(meters[0]);
    AudioMeterRight.store(meters[1]);
}

} // namespace

int AudioPlaySet(int a, int b, double speed, int state) {
    if (AudioDevice == AUDIO_DEVICE_ZOZUV) {
        if (!AudioEnable) return 0;
        ServerPlay.state = 0;
        (void)state;
        ServerPlay.end = b;
        ServerPlay.start = AudioSlipNumeric.value + a - 1;
        ServerPlay.speed = speed;
        ServerPlay.lastStarted = 0;
        return 1;
    }
    if (!AudioEnable || !AudioState.outputPort || !AudioState.AudioBuffer) return 0;
    KillPlayTask();
    AudioWaitPlayDone();
    AudioOutputPortFollowsTrack();
    if (!AudioState.outputPort) return 0;
    const int channels = audioParams.channels > 0 ? audioParams.channels : 2;
    const int rate = audioParams.outputRate > 0 ? audioParams.outputRate : 48000;
    AudioPlayControl.state.store(0);
    AudioPlayControl.range = AudioComputePlayRange(a, b, AudioSlip, channels, rate, VideoFrameRate,
                                                   AudioState.AudioNumSamples);
    AudioPlayControl.source = AudioState.AudioBuffer + AudioPlayControl.range.sourceOffset;
    AudioPlayControl.chunk = std::min(AudioState.SamplesPerFrame, AudioTmpSamples) & ~1;
    AudioPlayControl.speed = speed;
    AudioSprocStarted.store(0);
    AudioPlayPassesPlayed.store(0);
    (void)state;
    if (AudioPlayControl.chunk <= 0) return 0;
    if (!PlayTask) PlayTask = MpAllocateTaskHandle();
    MpCreateTask(PlayTask, "Audio Async Play", AsyncPlayTask, nullptr);
    if (!MpIsTaskRunning(PlayTask)) return 0;
    // The task sets its flag first thing; a task that does not within a second is given up.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (AudioSprocStarted.load() == 0) {
        if (std::chrono::steady_clock::now() > limit) {
            KillPlayTask();
            return 0;
        }
        std::this_thread::yield();
    }
    return 1;
}

void AudioWaitPlayTask() {
    if (PlayTask) MpWaitTask(PlayTask);
}

void AudioPlayGo(int state) {
    if (AudioDevice == AUDIO_DEVICE_ZOZUV) {
        ServerPlayGo(state);
        return;
    }
    if (AudioPlayControl.state.load() != state) {
        AudioPlayControl.state.store(state);
        AudioPlayControl.state.notify_all();
    }
}

void AudioPlayStop() {
    if (AudioDevice == AUDIO_DEVICE_ZOZUV) {
        ServerPlay.state = 0;
        zozuvPlayStop();
        ClearMeters();
        return;
    }
    AudioPlayControl.state.store(0);
    AudioPlayControl.state.notify_all();
    KillPlayTask();
    ClearMeters();
}

void AudioPlay(int f) {
    if (f <= 0 || !AudioState.outputPort || !AudioState.AudioBuffer) return;
    AudioOutputPortFollowsTrack();
    ALport port = AudioState.outputPort;
    if (!port) return;
    const int channels = audioParams.channels > 0 ? audioParams.channels : 2;
    const int rate = audioParams.outputRate > 0 ? audioParams.outputRate : 48000;
    const int64_t offset = AudioFrameSample(f, channels, rate, VideoFrameRate);
    const int64_t k =
        std::min<int64_t>(AudioState.SamplesPerFrame, AudioState.AudioNumSamples - offset);
    if (k > 0) ALwritesamps(port, AudioState.AudioBuffer + offset, long(k));
}

void AudioPlayPictureStep(int frame) {
    if (AudioEnable && AudioState.AudioNumSamples > 0) AudioPlay(frame + AudioSlip);
}

void AudioPlayStep(int frame) {
    AudioPlay(frame >= LastStepFrame ? frame + AudioSlip - 1 : frame + AudioSlip);
    LastStepFrame = frame;
}
