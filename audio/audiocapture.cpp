// Recording into the local buffer beside a VTR capture and from the audio page (see
// audiocapture.h).
#include "audio/audiocapture.h"

#include "audio/audioconfig.h"
#include "audio/audiodisplay.h"
#include "audio/audiopage.h"
#include "audio/audioparams.h"
#include "audio/audioplay.h"
#include "audio/sozuvtimeline.h"
#include "audio/zozuvengine.h"
#include "base/error.h"
#include "base/message.h"
#include "clip/cliphooks.h"
#include "clip/softclip.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "menu/menu.h"
#include "reels/reels.h"
#include "tasks/mp.h"
#include "video/videosettings.h"
#include "video/vtrcapture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

AudioCaptureControlRecord AudioCaptureControl;

namespace {

MpTaskHandle* CaptureTask = nullptr;

int VideoInputEnded() {
    return InputClipSprocExit.load() ? 1 : 0;
}

void CaptureRedraw(const void* record) {
    if (AudioRedraw) AudioRedraw(record);
}

// The parameters as a recording takes them: input at the output's rate.
void RecordingParams(int updateMenus) {
    AudioParams record{};
    getAudioParams(&record);
    record.inputRate = record.outputRate;
    applyAudioParams(&record, 0, updateMenus);
}

// Whole frames the buffer holds at the current parameters.
int BufferFrames() {
    const int spf = AudioState.SamplesPerFrame;
    return spf > 0 ? int(AudioState.AudioBufferSize / 2 / spf) : 0;
}

ALport OpenInput() {
    ALport port = ALopenport("ZINTH input", "r", AudioState.audioConfig);
    if (!port) Error(228);
    return port;
}

// Reads n samples at `to`, in pieces the port can hold.
void ReadAll(ALport port, int16_t* to, int64_t n) {
    while (n > 0) {
        const long piece = long(std::min<int64_t>(n, 1 << 20));
        if (ALreadsamps(port, to, piece) != 0) return;
        to += piece;
        n -= piece;
    }
}

void CaptureTaskMain(void* arg) {
    InputAudioSproc(static_cast<AudioCaptureControlRecord*>(arg));
}

} // namespace

int (*AudioCaptureInputEnded)() = VideoInputEnded;

