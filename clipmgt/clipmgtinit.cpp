// Clip-management start and end, its configuration keyword and device settings.
#include "clipmgt/clipmgtinit.h"

#include "clipmgt/clipmgtactions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "base/config.h"
#include "base/eval.h"
#include "base/message.h"
#include "clip/timecode.h"
#include "clipmgt/cliplibraries.h"
#include "clipmgt/clipmgtmsg.h"
#include "clipmgt/clipservers.h"
#include "frames/framesinit.h"
#include "menu/menu.h"
#include "platform/spawn.h"

int ClipMgtDevice = CLIPMGT_DEVICE_TAPE;
char ClipMgtFileDeviceName[CLIPMGT_NAME_SIZE] = "";
char ClipMgtTapeDeviceName[CLIPMGT_NAME_SIZE] = "";
char ClipMgtRepositoryName[CLIPMGT_NAME_SIZE] = "";
int ClipMgtRepositoryConfigured = 0;
int ClipMgtTapeDeviceCapacity = 4;
int ClipMgtTapeDeviceCapacityOther = 100;
int ClipMgtVtrDeviceLength = 34;
int ClipMgtRepositoryDeviceLength = 34;
int ClipMgtCompatibilityMode = 0;

ClipMgtContext ClipMgtArchiveContext = {
    nullptr, nullptr, displayMsg, nullptr, CLIPMGT_DEVICE_TAPE, 0, clipMgtArchiveDeviceName,
    nullptr};

namespace {

PartitionClipServer* gServer = nullptr;
bool gDeviceConfigured = false;

void ConfigDevice() {
    const char* word = EvalChar[1] ? EvalChar[1] : "";
    const char* name = EvalChar[2] ? EvalChar[2] : "";
    int kind = -1;
    if (strcasecmp(word, "VTR") == 0) {
        kind = CLIPMGT_DEVICE_VTR;
    } else if (strcasecmp(word, "Tape") == 0) {
        kind = CLIPMGT_DEVICE_TAPE;
        std::snprintf(ClipMgtTapeDeviceName, sizeof ClipMgtTapeDeviceName, "%s", name);
    } else if (strcasecmp(word, "File") == 0) {
        kind = CLIPMGT_DEVICE_FILE;
        std::snprintf(ClipMgtFileDeviceName, sizeof ClipMgtFileDeviceName, "%s", name);
    } else if (strcasecmp(word, "Vazedadu") == 0) {
        kind = CLIPMGT_DEVICE_REPOSITORY;
        std::snprintf(ClipMgtRepositoryName, sizeof ClipMgtRepositoryName, "%s", name);
        ClipMgtRepositoryConfigured = 1;
    }
    if (kind >= 0 && !gDeviceConfigured) {
        gDeviceConfigured = true;
        ClipMgtDevice = kind;
        ClipMgtArchiveContext.deviceKind = kind;
    }
}

const FlexCommand ClipMgtCommands[] = {
    {"ClipMgtDevice", 2, 0, ConfigDevice},
    {nullptr, 0, 0, nullptr},
};

const char* TarPath() {
    for (const char* p : {"/usr/bin/tar", "/bin/tar"})
        if (access(p, X_OK) == 0) return p;
    return "/usr/bin/tar";
}

} // namespace

const char* clipMgtArchiveDeviceName(ClipMgtContext& c, int, int) {
    switch (c.deviceKind) {
    case CLIPMGT_DEVICE_FILE:
        return ClipMgtFileDeviceName;
    case CLIPMGT_DEVICE_TAPE:
        return ClipMgtTapeDeviceName;
    case CLIPMGT_DEVICE_REPOSITORY:
        return "KQarchives";
    default:
        return nullptr;
    }
}

long clipMgtFormatSize(int frameCodeRate) {
    static const long kCapacities[] = {588, 2348, 4944, 1300, 2000, 4000};
    switch (ClipMgtArchiveContext.deviceKind) {
    case CLIPMGT_DEVICE_VTR:
        return long(frameCodeRate) * ClipMgtVtrDeviceLength * 60;
    case CLIPMGT_DEVICE_REPOSITORY:
        return ClipMgtRepositoryDeviceLength;
    case CLIPMGT_DEVICE_TAPE:
        return ClipMgtTapeDeviceCapacity >= 0 && ClipMgtTapeDeviceCapacity < 6
                   ? kCapacities[ClipMgtTapeDeviceCapacity]
                   : ClipMgtTapeDeviceCapacityOther;
    default:
        return 0;
    }
}

