// The outside server's start-up, shutdown, output gain and monitoring (see zozuvengine.h).
#include "audio/zozuvengine.h"

#include "audio/audioconfig.h"
#include "audio/audioparams.h"
#include "audio/audiorefmap.h"
#include "audio/aumanager.h"
#include "audio/sozuvtimeline.h"
#include "audio/timeunit.h"
#include "audio/zozuvclient.h"
#include "audio/zozuvinit.h"
#include "audio/zozuvrecorder.h"
#include "base/error.h"
#include "base/message.h"
#include "base/programflags.h"
#include "base/settings.h"
#include "clip/softclip.h"
#include "menu/cursor.h"
#include "tasks/mp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <unistd.h>

// Brings the outside audio server up in three stages, takes it down again, and passes gain,
// metering, monitoring, recording, playback and AIFF transfers to it. The stages run in order: the
// server program, then the connection, then the desk, the mount directory and the reference map; a
// stage that fails ends in a fatal error. Recording goes through one shared name buffer and its
// prepared flag, and the end of a capture turns the recorded name into a soft clip with
// references. Playback works on a single model that must be prepared before it is played.
// Transfers in both directions exchange files with the audiostore, and outgoing ones are written
// into the mount directory set here.
char zozuvMountDir[256];

namespace {

void Stars() {
    char line[80];
    std::memset(line, '*', 79);
    line[79] = 0;
    std::printf("%s\n", line);
}

// Relies on ErrorFatal not returning, so the stages need no path for carrying on after a failure.
[[noreturn]] void Failed(const char* round) {
    std::printf("AUDIO      : Error initialising Zozuv engine, %s round\n", round);
    ErrorFatal(232);
}

} // namespace

void zozuvInit_0() {
    std::printf("AUDIO      : Initialising Zozuv Engine\n");
    Stars();
    MessageDisplay(438);
    setAudioHardware(AUDIO_HARDWARE_SERVER);
    if (!ZozuvInit_0(AudioServerPath)) Failed("first");
}

void zozuvInit_1() {
    MessageDisplay(438);
    // Stage 0 comes before the task layer is up, so a server program it could not start yet
    // is started here, before the connection is tried.
    MpTaskHandle* server = ZozuvServerTask();
    // Covers both a server task that was never made and one that has since ended; the connection
    // below needs a running server.
    if (!server || !MpIsTaskRunning(server)) ZozuvInit_0(AudioServerPath);
    if (!ZozuvInit_1()) Failed("second");
}

// Everything up to and including the first tilde is replaced by BaseDirectory: with a base of
// /base, "~/audio" becomes "/base/audio". A path without a tilde is taken as it is. The result is
// cut to size - 1 characters and terminated, so size must be at least 1.
void zozuvMountDirectory(const char* audioDirectory, char* out, unsigned size) {
    const char* tilde = std::strchr(audioDirectory, '~');
    std::string path =
        tilde ? std::string(BaseDirectory) + (tilde + 1) : std::string(audioDirectory);
    size_t n = std::min<size_t>(path.size(), size - 1);
    path.copy(out, n);
    out[n] = 0;
}

void zozuvInit_2() {
    MessageDisplay(438);
    if (!ZozuvInit_2()) Failed("third");
    // The desk by numbers works on the desk mirrored from the server's.
    if (zozuvMasterControl)
        AuInitControlDesk(zozuvMasterControl);
    else
        AuInitDesk();
    // The directory has to be filled in before the reference map is built from it; later transfers
    // read the same buffer.
    zozuvMountDirectory(AudioDirectory, zozuvMountDir, sizeof zozuvMountDir);
    std::printf("AUDIO      : Mounting Zozuv engine to %s\n", zozuvMountDir);
    initAudioRefMap(zozuvMountDir);
    // The clip libraries' counts are in the map by now, so only what no library holds goes.
    if (AudioFilesCleanUp) {
        std::printf("AUDIO      : Cleaning up Zozuv audiostore\n");
        AudioDeleteUnusedSoundFiles();
    }
    Stars();
    std::printf("AUDIO      : Zozuv engine successfully initialised\n");
}