void InputAudioSproc(AudioCaptureControlRecord* control) {
    if (!AudioDeviceLocal() || !control || !AudioState.AudioBuffer) return;
    RecordingParams(0);
    const int spf = AudioState.SamplesPerFrame;
    const int limit = BufferFrames();
    int frames = control->frames.load();
    if (frames < 0 || frames > limit) frames = limit;
    const int64_t total = int64_t(frames) * spf;
    const int chunkFrames = control->chunkFrames.load();
    int64_t chunk = chunkFrames < 1 ? spf : int64_t(chunkFrames) * spf;
    ALport port = OpenInput();
    std::memset(AudioState.AudioBuffer, 0, size_t(AudioState.AudioBufferSize));
    auto ended = [] { return AudioCaptureInputEnded && AudioCaptureInputEnded(); };
    while (control->hold.load() && !ended()) {
        MpTaskCheckStop();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    MpRunOn(MpAudioProcessor());
    if (MpProcessors() >= 3) MpSetTaskPriority(30);
    // What came before the capture is dropped, so the recording starts at the buffer's start.
    // Read into the part of the buffer not yet recorded (`to`, room for `room` samples).
    auto dropQueued = [&](int16_t* to, int64_t room) {
        int64_t queued = ALgetfilled(port);
        if (room > 0) {
            while (queued > room) {
                ReadAll(port, to, room);
                queued -= room;
            }
            if (queued > 0) ReadAll(port, to, queued);
        }
        // The port's queue is not all a device may hold: a sound server goes on buffering the
        // input while the task waits, seconds of it by the first picture, which would start the
        // track that much before the picture. Thrown away too.
        ALdiscardinput(port);
    };
    int16_t* const start = AudioState.AudioBuffer;
    dropQueued(start, total);
    int64_t remaining = total;
    int16_t* at = start;
    while (remaining > 0) {
        if (remaining < chunk) chunk = remaining;
        ALsetfillpoint(port, long(chunk));
        int woke = 0;
        // Woken by the port once a chunk has come; a stop request is looked at every tenth of
        // a second.
        while ((woke = ALwaitfillpoint(port, 100)) == 0)
            MpTaskCheckStop();
        if (woke < 0) break;
        if (ALreadsamps(port, at, long(chunk)) != 0) break;
        if (AudioState.outputPort) ALwritesamps(AudioState.outputPort, at, long(chunk));
        at += chunk;
        remaining -= chunk;
        if (ended() || control->hold.load() == 1) break;
        if (control->hold.load() == AUDIO_CAPTURE_RECUE) {
            // The deck is cued again behind the last picture kept: what was heard after it
            // goes, the sound of the cue is not recorded, and the recording goes on at the
            // picture the next attempt starts with, from the input as it is then.
            at = start +
                 std::min<int64_t>(int64_t(std::max(0, control->keep.load())) * spf, at - start);
            // The input is read on while the deck is cued, into a piece of its own, so that the
            // port never overruns (a capture port left unread stops).
            std::vector<int16_t> idle(size_t(std::max<int64_t>(chunk, 1)));
            ALsetfillpoint(port, long(idle.size()));
            while (control->hold.load() == AUDIO_CAPTURE_RECUE && !ended()) {
                MpTaskCheckStop();
                if (ALwaitfillpoint(port, 20) > 0)
                    ALreadsamps(port, idle.data(), long(idle.size()));
            }
            if (ended() || control->hold.load() != 0) break;
            dropQueued(at, total - (at - start));
            const int64_t from = std::min<int64_t>(
                std::min<int64_t>(int64_t(std::max(0, control->resume.load())) * spf, total),
                at - start);
            at = start + from;
            remaining = total - from;
            chunk = chunkFrames < 1 ? spf : int64_t(chunkFrames) * spf;
        }
    }
    ALcloseport(port);
    const int recorded = std::min(int((at - start) / (spf > 0 ? spf : 1)), limit);
    AudioPlayFrameNumeric.value = recorded;
    AudioState.AudioNumSamples = int64_t(recorded) * spf;
    std::snprintf(AudioLabel, sizeof AudioLabel, "VTR_Capture");
    AudioClipType = AUDIO_CLIP_RECORDED;
}

namespace {
double ServerStartDelay = 0; // frames the server's recorder took to start
bool ServerRecording = false, ServerPaused = false;
} // namespace

void AudioVtrCaptureStart() {
    if (AudioDeviceServer()) {
        // The server records into its store from its own input. Its recorder is asked to start
        // when the first picture is due, so that the take's first sample lies under the first
        // picture but for the recorder's own start delay, which becomes the track's slip.
        std::snprintf(AudioLabel, sizeof AudioLabel, "VTR_Capture");
        zozuvPrepareFileForRecord(AudioLabel);
        ServerRecording = ServerPaused = false;
        ServerStartDelay = 0;
        return;
    }
    if (!AudioDeviceLocal() || !AudioState.AudioBuffer) return;
    // The ports as the recording takes them (its channels; input at the output's rate).
    RecordingParams(0);
    AudioOutputPortFollowsTrack();
    AudioCaptureControl.hold.store(1);
    AudioCaptureControl.frames.store(-1);
    AudioCaptureControl.chunkFrames.store(-2);
    if (!CaptureTask) CaptureTask = MpAllocateTaskHandle();
    MpCreateTask(CaptureTask, "Input Audio", CaptureTaskMain, &AudioCaptureControl);
}

void AudioVtrInputSelect() {
    if (!AudioDeviceServer()) return;
    // The server hears its input while the operator finds the capture, and its record file is
    // ready before the deck rolls.
    AudioMonitorSet(1);
    std::snprintf(AudioLabel, sizeof AudioLabel, "VTR_Capture");
    zozuvPrepareFileForRecord(AudioLabel);
}

void AudioVtrOutputSelect(ClipRecord* clip) {
    AudioEnable = clip ? AudioSetup(clip, 1) : 0;
}

void AudioVtrCaptureCued() {
    // The record file is ready while the deck prerolls; the preroll itself is not recorded.
    if (!AudioDeviceServer() || ServerRecording) return;
    zozuvPrepareFileForRecord(AudioLabel);
}

void AudioVtrCaptureHold(int hold) {
    if (AudioDeviceServer()) {
        if (hold == 0 && !ServerRecording) {
            // The first picture is due at the next retrace. The start is not waited for here:
            // the wait would make that picture late; the delay is asked for at the end.
            zozuvStartRecord();
            std::printf("AUDIO      : Zozuv engine has started recording...\n");
            ServerRecording = true;
            ServerPaused = false;
            AudioClipType = AUDIO_CLIP_RECORDED;
        } else if (!ServerRecording) {
            return;
        } else if (hold == AUDIO_CAPTURE_RECUE && !ServerPaused) {
            zozuvRecordPause();
            ServerPaused = true;
        } else if (hold == 0 && ServerPaused) {
            zozuvRecordResume();
            ServerPaused = false;
        }
        return;
    }
    if (hold == AUDIO_CAPTURE_RECUE) AudioCaptureControl.keep.store(VtrCaptureCount);
    if (hold == 0) AudioCaptureControl.resume.store(VtrCaptureCount);
    AudioCaptureControl.hold.store(hold == AUDIO_CAPTURE_RECUE ? AUDIO_CAPTURE_RECUE
                                   : hold                      ? 1
                                                               : 0);
}

int AudioCaptureRunning() {
    return CaptureTask && MpIsTaskRunning(CaptureTask) ? 1 : 0;
}

void AudioWaitCaptureTask() {
    if (CaptureTask) {
        AudioCaptureControl.hold.store(1);
        MpWaitTask(CaptureTask);
    }
}

bool AudioRecordingHeardNothing(const int16_t* samples, int64_t n) {
    if (n <= 0) return true;
    for (int64_t i = 0; i < n; ++i)
        if (samples[i] != 0) return false;
    return true;
}

namespace {
// A capture with record audio on whose input brought nothing: said on the console and the
// message line, never a silent track on the clip.
void CaptureHeardNothing() {
    std::printf("AUDIO      : nothing reached the audio input during the capture: no track\n");
    MessageDisplay(445);
    AudioClipType = AUDIO_CLIP_NONE;
}
} // namespace

void AudioVtrPrintEnd() {
    if (!AudioDeviceServer() || !AudioEnable) return;
    if (SoZozuvMultiTrack* model = zozuvPlayModel()) model->getTime();
}

void AudioEndVtrCapture(ClipRecord* clip, int slip) {
    if (AudioDeviceServer()) {
        if (!ServerRecording) return;
        ServerRecording = false;
        // What the recorder took, asked before it stops: nothing at all is an input without
        // a signal.
        const double recorded = zozuvRecordedSeconds();
        ServerStartDelay = zozuvRecordWaitReady();
        std::printf("AUDIO      : Zozuv audioDelay = %f\n", ServerStartDelay);
        const int kept = zozuvStopRecord();
        std::printf("AUDIO      : Zozuv engine has stopped recording...\n");
        VtrAudioFileNotPrep = 1;
        // A take the server did not store is no track: a clip named after it would name a
        // sound that is not there.
        if (recorded <= 0 || kept != 0) {
            if (clip) CaptureHeardNothing();
            AudioClipType = AUDIO_CLIP_NONE;
        }
        zozuvEndVtrCapture(audioFile, sizeof audioFile, "VTR_Capture", ServerStartDelay + slip, 0,
                           clip ? clip->SoftClip : nullptr);
        return;
    }
    AudioWaitCaptureTask();
    if (AudioClipType == AUDIO_CLIP_NONE || !clip || !clip->SoftClip || !AudioState.AudioBuffer)
        return;
    // The sound heard after the last picture kept (the pen's press, the chunk in hand when
    // the hold came) is not the clip's.
    if (AudioClipType == AUDIO_CLIP_RECORDED && AudioState.SamplesPerFrame > 0)
        AudioState.AudioNumSamples =
            std::min<int64_t>(AudioState.AudioNumSamples,
                              int64_t(std::max(clip->Frames, 0)) * AudioState.SamplesPerFrame);
    if (AudioClipType == AUDIO_CLIP_RECORDED &&
        AudioRecordingHeardNothing(AudioState.AudioBuffer, AudioState.AudioNumSamples)) {
        CaptureHeardNothing();
        return;
    }
    MoClip* made = nullptr;
    if (AudioClipType == AUDIO_CLIP_RECORDED) {
        AudioParams params{};
        getAudioParams(&params);
        made = SoftARecordCreate(&params, AudioLabel);
        if (!made || !ClipHooks.restoreFrames ||
            ClipHooks.restoreFrames(made, REEL_OFF_DESKTOP, -1, nullptr, 0) != 0) {
            if (made) {
                objRef(made);
                softUnrefServer(made);
            }
            std::printf("AUDIO      : Error Creating Recorded Soft Audio Clip\n");
            return;
        }
    }
    if (made) {
        MessageDisplay(437);
        const int64_t n = AudioState.AudioNumSamples;
        for (int64_t done = 0; done < n;) {
            const int wrote = SoftAudioWrite(made, AudioState.AudioBuffer + done,
                                             int(std::min<int64_t>(n - done, 1 << 20)));
            if (wrote <= 0) break;
            done += wrote;
        }
        setSoftAudioClip(clip->SoftClip, made, AudioLabel, slip, 30);
    }
    AudioClipType = AUDIO_CLIP_NONE;
}

namespace {

void RecordLocal() {
    ALport port = OpenInput();
    const int spf = AudioState.SamplesPerFrame;
    const int64_t limit = int64_t(BufferFrames()) * spf;
    int64_t remaining = std::min<int64_t>(int64_t(AudioRecordDuration.value) * spf, limit);
    int16_t* start = AudioState.AudioBuffer;
    int16_t* at = start;
    while (remaining > 0) {
        int64_t n = std::max<int64_t>(ALgetfilled(port), 1000);
        if (remaining < n) n = remaining;
        if (ALreadsamps(port, at, long(n)) != 0) break;
        int left = 0, right = 0;
        for (int64_t i = 0; i + 1 < n; i += 2) {
            const int l = at[i], r = at[i + 1];
            if ((l == 32767 || l == -32768 || r == 32767 || r == -32768) && !AudioPeek) {
                AudioPeek = 1;
                CaptureRedraw(&AudioPeek);
            }
            left = std::max(left, std::abs(l));
            right = std::max(right, std::abs(r));
        }
        const int levels[2] = {left << 8, right << 8};
        AudioRefreshMeters(levels);
        MenuUpdateItemNamed("AudioMeterPanel");
        at += n;
        remaining -= n;
        AudioPlayFrameNumeric.value = spf > 0 ? int((at - start) / spf) : 0;
        CaptureRedraw(&AudioPlayFrameNumeric);
        AudioAmendPlayTC();
        if (GraphicsInitFlag && PointerRead()) break;
    }
    ALcloseport(port);
}

// Records on the server; false when the server kept nothing of it in its store.
bool RecordServer() {
    std::printf("AUDIO      : Nb of Frame %d\n", AudioRecordDuration.value);
    std::printf("AUDIO      : SamplesPerFrame %d\n", AudioState.SamplesPerFrame);
    std::snprintf(AudioLabel, sizeof AudioLabel, "AES_Capture");
    zozuvPrepareFileForRecord(AudioLabel);
    std::printf("AUDIO      : Starting recording...\n");
    zozuvStartRecord();
    const double delay = zozuvRecordWaitReady();
    AudioPlayFrameNumeric.value = 0;
    if (GraphicsInitFlag) {
        PointerWaitOff();
        swapinterval(VideoFrameRate < 24.5f ? 3 : 2);
    }
    // The server records on its own clock and answers at once: the frames counted follow the
    // frame rate, so that the take holds the frames asked for (a display that does not pace its
    // swaps made the count run ahead and the take a few milliseconds long).
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / (VideoFrameRate > 0 ? VideoFrameRate : 25.0f)));
    auto due = Clock::now();
    do {
        due += period;
        std::this_thread::sleep_until(due);
        if (GraphicsInitFlag) swapbuffers();
        int meters[4] = {0, 0, 0, 0};
        zozuvGetMeters(meters);
        if ((std::abs(meters[0] / 256) > 32766 || std::abs(meters[1] / 256) > 32766) &&
            !AudioPeek) {
            AudioPeek = 1;
            CaptureRedraw(&AudioPeek);
        }
        AudioRefreshMeters(meters);
        MenuUpdateItemNamed("AudioMeterPanel");
        ++AudioPlayFrameNumeric.value;
        CaptureRedraw(&AudioPlayFrameNumeric);
        AudioAmendPlayTC();
    } while (AudioPlayFrameNumeric.value < AudioRecordDuration.value &&
             !(GraphicsInitFlag && PointerRead()));
    const int kept = zozuvStopRecord();
    std::printf("AUDIO      : Stopped recording...\n");
    AudioSlipNumeric.value = int(std::trunc(delay - 2.0));
    return kept == 0;
}

} // namespace

