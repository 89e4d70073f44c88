// The audio page's state, the set-up of a clip's track, the page's start and end, the record
// limits and the timecodes (see audiopage.h).
#include "audio/audiopage.h"

#include "audio/audioconfig.h"
#include "audio/audiodisplay.h"
#include "audio/audioparams.h"
#include "audio/audioplay.h"
#include "audio/audiorefmap.h"
#include "audio/audiosamples.h"
#include "audio/somessage.h"
#include "audio/zozuvclient.h"
#include "audio/zozuvengine.h"
#include "base/error.h"
#include "base/message.h"
#include "clip/cliphooks.h"
#include "clip/softclip.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "edit/play.h"
#include "edit/timeline.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "video/videosettings.h"
#include "video/vtrtimecode.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

// The clip the page works on. It is borrowed, not owned, so whoever deletes a clip must pass it to
// AudioForgetClip first. Null is a normal state, and the functions below test for it.
ClipRecord* AudioClipPtr = nullptr;
char AudioLabel[AUDIO_LABEL_SIZE] = "";
char AudioFileName[AUDIO_FILE_NAME_SIZE] = "";
// The label of the clip's first frame, filled by TakeStartTimecode; the play timecode counts on
// from here.
int AudioPlayStartHours = 0, AudioPlayStartMinutes = 0, AudioPlayStartSeconds = 0,
    AudioPlayStartFrames = 0;
// Holds 1 from AudioSetTimeline until AudioExit. The amend functions call TimeLineUpdate only
// while it is set, so they leave the timeline alone when the page does not drive it.
int AudioTimelineSet = 0;
int AudioPeek = 0;
int AudioDisplayEnable = 1;

// Value 30 within 1 to 300. AudioSetup clamps a stored window to the same two limits, and
// AudioPageResetForTests repeats these initial values; keep them in step.
NumericRecord AudioWindowNumeric = {30, 1, 300, 1};
// Both limits are 0 until AudioSetLength opens them to suit the track.
NumericRecord AudioSlipNumeric = {0, 0, 0, 1};
// The maximum is replaced as soon as AudioSetLength runs on a device. The minimum lies below the
// first frame, so code that needs a real frame clamps it, as PlayAlong and AudioAmendPlayTC do.
NumericRecord AudioPlayFrameNumeric = {300, -30, 1800, 1};

