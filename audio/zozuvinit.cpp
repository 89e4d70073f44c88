// Hardware settings and the audio server's start-up stages.
#include "audio/zozuvinit.h"

#include "audio/aumanager.h"
#include "audio/zozuvclient.h"
#include "base/settings.h"
#include "tasks/mp.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>

// Keeps the audio settings and brings the server connection up in stages that build on each other.
// Stage 0 may launch the server program, stage 1 opens the manager, and stage 2 builds the desk
// and copies the manager's channel counts into the settings. The KQAudio functions put a check of
// the selected hardware in front of these stages, so their stage 0 must run first because it makes
// that selection.
AuMaster* zozuvMasterControl = nullptr;
int zozuvConnectRetryMs = 10000;

namespace {

int audioHardware = AUDIO_HARDWARE_NONE;
long inputChannels = 0;
long outputChannels = 0;
long auditionChannels = 0;
long overlaysPerAudition = 1;
MpTaskHandle* serverTask = nullptr;
// True only when the latest stage 0 launched the program itself; stage 1 then allows time for
// retries.
bool startedServer = false;

} // namespace

int getAudioHardware() {
    return audioHardware;
}
void setAudioHardware(int device) {
    audioHardware = device;
}
int KQAudioPresent() {
    return audioHardware > 0 ? 1 : 0;
}
long getNumAudioInputChannel() {
    return inputChannels;
}
void setNumAudioInputChannel(long n) {
    inputChannels = n;
}
long getNumAudioOutputChannel() {
    return outputChannels;
}
void setNumAudioOutputChannel(long n) {
    outputChannels = n;
}
long getNumAudioAuditionChannel() {
    return auditionChannels;
}
void setNumAudioAuditionChannel(long n) {
    auditionChannels = n;
}
long getNumOverlaysPerAudition() {
    return overlaysPerAudition;
}
void setNumOverlaysPerAudition(long n) {
    overlaysPerAudition = n;
}

void ZozuvEnablePeriodicCall() {
    if (zozuvAudioManager) zozuvAudioManager->enable_sam_periodic();
}

void ZozuvDisablePeriodicCall() {
    if (zozuvAudioManager) zozuvAudioManager->disable_sam_periodic();
}

void AuEnablePeriodicCall() {
    if (audioHardware == AUDIO_HARDWARE_SERVER) ZozuvEnablePeriodicCall();
}

void AuDisablePeriodicCall() {
    if (audioHardware == AUDIO_HARDWARE_SERVER) ZozuvDisablePeriodicCall();
}

int ZozuvInit_0(const char* serverProgram) {
    const char* remote = std::getenv("REMOTE_SAM");
    const char* host = std::getenv("HOST");
    // An unset REMOTE_SAM means here. A set one must equal HOST exactly, so "localhost:7000" with
    // HOST "here" counts as remote, as does any value while HOST is unset.
    const bool here = !remote || (host && std::strcmp(remote, host) == 0);
    startedServer = false;
    if (here && serverProgram && *serverProgram) {
        // The handle is kept between calls, so a repeated stage 0 finds a program that is still
        // running and does not launch a second one.
        if (!serverTask) serverTask = MpAllocateTaskHandle();
        if (!MpIsTaskRunning(serverTask)) {
            // The program gets no arguments: it reads its settings from the installation.
            char* argv[] = {const_cast<char*>(serverProgram), nullptr};
            MpCreateSlaveProc(serverTask, serverProgram, argv);
            startedServer = MpIsTaskRunning(serverTask);
        }
    }
    // A failed launch is not reported here; it shows in stage 1, when no connection can be made.
    return 1;
}

int ZozuvInit_1() {
    if (Debug) std::printf("inialising Zozuv Audio Manager...\n");
    using Clock = std::chrono::steady_clock;
    // A server this program has just started needs a moment before it answers.
    const auto end =
        Clock::now() + std::chrono::milliseconds(startedServer ? zozuvConnectRetryMs : 0);
    while (!zozuvAudioManager) {
        zozuvAudioManager = new_zozuv_audio_manager();
        // The deadline is tested after the attempt, so a wait of 0 still gives one try.
        if (zozuvAudioManager || Clock::now() >= end) break;
        if (serverTask && !MpIsTaskRunning(serverTask)) break; // it ended: no use waiting
        // With no descriptors this is a plain 50 ms sleep, so 10000 ms allows roughly 200 tries.
        poll(nullptr, 0, 50);
    }
    if (zozuvAudioManager) return 1;
    if (Debug) std::printf("unable to open Zozuv Audio Manager\n");
    std::fflush(stdout);
    ZozuvUnInit();
    return 0;
}

int ZozuvInit_2() {
    if (Debug) std::printf("Zozuv Audio Manager Initialized\n");
    zozuvMasterControl = AuBuildMaster();
    if (zozuvMasterControl) AuInitControlDesk(zozuvMasterControl);
    if (zozuvAudioManager) {
        setNumAudioInputChannel(zozuvAudioManager->get_number_of_audio_inputs());
        setNumAudioOutputChannel(zozuvAudioManager->get_number_of_audio_outputs());
        setNumAudioAuditionChannel(zozuvAudioManager->get_number_of_audition_channels());
        setNumOverlaysPerAudition(zozuvAudioManager->get_number_of_overlays_per_audition_channel());
    }
    return 1;
}

void ZozuvUnInit() {
    // The desk is shut down while its master and the manager still exist. Both pointers end up
    // null, so a repeated teardown deletes nothing twice.
    AuUnInitControlDesk();
    delete zozuvMasterControl;
    zozuvMasterControl = nullptr;
    delete zozuvAudioManager;
    zozuvAudioManager = nullptr;
}

MpTaskHandle* ZozuvServerTask() {
    return serverTask && MpIsTaskRunning(serverTask) ? serverTask : nullptr;
}

int KQAudioInit(int device) {
    // The null program means this path launches nothing and needs a server that already answers;
    // the first stage to return 0 stops the chain.
    return KQAudioInit_0(device, nullptr) && KQAudioInit_1() && KQAudioInit_2() ? 1 : 0;
}

int KQAudioInit_0(int device, const char* serverProgram) {
    // A refused device leaves the earlier hardware setting untouched.
    if (device != AUDIO_HARDWARE_SERVER) return 0;
    ZozuvInit_0(serverProgram);
    setAudioHardware(AUDIO_HARDWARE_SERVER);
    return 1;
}

int KQAudioInit_1() {
    return audioHardware == AUDIO_HARDWARE_SERVER ? ZozuvInit_1() : 0;
}

int KQAudioInit_2() {
    return audioHardware == AUDIO_HARDWARE_SERVER ? ZozuvInit_2() : 0;
}

void KQAudioUnInit() {
    if (audioHardware == AUDIO_HARDWARE_SERVER) ZozuvUnInit();
}