// The play model and the recorder go first, while the server can still be asked, and the
// connection goes last. AuDeskMaster tells which of the two desks stage three made, so the
// matching teardown runs.
int zozuvUnInit() {
    zozuvEndPlay();
    ZozuvForgetRecorder();
    if (AuDeskMaster())
        AuUnInitControlDesk();
    else
        AuUnInitDesk();
    unInitAudioRefMap();
    ZozuvUnInit();
    return 1;
}

// Takes level as a percentage of each strip's own index range, so two strips with different ranges
// get the same proportion.
void zozuvSetOutputGain(double level) {
    if (zozuvServerLost()) return; // nothing plays: there is no gain to set
    for (short strip = 0; strip < 2; ++strip) {
        short lo = AuGetMinIndex(strip, 0), hi = AuGetMaxIndex(strip, 0);
        short span = short(hi - lo);
        // Rounds towards zero: with a range of 0 to 127, level 50 gives 63.5 and sets index 63.
        AuSetIndex(strip, 0, short(std::trunc(lo + level / 100.0 * span)));
    }
}

void zozuvGetMeters(int levels[4]) {
    ZozuvGetMeters(levels);
}

void zozuvMonitorSet(int flag) {
    // The error handler switches the monitor back after every error, the lost connection's own
    // among them: a server that is gone is not asked again.
    if (zozuvServerLost()) return;
    std::printf(flag ? "AUDIO      : Switching to record monitor\n"
                     : "AUDIO      : Switching to playback monitor\n");
    flag ? ZozuvSetMonitorON() : ZozuvSetMonitorOFF();
    AudioSetOutputLevel();
}

// Nonzero means audioFile holds no prepared recording; it starts so, which makes the first request
// prepare one.
int VtrAudioFileNotPrep = 1;
char audioFile[256];

namespace {
// Recording names made in the same second stay apart by a counter after the time.
int RecordingCounter = 0;
// Starts at -1, which no current time matches, so the first name carries no counter.
long RecordingSecond = -1;
} // namespace

// Two calls within second 1000 for label X give "Audio_Zozuv_1000:X" and then
// "Audio_Zozuv_1000_1:X". The counter is shared by all labels and goes back to 0 when the second
// changes. The label always comes last, after a colon, and zozuvPrepareFileForRecord depends on
// that.
void zozuvRecordingName(const char* label, char* out, unsigned size) {
    long now = long(std::time(nullptr));
    RecordingCounter = now == RecordingSecond ? RecordingCounter + 1 : 0;
    RecordingSecond = now;
    if (RecordingCounter)
        std::snprintf(out, size, "Audio_Zozuv_%ld_%d:%s", now, RecordingCounter,
                      label ? label : "");
    else
        std::snprintf(out, size, "Audio_Zozuv_%ld:%s", now, label ? label : "");
}

// Chooses what the end of a capture makes: 2 makes a soft clip of the recording, other values make
// none.
int AudioClipType = 0;

// Gives the name of a finished take, which ends in the label twice: "Audio_Zozuv_1000:X" becomes
// "Audio_Zozuv_1000:X:X". A name already in that form is left alone, so a second call does no
// harm.
void zozuvTakeName(const char* name, const char* label, char* out, unsigned size) {
    if (!out || size == 0) return;
    const std::string n = name ? name : "", twice = std::string(":") + (label ? label : "") +
                                                    ":" + (label ? label : "");
    const bool labelled =
        n.size() >= twice.size() && n.compare(n.size() - twice.size(), twice.size(), twice) == 0;
    std::snprintf(out, size, "%s%s%s", n.c_str(), labelled ? "" : ":",
                  labelled ? "" : (label ? label : ""));
}