namespace {

constexpr int MSG_NO_AUDIO_SERVER = 449; // "No audio server (%s): the program goes on ..."

ClipRecord* PickFront(int* frame) {
    // On failure the frame is left as it was, so the caller gives it a value beforehand.
    if (!ClipSelect(ROLE_FRONT, 0)) return nullptr;
    *frame = FrontFrame;
    return FrontClipPtr;
}

// Only Confirm answers: any other press (Return again among them) is a no, and does not do
// its own work inside the question (a Return that did would leave the page twice, and ask again).
int ConfirmByMenu() {
    return MenuCheckConfirmOnly(nullptr);
}

// Does nothing while no redraw hook is set, so the page's logic also runs without a menu to draw.
void PageRedraw(const void* record) {
    if (AudioRedraw) AudioRedraw(record);
}

void PageCursor(int glyph) {
    if (GraphicsInitFlag) CursorChange(glyph);
}

float PageFrameRate() {
    // The fallback keeps the rate above zero; PlayAlong divides by it to get the length of a
    // frame.
    return VideoFrameRate > 0 ? VideoFrameRate : 25.0f;
}

void SetLabel(const char* label) {
    // A null label becomes an empty one, and a label too long for the array is cut with its ending
    // zero kept.
    std::snprintf(AudioLabel, sizeof AudioLabel, "%s", label ? label : "");
}

MoClip* SoftOf(ClipRecord* clip) {
    return clip ? clip->SoftClip : nullptr;
}

// Null covers three cases at once: no clip, no soft clip, or a soft clip without sound. Callers
// need this one test before they use the soft clip's audio settings.
MoClip* TrackOf(ClipRecord* clip) {
    MoClip* soft = SoftOf(clip);
    return soft ? getSoftAudioClip(soft) : nullptr;
}

// The play task's copy of the slip follows the page's.
void SlipChanged() {
    // Has to be called after a change to AudioSlipNumeric.value, or the sound plays with the old
    // slip while the page shows the new one.
    AudioSlip = AudioSlipNumeric.value;
}

// The clip's start timecode: the label of its first frame.
void TakeStartTimecode(const ClipRecord* clip) {
    // Cleared first, so a missing or empty clip starts at 00:00:00:00 and does not keep the start
    // of the clip before it.
    AudioPlayStartHours = AudioPlayStartMinutes = AudioPlayStartSeconds = AudioPlayStartFrames = 0;
    if (!clip || clip->Frames < 1 || !clip->table) return;
    const uint8_t* tc = clip->table[0].tc;
    AudioPlayStartHours = tc[0];
    AudioPlayStartMinutes = tc[1];
    AudioPlayStartSeconds = tc[2];
    AudioPlayStartFrames = tc[3];
}

// The local buffer's samples of a clip's track (message 415 and the busy cursor while read).
int64_t ReadLocalTrack(ClipRecord* clip) {
    if (!AudioState.AudioBuffer) return 0;
    // The page's slip is noted before the load and written to AudioSlip after it, so the play task
    // has the page's value whatever the load leaves there.
    const int slip = AudioSlipNumeric.value;
    MessageDisplay(415);
    PageCursor(0);
    const int64_t held = AudioLoadTrack(SoftOf(clip));
    PageCursor(1);
    AudioSlip = slip;
    return held;
}

void PreparePlay(const char* name) {
    std::printf("AUDIO      : PREPARING Zozuv Engine for playing: %s\n", name);
    zozuvPreparePlay(name);
}

// Sets a timecode's four fields from a frame count after 00:00:00:00 (or after a start),
// redrawing the fields that changed.
void SetTimecode(NumericTcStruct tc[4], int h, int m, int s, int f, int frames) {
    // The sum is made in a scratch array so that each field can be compared before it is stored.
    // At 25 frames a second, a start of 01:00:00:00 plus 30 frames gives 01:00:01:05; coming from
    // 01:00:01:04, only the frames field is redrawn.
    int out[4] = {0, 0, 0, 0};
    VtrTimeCodeAdd(&out[0], &out[1], &out[2], &out[3], h, m, s, f, 0, 0, 0, frames);
    for (int i = 0; i < 4; ++i)
        if (tc[i].value != out[i]) {
            tc[i].value = out[i];
            PageRedraw(&tc[i]);
        }
}

} // namespace

// These two hooks can be replaced, which lets the page run without the desktop or the menu. A null
// pick hook counts as no clip.
ClipRecord* (*AudioPickFrontClip)(int* frame) = PickFront;
// Nonzero means yes; a null hook counts as no.
int (*AudioConfirm)() = ConfirmByMenu;

