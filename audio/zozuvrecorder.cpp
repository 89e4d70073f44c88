// The server's recorder and the monitor switch (see zozuvrecorder.h).
#include "audio/zozuvrecorder.h"

#include "audio/aumanager.h"
#include "audio/timeunit.h"
#include "audio/zozuvclient.h"
#include "base/programflags.h"
#include "base/settings.h"
#include "video/videosettings.h"

#include <cstdio>

// Takes one recorder from the audio manager through prepare, start, pause, resume and stop, and
// switches monitoring on the desk strips. The recording calls share the recorder pointer and the
// prepared flag, and do nothing on the server until a prepare has succeeded. Stop clears that
// flag, so each take needs its own prepare.
sound_recorder* zozuvRecorder = nullptr;
int recorderPrepared = 0, recorderPaused = 0;

namespace {

bool RecorderReady() {
    return zozuvAudioManager && zozuvRecorder && recorderPrepared;
}

void Trace(const char* text) {
    if (Debug) std::printf("%s", text);
}

// Control numbers of a strip as the desk builder lays them out.
enum : short { TRIM = 0, INPUT_BANK = 2, OUTPUT_CHANNEL = 3 };

void Monitor(short bank) {
    for (short s = 0; s < 4; ++s)
        AuSetIndex(s, INPUT_BANK, bank);
    // Even strips go to channel 1 and odd ones to 2, so strips 0 to 3 get 1, 2, 1, 2.
    for (short s = 0; s < 4; ++s)
        AuSetIndex(s, OUTPUT_CHANNEL, short(s % 2 == 0 ? 1 : 2));
    for (short s = 0; s < 4; ++s)
        AuSetIndex(s, TRIM, 10000);
}

} // namespace

void ZozuvPrepareRecorder(const char* file) {
    // Cleared first, so a failed prepare cannot leave an earlier success standing.
    recorderPrepared = 0;
    if (!zozuvAudioManager) return;
    if (!zozuvRecorder) zozuvRecorder = zozuvAudioManager->get_recorder();
    if (!zozuvRecorder) {
        Trace("No recorder created.\n");
        return;
    }
    // The recording takes the first two tracks: the clip's two channels.
    long tracks[64] = {1, 1};
    if (zozuvRecorder->prepare_to_record(file, tracks) == 0) recorderPrepared = 1;
}

void ZozuvStartRecorder() {
    if (!RecorderReady()) return;
    Trace(zozuvRecorder->start() == 0 ? "recording started\n" : "recording not started.\n");
}

double ZozuvWaitRecorder() {
    if (!RecorderReady()) return TimeUnit(0);
    // Seconds become frames: at a rate of 25, a result of 2 gives 50.
    return TimeUnit(zozuvRecorder->waitReady() * VideoFrameRate);
}

double ZozuvRecordedSeconds() {
    if (!RecorderReady()) return 0;
    return zozuvRecorder->get_time();
}

int ZozuvStopRecorder() {
    // Stopping without a prepared recorder gives the same -1 as a stop that kept nothing.
    int kept = -1;
    if (RecorderReady()) {
        kept = zozuvRecorder->stop() == 0 ? 0 : -1;
        Trace(kept == 0 ? "recording stopped.\n" : "recording stopped, nothing kept.\n");
    }
    recorderPrepared = 0;
    return kept;
}

void ZozuvPauseRecorder() {
    if (!RecorderReady()) return;
    zozuvRecorder->pause();
    recorderPaused = 1;
    Trace("recording paused.\n");
}

void ZozuvResumeRecorder() {
    // Without an earlier pause, no resume request is made.
    if (!RecorderReady() || !recorderPaused) return;
    zozuvRecorder->resume();
    recorderPaused = 0;
    Trace("recording resumed.\n");
}

void ZozuvSetMonitorON() {
    Monitor(0);
}
void ZozuvSetMonitorOFF() {
    Monitor(1);
}

void ZozuvForgetRecorder() {
    // The recorder is dropped, not deleted; the next prepare asks the manager for one again.
    zozuvRecorder = nullptr;
    recorderPrepared = recorderPaused = 0;
}
