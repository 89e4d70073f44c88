// The saved user state file.
#include "base/status.h"

#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "base/savefile.h"
#include "base/settings.h"
#include "platform/byteorder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

char StatusDirectory[1024] = "";
const char StatusFileName[] = ".status";
const char* (*StatusClipDirectory)() = nullptr;
void (*StatusRestoreDisplay)(int32_t) = nullptr;

namespace {

StatusBinding Bindings[STATUS_FIELDS] = {};
float (*BackgroundGet)() = nullptr;
void (*BackgroundSet)(float) = nullptr;
StatusValues Kept = StatusDefaults(); // the values of unbound fields

int32_t Current(int f) {
    if (f == STATUS_HELP_MODE && !Bindings[f].get) return HelpMode;
    return Bindings[f].get ? Bindings[f].get() : Kept.field[f];
}

void Apply(int f, int32_t v) {
    Kept.field[f] = v;
    if (Bindings[f].set)
        Bindings[f].set(v);
    else if (f == STATUS_HELP_MODE)
        HelpMode = v;
}

void Report(const char* path, const char* what) {
    if (Debug) std::printf("STATUS     : %s%s\n", path, what);
}

void BuildPath(char* path) {
    LibraryMakePath(StatusDirectory, "", StatusFileName, path);
}

} // namespace

StatusValues StatusDefaults() {
    StatusValues v{};
    v.field[STATUS_CLIP_DISPLAY_MODE] = 7;
    v.field[STATUS_REEL_MENU] = 1;
    v.field[STATUS_IMAGE_FILE_TYPE] = 3;
    v.field[STATUS_IMAGE_COMPRESSION] = 0;
    v.field[STATUS_HELP_MODE] = 0;
    v.field[STATUS_PROXY_TYPE] = 2;
    v.field[STATUS_PROXY_ASPECT_ENABLE] = 1;
    v.field[STATUS_AUTO_SAVE_DELAY] = 0;
    v.field[STATUS_VIDEO_FIELD_DOMINANCE] = 0;
    v.field[STATUS_FRAMES_PER_SECOND] = 30;
    v.field[STATUS_POINTER_RATE] = 120;
    v.field[STATUS_POINTER_THRESHOLD] = 5;
    v.field[STATUS_MULTISAMPLE_ENABLE] = 0;
    v.field[STATUS_SCALE_SETUPS] = 1;
    v.field[STATUS_PAGE_MODES] = 0;
    v.backgroundIntensity = 150.0f / 255.0f * 100.0f;
    return v;
}

void StatusBind(StatusField f, StatusBinding b) {
    if (f >= 0 && f < STATUS_FIELDS) Bindings[f] = b;
}

void StatusBindBackground(float (*get)(), void (*set)(float)) {
    BackgroundGet = get;
    BackgroundSet = set;
}

void StatusEncode(const StatusValues& v, uint8_t out[STATUS_FILE_SIZE]) {
    std::memset(out, 0, STATUS_FILE_SIZE);
    platform::PutBE16(out, STATUS_MAGIC);
    platform::PutBEFloat(out + 4, 1.0f);
    for (int f = 0; f < STATUS_FIELDS; ++f)
        platform::PutBE32(out + 8 + 4 * f, uint32_t(v.field[f]));
    platform::PutBEFloat(out + 68, v.backgroundIntensity);
}

StatusDecode StatusDecodeBytes(const uint8_t* b, size_t size, StatusValues* v) {
    if (size < 8) return StatusDecode::Short;
    if (platform::GetBE16(b) != STATUS_MAGIC) return StatusDecode::BadMagic;
    if (platform::GetBEFloat(b + 4) != 1.0f) return StatusDecode::BadVersion;
    if (size < 68) return StatusDecode::Short;
    for (int f = 0; f < STATUS_FIELDS; ++f)
        v->field[f] = int32_t(platform::GetBE32(b + 8 + 4 * f));
    if (size < 72) return StatusDecode::NoBackground;
    v->backgroundIntensity = platform::GetBEFloat(b + 68);
    return StatusDecode::Ok;
}