// Fits the duration, play frame and slip to a track of this many samples, and their limits with
// them. It reads AudioState.SamplesPerFrame and audioParams, so those must be settled before the
// call. With neither kind of device it changes nothing.
void AudioSetLength(int64_t samples) {
    const int spf = AudioState.SamplesPerFrame;
    // Whole frames only: at 3840 samples a frame, 10000 samples make 2. A frame size of zero gives
    // a length of 0 and avoids the division.
    const int d = spf > 0 ? int(samples / spf) : 0;
    if (AudioDeviceLocal()) {
        AudioRecordDuration.value = d;
        const AudioParams& p = audioParams;
        // Bytes of sound a second, with a width of 2 assumed where none is set. For 2 channels at
        // 48000 and width 2 this is 192000.
        const int64_t per = int64_t(p.channels) * p.outputRate * (p.width > 0 ? p.width : 2);
        // Held in 64 bits, since the buffer's bytes times the frame rate can pass the range of an
        // int.
        const auto bytesTimesRate =
            int64_t(std::trunc(float(AudioState.AudioBufferSize) * PageFrameRate()));
        // The frames that fit in the buffer: 19200000 bytes at 25 frames and 192000 bytes a second
        // give 2500.
        const int limit = per > 0 ? int(bytesTimesRate / per) : 0;
        AudioRecordDuration.maximum = limit;
        AudioPlayFrameNumeric.maximum = limit;
        if (AudioPlayFrameNumeric.value > limit) {
            AudioPlayFrameNumeric.value = limit;
            PageRedraw(&AudioPlayFrameNumeric);
        }
        // The duration is cut to the buffer before the next line takes it as the play frame's
        // maximum; the other way round, frames beyond the buffer could be reached.
        if (AudioRecordDuration.value > limit) AudioRecordDuration.value = limit;
        AudioPlayFrameNumeric.maximum = AudioRecordDuration.value;
        AudioSlipNumeric.maximum = d + 1;
        if (AudioSlipNumeric.value > AudioSlipNumeric.maximum) {
            AudioSlipNumeric.value = AudioSlipNumeric.maximum;
            PageRedraw(&AudioSlipNumeric);
        }
        // The lower slip limit comes from the clip's length. With no clip the limit stays as it
        // was.
        if (AudioClipPtr) {
            AudioSlipNumeric.minimum = -AudioClipPtr->Frames;
            if (AudioSlipNumeric.value < AudioSlipNumeric.minimum) {
                AudioSlipNumeric.value = AudioSlipNumeric.minimum;
                PageRedraw(&AudioSlipNumeric);
            }
        }
        // Comes after both clamps, so the play task gets the slip that was settled on.
        SlipChanged();
        PageRedraw(&AudioRecordDuration);
    } else if (AudioDeviceServer()) {
        AudioRecordDuration.value = d;
        // 1800 seconds in frames, which is 45000 at 25 frames a second. The local buffer plays no
        // part in this limit.
        const int limit = int(std::trunc(1800.0f * PageFrameRate()));
        // Half an hour may be recorded; what plays is the track held, as on the local device.
        AudioRecordDuration.maximum = limit;
        AudioPlayFrameNumeric.maximum = AudioRecordDuration.value;
        if (AudioPlayFrameNumeric.value > AudioPlayFrameNumeric.maximum)
            AudioPlayFrameNumeric.value = AudioPlayFrameNumeric.maximum;
        PageRedraw(&AudioPlayFrameNumeric);
        // The slip may run twice the track's length either way: a duration of 100 frames allows
        // -200 to 200.
        AudioSlipNumeric.maximum = 2 * AudioRecordDuration.value;
        AudioSlipNumeric.minimum = -AudioSlipNumeric.maximum;
        AudioSlipNumeric.value =
            std::clamp(AudioSlipNumeric.value, AudioSlipNumeric.minimum, AudioSlipNumeric.maximum);
        SlipChanged();
        PageRedraw(&AudioSlipNumeric);
        PageRedraw(&AudioRecordDuration);
    }
}