void AudioRecord() {
    if (!AudioDeviceLocal() && !AudioDeviceServer()) return;
    if (AudioDeviceLocal() && !AudioState.AudioBuffer) return;
    AudioMonitorFlag = 1;
    AudioMonitor();
    CaptureRedraw(&AudioMonitorFlag);
    if (GraphicsInitFlag) PointerWaitOff();
    RecordingParams(1);
    bool kept = true;
    if (AudioDeviceLocal()) {
        // The input port takes the page's channels, and what is monitored plays through an
        // output port of the same form.
        AudioOutputPortFollowsTrack();
        RecordLocal();
    } else {
        kept = RecordServer();
    }
    if (AudioPeek) {
        AudioPeek = 0;
        CaptureRedraw(&AudioPeek);
    }
    if (!kept) {
        // The server stored nothing: no take is shown or held, the page shows the clip's own
        // track again, and the error says so; the next recording gets a file of its own.
        char take[sizeof audioFile];
        zozuvTakeName(audioFile, AudioLabel, take, sizeof take);
        VtrAudioFileNotPrep = 1;
        AudioClipType = AUDIO_CLIP_NONE;
        AudioMonitorFlag = 0;
        AudioMonitor();
        const int zero[2] = {0, 0};
        AudioRefreshMeters(zero);
        if (GraphicsInitFlag) swapinterval(1);
        AudioEnable = AudioClipPtr ? AudioSetup(AudioClipPtr, 0) : 0;
        if (!AudioClipPtr) {
            AudioPlayFrameNumeric.value = 0;
            AudioState.AudioNumSamples = 0;
        }
        CaptureRedraw(&AudioMonitorFlag);
        CaptureRedraw(&AudioPlayFrameNumeric);
        MenuUpdateItemNamed("AudioMeterPanel");
        MenuUpdateItemNamed("AudioLeft");
        MenuUpdateItemNamed("AudioRight");
        std::printf("AUDIO      : The server kept nothing of the recording %s\n", take);
        Error(227, take);
    }
    AudioState.AudioNumSamples = int64_t(AudioPlayFrameNumeric.value) * AudioState.SamplesPerFrame;
    AudioSetLength(AudioState.AudioNumSamples);
    AudioAmendRecTC();
    if (AudioDeviceLocal()) {
        static const char* const labels[3] = {"Mic_Capture", "Line_Capture", "AES_Capture"};
        std::snprintf(AudioLabel, sizeof AudioLabel, "%s", labels[std::clamp(AudioSource, 0, 2)]);
    }
    AudioClipType = AUDIO_CLIP_RECORDED;
    AudioMonitorFlag = 0;
    AudioMonitor();
    CaptureRedraw(&AudioMonitorFlag);
    const int zero[2] = {0, 0};
    AudioRefreshMeters(zero);
    MenuUpdateItemNamed("AudioMeterPanel");
    CaptureRedraw(&AudioPlayFrameNumeric);
    CaptureRedraw(&AudioPeek);
    // The waveforms show what was just recorded.
    MenuUpdateItemNamed("AudioLeft");
    MenuUpdateItemNamed("AudioRight");
    AudioEnable = 1;
    if (AudioDeviceServer() && GraphicsInitFlag) swapinterval(1);
}