void StatusLoad() {
    if (StatusClipDirectory) {
        const char* dir = StatusClipDirectory();
        std::snprintf(StatusDirectory, sizeof StatusDirectory, "%s", dir ? dir : "");
    }
    if (!StatusDirectory[0]) return; // no partition open: there is no clip directory to read
    char path[LIBRARY_PATH_SIZE];
    try {
        BuildPath(path);
    } catch (const ErrorJump&) {
        return; // a directory too long to name the file: nothing to load, nothing raised
    }
    // The clip directory is anyone's to put a name in: a FIFO or a device there is refused at
    // once, and said on the console whether or not Debug is set (start-up must go on).
    OutsideFileStatus status;
    const int fd = OutsideFileOpen(path, STATUS_FILE_BOUND, &status);
    if (fd < 0) {
        if (status.fault != OUTSIDE_CANNOT_OPEN)
            std::printf("STATUS     : %s (Ignoring. %s)\n", path, status.words.c_str());
        else
            Report(path, " (Ignoring. Can not Open)");
        return;
    }
    uint8_t bytes[STATUS_FILE_SIZE];
    size_t size = 0;
    while (size < sizeof bytes) {
        ssize_t r = read(fd, bytes + size, sizeof bytes - size);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        size += size_t(r);
    }
    close(fd);

    StatusValues v = StatusDefaults();
    StatusDecode d = StatusDecodeBytes(bytes, size, &v);
    switch (d) {
    case StatusDecode::Short:
        Report(path, " (Ignoring. Can not Read)");
        return;
    case StatusDecode::BadMagic:
        Report(path, " (Ignoring. Bad Magic)");
        return;
    case StatusDecode::BadVersion:
        Report(path, " (Ignoring. Bad Version)");
        return;
    default:
        break;
    }
    Apply(STATUS_CLIP_DISPLAY_MODE, v.field[STATUS_CLIP_DISPLAY_MODE]);
    if (StatusRestoreDisplay) StatusRestoreDisplay(v.field[STATUS_CLIP_DISPLAY_MODE]);
    static const StatusField order[] = {STATUS_REEL_MENU,
                                        STATUS_IMAGE_FILE_TYPE,
                                        STATUS_HELP_MODE,
                                        STATUS_IMAGE_COMPRESSION,
                                        STATUS_PROXY_TYPE,
                                        STATUS_PROXY_ASPECT_ENABLE,
                                        STATUS_VIDEO_FIELD_DOMINANCE,
                                        STATUS_FRAMES_PER_SECOND,
                                        STATUS_POINTER_RATE,
                                        STATUS_POINTER_THRESHOLD,
                                        STATUS_MULTISAMPLE_ENABLE,
                                        STATUS_SCALE_SETUPS,
                                        STATUS_AUTO_SAVE_DELAY,
                                        STATUS_PAGE_MODES};
    for (StatusField f : order)
        Apply(f, v.field[f]);
    if (d == StatusDecode::NoBackground) {
        Report(path, " (No background color)");
        return;
    }
    Kept.backgroundIntensity = v.backgroundIntensity;
    if (BackgroundSet) BackgroundSet(v.backgroundIntensity);
    Report(path, "");
}

void StatusSave() {
    if (StatusClipDirectory) {
        // The current partition's clip directory, asked afresh: the state goes beside the
        // partition open now, also when it was never loaded in this run (-i or -v) or another
        // partition's was. Without one, the directory last loaded from is kept.
        const char* dir = StatusClipDirectory();
        if (dir && dir[0]) std::snprintf(StatusDirectory, sizeof StatusDirectory, "%s", dir);
    }
    // The state belongs to the partition: without its clip directory it is not saved at all,
    // and never beside the file system's root.
    if (!StatusDirectory[0]) return;
    char path[LIBRARY_PATH_SIZE];
    BuildPath(path);
    StatusValues v;
    for (int f = 0; f < STATUS_FIELDS; ++f)
        v.field[f] = Current(f);
    v.backgroundIntensity = BackgroundGet ? BackgroundGet() : Kept.backgroundIntensity;
    uint8_t bytes[STATUS_FILE_SIZE];
    StatusEncode(v, bytes);

    // Written whole beside the file and renamed over it: a full disk or a crash leaves the old
    // state whole, and a link planted in its place is refused, never followed.
    SaveFile file;
    int code = SaveFileBegin(&file, path, LibraryPermissions);
    if (code == 0) code = SaveFileWrite(&file, bytes, sizeof bytes);
    if (code == 0) {
        code = SaveFileCommit(&file);
    } else {
        SaveFileAbandon(&file);
    }
    if (code != 0) ErrorUnixCode(0, code, "%s", path);
}