// Makes the page show this clip: settings from its track, or defaults when it has none, then
// limits and timecodes. It returns 1 only when there are samples to play, which AudioSelect stores
// in AudioEnable. A null clip takes the path without a track.
int AudioSetup(ClipRecord* clip, int frame) {
    // Leaves before AudioClipPtr is touched, so without an audio device the page keeps what it
    // had.
    if (AudioDevice == AUDIO_DEVICE_NONE) return 0;
    AudioClipPtr = clip;
    MoClip* soft = SoftOf(clip);
    MoClip* track = TrackOf(clip);
    if (track) {
        AudioSlipNumeric.value = getSoftAudioSlip(soft);
        AudioWindowNumeric.value = std::clamp(getSoftAudioWindow(soft), 1, 300);
        SetLabel(getSoftAudioLabel(soft));
        AudioParams params{};
        // Applied before the track is read and the length set, because AudioSetLength works from
        // the channels, rate and width.
        if (getSoftAudioParams(track, &params)) applyAudioParams(&params, 0, 1);
        AudioSync = getSoftAudioSync(soft);
        AudioPlayFrameNumeric.value = frame;
        if (AudioDeviceLocal()) {
            AudioState.AudioNumSamples = ReadLocalTrack(clip);
        } else if (AudioDeviceServer()) {
            const char* name = track->getName();
            // Stays 0 for a track without a name, since the name is how the server finds the
            // sound.
            AudioState.AudioNumSamples = 0;
            if (name && *name) {
                PageCursor(0);
                // On the server the count is worked out from the clip's length in frames; no
                // samples are read here.
                AudioState.AudioNumSamples = int64_t(AudioState.SamplesPerFrame) * clip->Frames;
                std::printf("AUDIO      : Number of samples in retrieved soft clip: %d\n",
                            int(AudioState.AudioNumSamples));
                PreparePlay(name);
                PageCursor(1);
            }
        }
        AudioSetLength(AudioState.AudioNumSamples);
    } else {
        AudioSlipNumeric.value = 0;
        AudioWindowNumeric.value = 30;
        AudioSync = 0;
        SetLabel("");
        // Clears the buffer, so sound from the clip before cannot be played under a clip that has
        // none.
        if (AudioDeviceLocal() && AudioState.AudioBuffer)
            std::memset(AudioState.AudioBuffer, 0, size_t(AudioState.AudioBufferSize));
        applyAudioParams(&audioParams, 0, 1);
        AudioPlayFrameNumeric.value = frame + 1;
        // The count stays 0 although a length is set below: that length is only room to record in,
        // and the return value must still say there is no sound.
        AudioState.AudioNumSamples = 0;
        const int frames = clip ? clip->Frames : 0;
        if (AudioDeviceLocal()) {
            // One frame more than the clip has: a clip of 100 frames gives a duration of 101 here,
            // within the buffer's limit, and of 100 on the server.
            AudioSetLength(int64_t(AudioState.SamplesPerFrame) * (frames + 1));
        } else if (AudioDeviceServer()) {
            const int64_t length = int64_t(AudioState.SamplesPerFrame) * frames;
            std::printf("AUDIO      : Number of samples in future soft clip: %d\n", int(length));
            AudioSetLength(length);
        }
    }
    // The start has to be taken before AudioAmendPlayTC, which adds the play frame to it.
    TakeStartTimecode(clip);
    AudioAmendPlayTC();
    if (AudioDeviceServer()) AudioMonitorSet(0);
    SlipChanged();
    return AudioState.AudioNumSamples > 0 ? 1 : 0;
}

// Copies the page's settings to the clip. The label, slip, window and sync go on the soft clip,
// and the sound's parameters on the track itself. A clip without a track is left alone.
void AudioUpdateTrack(ClipRecord* clip) {
    MoClip* soft = SoftOf(clip);
    MoClip* track = TrackOf(clip);
    if (!track) return;
    setSoftAudioLabel(soft, AudioLabel);
    setSoftAudioSlip(soft, AudioSlipNumeric.value);
    setSoftAudioWindow(soft, AudioWindowNumeric.value);
    setSoftAudioSync(soft, AudioSync);
    AudioParams params{};
    getAudioParams(&params);
    setSoftAudioParams(track, &params);
}

// The counterpart AudioExit uses when the held sound is not kept. The label and parameters are
// taken back from the clip, while the page's slip, window and sync are stored in it.
void _AudioUpdateTrack(ClipRecord* clip) {
    MoClip* soft = SoftOf(clip);
    MoClip* track = TrackOf(clip);
    if (!track) return;
    SetLabel(getSoftAudioLabel(soft));
    setSoftAudioSlip(soft, AudioSlipNumeric.value);
    setSoftAudioWindow(soft, AudioWindowNumeric.value);
    setSoftAudioSync(soft, AudioSync);
    AudioParams params{};
    if (getSoftAudioParams(track, &params)) applyAudioParams(&params, 0, 1);
    if (AudioDeviceLocal()) {
        // Reads the stored track into the buffer again, replacing the take that was turned down.
        AudioState.AudioNumSamples = ReadLocalTrack(clip);
    } else if (AudioDeviceServer()) {
        const char* name = track->getName();
        AudioState.AudioNumSamples =
            name && *name && AudioClipPtr
                ? int64_t(AudioState.SamplesPerFrame) * AudioClipPtr->Frames
                : 0;
    }
    AudioSetLength(AudioState.AudioNumSamples);
}

void AudioForgetClip(const ClipRecord* clip) {
    // Compares addresses only, so forgetting a clip the page does not hold has no effect.
    if (clip && clip == AudioClipPtr) AudioClipPtr = nullptr;
}

void AudioSelect() {
    int frame = 0;
    ClipRecord* clip = AudioPickFrontClip ? AudioPickFrontClip(&frame) : nullptr;
    if (!clip) ErrorAbort();
    AudioEnable = AudioSetup(clip, frame);
    // Goes before AudioAmendRecTC, which updates the timeline only once AudioTimelineSet is 1.
    AudioSetTimeline();
    AudioAmendRecTC();
    PageCursor(1);
    // Every value of the page may have changed with the clip.
    if (GraphicsInitFlag) MenuDisplay();
}