void zozuvEndVtrCapture(char* name, unsigned size, const char* label, double slip, double postRoll,
                        MoClip* clip) {
    (void)postRoll;
    slip -= 2.0;
    std::printf("AUDIO      : Audio total slip = %f\n", slip);
    std::printf("AUDIO      : Ending Vtr Capture for: %s\n", name);
    if (size > 0) {
        // The name is copied out first because zozuvTakeName writes its result into the same
        // buffer; strnlen keeps the read inside the buffer even if it has no terminator.
        std::string recorded(name, strnlen(name, size - 1));
        zozuvTakeName(recorded.c_str(), label, name, size);
    }
    if (AudioClipType != 0 && clip) {
        MoClip* audio = nullptr;
        if (AudioClipType == 2) {
            AudioParams params;
            getAudioParams(&params);
            audio = SoftARecordCreate(&params, name);
            if (!audio) {
                std::printf("AUDIO      : Error Creating Recorded Soft Audio Clip: %s\n", name);
                return;
            }
            std::printf("AUDIO      : Created Recorded Soft Audio Clip: %s\n", name);
        }
        if (audio) {
            // The slip is cut to whole units after the 2.0 came off above: 5.7 becomes 3.7 and is
            // passed as 3.
            setSoftAudioClip(clip, audio, label ? label : "", int(slip), 30);
            std::printf("AUDIO      : Setting Soft Clip Name: %s\n", name);
            SoftClipSetName(audio, name, 0);
            char channel[AUREF_NAME_MAX + 3];
            for (int i = 1; i <= 2; ++i) {
                // Each channel's sound is referenced on its own, as name.1 and name.2, the form
                // zozuvPreparePlay opens. Cutting the name by two characters leaves room for the
                // suffix within AUREF_NAME_MAX.
                std::snprintf(channel, sizeof channel, "%.*s.%d", int(AUREF_NAME_MAX - 2), name, i);
                addAudioRef(channel);
            }
        }
    }
    AudioClipType = 0;
}

// Returns 0 when the file already prepared for this label is kept, otherwise recorderPrepared as
// it stands after the new request.
int zozuvPrepareFileForRecord(const char* label) {
    // A file prepared for another label (a VTR capture's, then a recording on the Audio page)
    // is not this recording's: the server keeps a take under its prepared label, so the clip
    // would name a sound the store does not have.
    const std::string own = std::string(":") + (label ? label : "");
    const std::string prepared = audioFile;
    const bool same = prepared.size() >= own.size() &&
                      prepared.compare(prepared.size() - own.size(), own.size(), own) == 0;
    if (!VtrAudioFileNotPrep && same) return 0;
    zozuvRecordingName(label, audioFile, sizeof audioFile);
    ZozuvPrepareRecorder(audioFile);
    VtrAudioFileNotPrep = 0;
    return recorderPrepared;
}

void zozuvStartRecord() {
    ZozuvStartRecorder();
}
int zozuvStopRecord() {
    return ZozuvStopRecorder();
}
void zozuvRecordPause() {
    ZozuvPauseRecorder();
}
void zozuvRecordResume() {
    ZozuvResumeRecorder();
}
double zozuvRecordWaitReady() {
    return ZozuvWaitRecorder();
}
double zozuvRecordedSeconds() {
    return ZozuvRecordedSeconds();
}

namespace {
// Null when nothing is prepared; the play calls then do nothing.
SoZozuvMultiTrack* PlayModel = nullptr;
double PlayStart = 0;
} // namespace

// The model stays owned here, and the pointer is dead after the next zozuvPreparePlay or
// zozuvEndPlay.
SoZozuvMultiTrack* zozuvPlayModel() {
    return PlayModel;
}

void zozuvEndPlay() {
    delete PlayModel;
    // Clearing the pointer lets this be called repeatedly, as preparing and shutdown both do.
    PlayModel = nullptr;
}