long clipMgtFormatSize() {
    return clipMgtFormatSize(TCRate(GetDefaultFCM()));
}

int clipMgtConfig(const char* line) {
    return ConfigParseCommands(line, ClipMgtCommands);
}

void clipMgtConfigReset() {
    gDeviceConfigured = false;
}

ClipServer* clipMgtClipServer() {
    return gServer;
}

int clipMgtBackupClipDirectory(const char* clipDirectory) {
    const std::string dir = clipDirectory;
    const std::string first = dir + ".bak1.tar", second = dir + ".bak2.tar";
    const std::string temp = first + ".new";
    // The backup holds the private libraries and desktop, so it is private too: made here,
    // 0600, as a file of its own (never through a link planted at its name), and handed to tar
    // by descriptor, so tar only ever writes into it.
    unlink(temp.c_str());
    const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (out < 0) {
        formatMsg("Problem backing up clip librarie. (%s)", std::strerror(errno));
        return 1;
    }
    const std::string into = "/proc/self/fd/" + std::to_string(out);
    // tar runs in the directory ("-C") on "." so the archive holds the directory's contents,
    // less the temporaries of saves and clip-file writers; names never pass through a shell.
    const char* tar = TarPath();
    char* const argv[] = {const_cast<char*>("tar"),
                          const_cast<char*>("--exclude=*.tmp"),
                          const_cast<char*>("--exclude=*.new"),
                          const_cast<char*>("-C"),
                          const_cast<char*>(dir.c_str()),
                          const_cast<char*>("-cf"),
                          const_cast<char*>(into.c_str()),
                          const_cast<char*>("."),
                          nullptr};
    pid_t pid;
    int pidfd = -1;
    int status = -1;
    const int spawned = SpawnProgram(tar, argv, &pid, &pidfd);
    close(out); // the child has its own copy
    if (spawned != 0) {
        unlink(temp.c_str());
        formatMsg("Problem backing up clip librarie. (%s)", std::strerror(spawned));
        return 1;
    }
    siginfo_t info;
    struct pollfd w = {pidfd, POLLIN, 0};
    int r = 0;
    while ((r = SpawnReap(pidfd, &info)) == 0)
        poll(&w, 1, -1);
    if (r == 1) status = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    close(pidfd);
    if (status != 0) {
        unlink(temp.c_str());
        formatMsg("Problem backing up clip librarie.");
        return 1;
    }
    // Only a good new backup moves the older ones on.
    if (access(first.c_str(), F_OK) == 0 && rename(first.c_str(), second.c_str()) != 0) {
        unlink(temp.c_str());
        formatMsg("Problem backing up clip librarie. (%s)", std::strerror(errno));
        return 1;
    }
    if (rename(temp.c_str(), first.c_str()) != 0) {
        unlink(temp.c_str());
        formatMsg("Problem backing up clip librarie. (%s)", std::strerror(errno));
        return 1;
    }
    return 0;
}

int clipMgtInit(int capacityIndex) {
    ClipMgtTapeDeviceCapacity = capacityIndex;
    // Said for as long as start-up lasts: its end empties the line again (MessageDone).
    MessageDoing(CLIPMGT_MESSAGE, "Initialising.");
    if (!gServer)
        gServer = new PartitionClipServer(ClipMgtLibraryContext, ClipMgtLibraryCount,
                                          ClipMgtLibraryIndex);
    MoClip::setServer(gServer);
    MoClipPointer::setServer(gServer);
    clipMgtBuildLibraryTable();
    // The device the configuration names, when the page offers it; else the Unix file, which
    // needs no equipment.
    ClipMgtDevice = gDeviceConfigured ? clipMgtChosenDevice(ClipMgtDevice) : CLIPMGT_DEVICE_FILE;
    ClipMgtArchiveContext.deviceKind = ClipMgtDevice;
    // The partition's frame-id map is built by the framestore's start-up, before this.
    if (ClipDirectory[0] && clipMgtBackupClipDirectory(ClipDirectory) != 0) {
        const std::string text = formatMsg(nullptr);
        displayMsg("%s", text.c_str());
        MenuCheckConfirm(nullptr);
    }
    return 0;
}

void clipMgtUnInit() {
    // The frame-id map is written by the framestore's shutdown, which follows.
    resetDevice(ClipMgtArchiveContext);
    resetDevice(ClipMgtLibraryContext);
}