void AudioStart() {
    if (!AudioDeviceLocal() && !AudioDeviceServer()) return;
    // The page counts play frames from 1, and AudioAmendPlayTC takes the one off again: timeline
    // frame 0 becomes 1 here and shows the clip's start timecode.
    AudioPlayFrameNumeric.value = PlayFrameNumeric.value + 1;
    AudioSetTimeline();
    AudioAmendRecTC();
    AudioAmendPlayTC();
    if (AudioDeviceServer()) AudioDisplayEnable = 1;
    // A server whose connection failed is not asked again: the page says the program goes on
    // without it.
    if (AudioDeviceServer() && zozuvServerLost()) {
        AudioDisplayEnable = 0;
        MessageDisplay(MSG_NO_AUDIO_SERVER, p_zozuv_msg->failure().c_str());
    }
}

namespace {

// The new audio clip of what the page holds, with a record off the desktop for its samples;
// null (its console line printed) when it cannot be made.
MoClip* MakeHeldClip(int type) {
    // The parameters are those set on the page now, not those of a track the clip had before.
    AudioParams params{};
    getAudioParams(&params);
    MoClip* made = nullptr;
    if (AudioDeviceLocal()) {
        if (type == AUDIO_CLIP_FILE) {
            made = SoftAFileCreate(&params, AudioFileName);
            if (!made) std::printf("AUDIO      : Error Creating Disk File Soft Audio Clip\n");
        } else {
            made = SoftARecordCreate(&params, AudioLabel);
            if (!made) std::printf("AUDIO      : Error Creating Recorded Soft Audio Clip\n");
        }
        if (!made) return nullptr;
        // The samples live in the data frames of the clip's own record on reel 18.
        if (ClipHooks.restoreFrames &&
            ClipHooks.restoreFrames(made, REEL_OFF_DESKTOP, -1, nullptr, 0) != 0) {
            objRef(made); // nothing holds it yet: the last reference's release frees it
            softUnrefServer(made);
            std::printf("AUDIO      : Error Creating Recorded Soft Audio Clip\n");
            return nullptr;
        }
        MessageDisplay(437);
        const int64_t n = AudioState.AudioNumSamples;
        // The write count is an int, so the samples go in pieces of at most 1048576: 2500000
        // samples go as 1048576, 1048576 and 402848. A short write carries on from where it
        // stopped; zero or less ends the loop.
        int64_t done = 0;
        while (done < n) {
            const int piece = int(std::min<int64_t>(n - done, 1 << 20));
            const int wrote = SoftAudioWrite(made, AudioState.AudioBuffer + done, piece);
            if (wrote <= 0) break;
            done += wrote;
        }
        // A track written only in part is still returned, with the shortfall printed.
        if (done < n)
            std::printf("AUDIO      : %lld of %lld samples written to the new track\n",
                        static_cast<long long>(done), static_cast<long long>(n));
        return made;
    }
    // On the server no samples are copied: the new clip refers to the sound by name.
    if (type == AUDIO_CLIP_FILE) {
        made = SoftARecordCreate(&params, audioFile);
        if (!made) {
            std::printf("AUDIO      : Error Creating File Soft Audio Clip\n");
            return nullptr;
        }
        std::printf("AUDIO      : Created File Soft Audio Clip: %s\n", audioFile);
    } else {
        // The take's name in the store: the recording's name labelled once.
        const std::string recorded = audioFile;
        zozuvTakeName(recorded.c_str(), AudioLabel, audioFile, sizeof audioFile);
        made = SoftARecordCreate(&params, audioFile);
        if (!made) {
            std::printf("AUDIO      : Error Creating Recorded Soft Audio Clip\n");
            return nullptr;
        }
        std::printf("AUDIO      : Created Recorded Soft Audio Clip: %s\n", audioFile);
        VtrAudioFileNotPrep = 1;
    }
    return made;
}

} // namespace