// Drops the previous model even when the name is null or empty, which leaves nothing to play. For
// "Take", track 0 gets Take.1 and track 1 gets Take.2.
void zozuvPreparePlay(const char* name) {
    zozuvEndPlay();
    if (!name || !*name) return;
    PlayModel = new SoZozuvMultiTrack;
    for (short channel = 0; channel < 2; ++channel) {
        auto* track = new SoZozuvTrack(PlayModel, channel);
        PlayModel->appendTrack(track);
        char file[AUREF_NAME_MAX + 3];
        std::snprintf(file, sizeof file, "%.*s.%d", int(AUREF_NAME_MAX - 2), name, channel + 1);
        // A channel file missing from the store gives its track no segment.
        SoZozuvSource source(file);
        if (source.getZozuvError() == 0)
            track->appendElement(
                new SoZozuvSegment(track, source.getIn(), source.getOut(), 0, file));
    }
}

void zozuvPlayForward(double frame) {
    if (!PlayModel) return;
    PlayStart = TimeUnit(frame);
    // The start and the wait must be given the same converted time.
    PlayModel->playForwards(PlayStart);
    PlayModel->waitReady(PlayStart);
}

void zozuvPlayBackward(double frame) {
    if (PlayModel) PlayStart = TimeUnit(frame);
}

void zozuvPlayStop() {
    if (PlayModel) PlayModel->stop();
}

// The returned text lives in a static string, valid until the next call, and is empty on failure.
// A null or empty file counts as not found without asking the store.
const char* zozuvExportAIFFToAudiostore(const char* file) {
    static std::string result;
    result.clear();
    std::printf("AUDIO      : Exporting AIFF file: %s to Zozuv audiostore\n", file ? file : "");
    char name[256];
    zozuvRecordingName("AIFF", name, sizeof name);
    MessageDisplay(439);
    CursorBusy();
    const int answer = file && *file ? AudioImportFile(name, file) : AUREF_NOT_FOUND;
    if (answer < 0) {
        std::printf("AUDIO      : Error exporting AIFF file: %s to Zozuv audiostore\n",
                    file ? file : "");
    } else {
        result = name;
        std::printf("AUDIO      : Created audio file: %s on Zozuv audiostore\n", name);
    }
    CursorChange(1);
    return result.c_str();
}

// Claims a new name by creating an empty file, which the caller must fill or remove. Returns an
// empty string when no file could be made.
std::string zozuvNewTransferFile() {
    const long now = long(std::time(nullptr));
    for (int n = 0; n < 1000; ++n) {
        char path[512];
        if (n)
            std::snprintf(path, sizeof path, "%s/Audio_Tmp_Archive_%ld_%d.aiff", zozuvMountDir, now,
                          n);
        else
            std::snprintf(path, sizeof path, "%s/Audio_Tmp_Archive_%ld.aiff", zozuvMountDir, now);
        // O_EXCL makes the check and the creation one step, so two processes cannot take the same
        // name.
        const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        // Only a name already in use is worth another number; an error such as a missing directory
        // would repeat for each try.
        if (errno != EEXIST) break;
    }
    return "";
}

const char* zozuvImportAudiostoreToAIFF(const char* name) {
    static std::string result;
    result.clear();
    std::printf("AUDIO      : Importing file: %s from Zozuv audiostore\n", name ? name : "");
    const std::string path = zozuvNewTransferFile();
    MessageDisplay(440);
    CursorBusy();
    const char* base = std::strrchr(path.c_str(), '/');
    // The store is given only the file name, since the file already lies in its mount directory.
    const int answer =
        path.empty() || !name ? AUREF_NOT_FOUND : AudioExportFile(name, base ? base + 1 : "");
    if (answer < 0) {
        // Removes the empty file that reserved the name, so a failed transfer leaves nothing
        // behind.
        if (!path.empty()) unlink(path.c_str());
        std::printf("AUDIO      : Error creating AIFF file %s\n", path.c_str());
    } else {
        result = path;
        std::printf("AUDIO      : Created AIFF file: %s\n", path.c_str());
    }
    CursorChange(1);
    return result.c_str();
}