// Returns a static buffer that the next call overwrites, so a caller that keeps the name must copy
// it. It is empty when there is no name to give.
const char* AudioHeldServerName() {
    static char name[sizeof audioFile];
    name[0] = 0;
    if (AudioClipType == AUDIO_CLIP_FILE) {
        std::snprintf(name, sizeof name, "%s", audioFile);
    } else if (AudioClipType == AUDIO_CLIP_RECORDED) {
        // Builds the name MakeHeldClip would give the take, but leaves audioFile as it is, so
        // asking does not label the recording.
        if (audioFile[0]) zozuvTakeName(audioFile, AudioLabel, name, sizeof name);
    } else if (MoClip* track = TrackOf(AudioClipPtr)) {
        const char* stored = track->getName();
        std::snprintf(name, sizeof name, "%s", stored ? stored : "");
    }
    return name;
}

void AudioExit() {
    // Kept aside because AudioClipType is cleared before the question, and MakeHeldClip still
    // needs to know what was held.
    const int type = AudioClipType;
    const bool holds = type != AUDIO_CLIP_NONE &&
                       ((AudioDeviceLocal() && AudioState.AudioBuffer) || AudioDeviceServer());
    // Asked once: a press that comes back here while the page waits for the answer finds
    // nothing held.
    AudioClipType = AUDIO_CLIP_NONE;
    if (holds) {
        MoClip* soft = SoftOf(AudioClipPtr);
        // Noted now because the old track is detached further down. It picks the message and tells
        // whether there is a track to detach.
        const bool hadTrack = TrackOf(AudioClipPtr) != nullptr;
        // With no clip (the page's clip deleted since) there is nothing to ask about.
        if (soft) MessageDisplay(hadTrack ? 436 : 435);
        if (soft && AudioConfirm && AudioConfirm()) {
            if (hadTrack) setSoftAudioClip(soft, nullptr, nullptr, 0, 0);
            // Comes before MakeHeldClip, which gives audioFile the take's name when the sound was
            // recorded; at this point it still names the recording.
            if (AudioDeviceServer()) PreparePlay(audioFile);
            if (MoClip* made = MakeHeldClip(type)) {
                setSoftAudioClip(soft, made, AudioLabel, AudioSlipNumeric.value,
                                 AudioWindowNumeric.value);
                setSoftAudioSync(soft, AudioSync);
                if (AudioDeviceServer()) {
                    std::printf("AUDIO      : Setting Soft Clip Name: %s\n", audioFile);
                    // By now audioFile is the name MakeHeldClip settled on, so the clip, the
                    // console line and the references below agree.
                    SoftClipSetName(made, audioFile, 0);
                    char channel[AUREF_NAME_MAX + 3];
                    for (int i = 1; i <= 2; ++i) {
                        // One reference for each of two channels: a sound named take7 adds take7.1
                        // and take7.2. The name is cut to leave two characters for the suffix, so
                        // a long name cannot push out the channel number.
                        std::snprintf(channel, sizeof channel, "%.*s.%d", int(AUREF_NAME_MAX - 2),
                                      audioFile, i);
                        addAudioRef(channel);
                    }
                }
                AudioEnable = 1;
            }
        } else {
            // Also reached when there is no soft clip to ask about; with no track it returns at
            // once.
            _AudioUpdateTrack(AudioClipPtr);
        }
        if (AudioDeviceServer()) AudioDisplayEnable = 0;
    }
    AudioClipType = AUDIO_CLIP_NONE;
    // From here on runs whether or not sound was held, so leaving the page releases the timeline
    // and ends monitoring.
    TimeLineClearCallback();
    AudioTimelineSet = 0;
    // Cleared before the call because AudioMonitor is the function the menu row runs once its
    // toggle has changed.
    AudioMonitorFlag = 0;
    AudioMonitor();
    PageRedraw(&AudioMonitorFlag);
    // Entering the page does not have to change anything for this: a clip that has a track leaves
    // with its sound enabled.
    if (AudioClipPtr && TrackOf(AudioClipPtr)) AudioEnable = 1;
}

// The timeline gets pointers to the page's own play frame and duration, so it changes them
// directly. AudioPlayOneFrame fills several of the callback places and has to find out for itself
// which of the two moved.
void AudioSetTimeline() {
    TimeLineSetCallback(nullptr, nullptr, AudioPlayOneFrame, AudioPlayAllBackward, AudioPlayAll,
                        AudioPlayOneFrame, nullptr, nullptr, &AudioPlayFrameNumeric,
                        &AudioRecordDuration, AudioPlayOneFrame);
    AudioTimelineSet = 1;
}

// Frame 1 is the clip's first, so it shows the start timecode, as do 0 and the negative frames.
// With a start of 10:00:00:00 at 25 frames a second, frame 26 shows 10:00:01:00.
void AudioAmendPlayTC() {
    SetTimecode(AudioPlayTimecode, AudioPlayStartHours, AudioPlayStartMinutes,
                AudioPlayStartSeconds, AudioPlayStartFrames,
                std::max(0, AudioPlayFrameNumeric.value - 1));
}

void AudioAmendRecTC() {
    // Shows the label of the last frame, not the count: 250 frames at 25 a second show
    // 00:00:09:24. A duration of 0 shows zeros.
    SetTimecode(AudioRecordTimecode, 0, 0, 0, 0, std::max(0, AudioRecordDuration.value - 1));
    if (AudioTimelineSet) TimeLineUpdate();
}

void AudioAmendRecDur() {
    int duration =
        VtrTimeCodeDuration(0, 0, 0, 0, AudioRecordTimecode[0].value, AudioRecordTimecode[1].value,
                            AudioRecordTimecode[2].value, AudioRecordTimecode[3].value);
    // An entry beyond the limit is cut, and the timecode fields are written again so they do not
    // keep the refused value.
    if (duration > AudioRecordDuration.maximum) {
        duration = AudioRecordDuration.maximum;
        SetTimecode(AudioRecordTimecode, 0, 0, 0, 0, duration);
    }
    AudioRecordDuration.value = std::max(duration, AudioRecordDuration.minimum);
    // The play frame's range follows the recorded length, as it does in AudioSetLength.
    AudioPlayFrameNumeric.maximum = AudioRecordDuration.value;
    PageRedraw(&AudioRecordDuration);
    if (AudioTimelineSet) TimeLineUpdate();
}

void AudioWindowNC(int phase) {
    // The opening of the editor passes, unlike in AudioSlipNC; the window changes how the sound is
    // drawn and plays nothing.
    if (phase == NUMERIC_DRAG_END || phase == NUMERIC_STORED) return;
    MenuUpdateItemNamed("AudioLeft");
    MenuUpdateItemNamed("AudioRight");
}

void AudioSlipNC(int phase) {
    if (phase == NUMERIC_OPENED || phase == NUMERIC_DRAG_END || phase == NUMERIC_STORED) return;
    // Copied before the frame is played, so a drag is heard at the slip just reached.
    SlipChanged();
    AudioPlayOneFrame();
    MenuUpdateItemNamed("AudioPlayDisplayLeft");
    MenuUpdateItemNamed("AudioPlayDisplayRight");
}

namespace {
// -1 means no duration has been seen yet; the first AudioPlayOneFrame takes the current one and
// does not treat it as a change.
int LastRecordDuration = -1;
int LastPlayed = 0;
} // namespace

void AudioPlayOneFrame() {
    if (LastRecordDuration < 0) LastRecordDuration = AudioRecordDuration.value;
    // A duration that differs from the last one seen means the timeline moved the duration and not
    // the play frame: the timecode is brought up to date and no sound is played.
    if (AudioRecordDuration.value != LastRecordDuration) {
        LastRecordDuration = AudioRecordDuration.value;
        AudioAmendRecTC();
        return;
    }
    const int p = AudioPlayFrameNumeric.value;
    const int slip = AudioSlipNumeric.value;
    // The slipped frame, p plus slip, must lie within the play frame's limits. With limits of -30
    // to 100 and a slip of 10, p may run from -40 to 90.
    if (AudioDeviceLocal() && p >= AudioPlayFrameNumeric.minimum - slip &&
        p <= AudioPlayFrameNumeric.maximum - slip) {
        // A step plays the stretch it crosses. With no slip, going from 4 to 5 plays 4, and going
        // back from 5 to 4 plays 4 again. An unchanged frame counts as forward.
        AudioPlay(p >= LastPlayed ? p + slip - 1 : p + slip);
        LastPlayed = p;
    }
    MenuUpdateItemNamed("AudioLeft");
    MenuUpdateItemNamed("AudioRight");
    AudioAmendPlayTC();
}

namespace {

// The timeline's play over the held track at speed 1 or -1, one picture swap a frame, until
// the end or a press of the pen.
void PlayAlong(int direction) {
    if (AudioDeviceServer()) PreparePlay(audioFile);
    if (GraphicsInitFlag) {
        PointerWaitOff();
        // A rate of 24 holds each picture for three monitor periods, and 25 or 29.97 for two. The
        // interval goes back to 1 after the loop.
        swapinterval(PageFrameRate() < 24.5f ? 3 : 2); // one frame a picture at the monitor rate
    }
    const int slip = AudioSlipNumeric.value;
    NumericRecord& p = AudioPlayFrameNumeric;
    const int last = p.maximum;
    const int first = std::max(1, p.minimum);
    // The range always runs upwards and the speed carries the direction. At frame 10 of 1 to 100,
    // forward play is set from 10 to 101 and backward play from 1 to 11.
    AudioPlaySet(direction > 0 ? p.value : first, direction > 0 ? last + 1 : p.value + 1,
                 double(direction), 0);
    // The counter follows the frame rate, not the speed of the loop: the server plays on its
    // own clock and answers at once, and a display that does not pace its swaps (the software
    // display) ran the local device's loop through the whole range at once, its play task
    // stopped after a few samples.
    const bool paceByClock = AudioDeviceServer() || !(GraphicsInitFlag && XG_SwapsPaced());
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / PageFrameRate()));
    // Each due time is added to the one before, not to the present time, so a late picture
    // shortens the next wait and the delay does not build up.
    auto due = Clock::now();
    while (direction > 0 ? p.value < last : p.value > first) {
        if (paceByClock) {
            due += period;
            std::this_thread::sleep_until(due);
        }
        if (GraphicsInitFlag) swapbuffers();
        MenuUpdate(&AudioPlayFrameNumeric, 0);
        MenuUpdateItemNamed("AudioLeft");
        MenuUpdateItemNamed("AudioRight");
        AudioAmendPlayTC();
        // Holds back the local device while the slipped frame is outside the track, though the
        // counter runs on. Forward with a last frame of 100 and a slip of 10, sound is sent up to
        // frame 91. The server is sent on regardless.
        const bool inside = direction > 0
                                ? p.value >= p.minimum - slip && p.value <= last - slip + 1
                                : p.value > p.minimum - slip;
        if (AudioDeviceServer() || inside) {
            AudioPlayGo(1);
            const int levels[2] = {AudioMeterLeft.load(), AudioMeterRight.load()};
            AudioRefreshMeters(levels);
            MenuUpdateItemNamed("AudioMeterPanel");
        }
        // Tested before the step, so a press leaves the page on the frame just shown.
        if (GraphicsInitFlag && PointerGetUserInterrupt()) break;
        p.value += direction;
    }
    // Draws the counter once more, since the last step was taken after the loop's own drawing.
    MenuUpdate(&AudioPlayFrameNumeric, 0);
    if (GraphicsInitFlag) swapinterval(1);
    AudioPlayStop();
}

} // namespace

void AudioPlayAll() {
    PlayAlong(1);
}

void AudioPlayAllBackward() {
    PlayAlong(-1);
}

// Puts the page's state and both hooks back to the values they are defined with above. State added
// to this page needs a line here, or one test's value carries over into the next.
void AudioPageResetForTests() {
    AudioClipPtr = nullptr;
    AudioClipType = AUDIO_CLIP_NONE;
    AudioLabel[0] = 0;
    AudioFileName[0] = 0;
    AudioPlayStartHours = AudioPlayStartMinutes = AudioPlayStartSeconds = AudioPlayStartFrames = 0;
    AudioTimelineSet = 0;
    AudioPeek = 0;
    AudioDisplayEnable = 1;
    AudioWindowNumeric = {30, 1, 300, 1};
    AudioSlipNumeric = {0, 0, 0, 1};
    AudioPlayFrameNumeric = {300, -30, 1800, 1};
    AudioPickFrontClip = PickFront;
    AudioConfirm = ConfirmByMenu;
    LastRecordDuration = -1;
    LastPlayed = 0;
}
