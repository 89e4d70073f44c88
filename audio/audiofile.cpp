// The audio page's Load and Save items: AIFF files of the audio directory into the module as the
// page's new track, and the held track out as a 16-bit AIFF file with the library's proxy
// picture of the front frame beside it. With the server device the samples pass through the
// server's store by way of its mount directory.
#include "audio/audiofile.h"

#include "audio/aiff.h"
#include "audio/audioconfig.h"
#include "audio/audiopage.h"
#include "audio/audioparams.h"
#include "audio/zozuvengine.h"
#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "clip/softclip.h"
#include "display/graphics.h"
#include "files/librarybrowse.h"
#include "files/libraryproxy.h"
#include "frames/frameio.h"
#include "frames/memory.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MSG_NOT_SAVED = 429; // "AUDIO : %s not saved: %s"

void FileCursor(int glyph) {
    if (GraphicsInitFlag) CursorChange(glyph);
}

// The label a loaded file gives the track: its name without directory and extension.
void LabelFromName(const char* name) {
    const char* base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    std::string label(base);
    const size_t dot = label.rfind('.');
    if (dot != std::string::npos && dot > 0) label.resize(dot);
    std::snprintf(AudioLabel, sizeof AudioLabel, "%s", label.c_str());
}

// The rates a track may have, as the page's rate item offers them.
bool RateOffered(int rate) {
    for (int r : {48000, 44100, 32000, 22050, 16000, 11025, 8000})
        if (rate == r) return true;
    return false;
}

// The file's rate, channels and width checked and turned into a parameter record; the
// refusals are errors 229 (rate), 230 (width) and 231 (channels). The samples become 16 bits.
AudioParams CheckedParams(const AiffSound& sound) {
    AudioParams record{};
    getAudioParams(&record);
    const int rate = int(sound.rate + 0.5);
    if (!RateOffered(rate) || sound.rate != double(rate)) Error(229, rate);
    if (sound.fileBits > 24) Error(230, sound.fileBits);
    if (sound.channels < 1 || sound.channels > 2) Error(231, sound.channels);
    record.inputRate = record.outputRate = rate;
    record.channels = sound.channels;
    record.width = 2;
    return record;
}

// Reads an AIFF file whole, refusing what cannot be loaded with the numbered errors or the
// reader's reason (the page's track and buffer are left as they were).
AiffSound ReadChecked(const char* path, AudioParams* record) {
    AiffSound sound;
    std::string why;
    const int result = AiffRead(path, &sound, &why);
    if (result == AIFF_CANNOT_OPEN) {
        errno = errno ? errno : ENOENT;
        ErrorUnix("%s", path);
    }
    if (result == AIFF_UNSUPPORTED && sound.fileBits > 0) *record = CheckedParams(sound);
    if (result != AIFF_OK) {
        std::printf("AUDIO      : %s: %s\n", path, why.c_str());
        Error(235, path, why.c_str());
    }
    *record = CheckedParams(sound);
    return sound;
}

int FramesOf(int64_t samples) {
    return AudioState.SamplesPerFrame > 0 ? int(samples / AudioState.SamplesPerFrame) : 0;
}

const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Copies a file byte for byte (no command interpreter); 0 when done.
int CopyFile(const char* from, const char* to) {
    return LibraryCopyFile(from, to);
}

void LoadLocal(const char* name, const char* path) {
    AudioParams record{};
    AiffSound sound = ReadChecked(path, &record);
    const int64_t fileFrames = sound.frames;
    const int64_t room = AudioState.AudioBufferSize / (int64_t(record.channels) * 2);
    const int64_t frames = std::min(fileFrames, room);
    applyAudioParams(&record, 0, 1);
    MessageDisplay(432, BaseName(path), FramesOf(frames * record.channels),
                   FramesOf(fileFrames * record.channels));
    const int64_t n = frames * record.channels;
    if (n > 0) {
        std::memcpy(AudioState.AudioBuffer, sound.samples.data(), size_t(n) * 2);
        AudioState.AudioNumSamples = n;
        AudioSetLength(n);
        LabelFromName(name);
        AudioClipType = AUDIO_CLIP_FILE;
        AudioEnable = 1;
    } else {
        std::printf("AUDIO      : Read Error\n");
        AudioState.AudioNumSamples = 0;
        AudioSetLength(0);
    }
}

void LoadServer(const char* name, const char* path) {
    FileCursor(0);
    AudioParams record{};
    AiffSound sound;
    try {
        sound = ReadChecked(path, &record);
    } catch (...) {
        FileCursor(1);
        throw;
    }
    applyAudioParams(&record, 0, 1);
    LibrarySetPermissions(path);
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    char copy[1200];
    std::snprintf(copy, sizeof copy, "%s/Audio_Tmp_Archive_%ld.aiff", zozuvMountDir,
                  long(std::time(nullptr)));
    if (CopyFile(path, copy) != 0) {
        std::printf("AUDIO      : Could not reposition %s file to Zozuv mounted directory\n", base);
        FileCursor(1);
        return;
    }
    const char* slash = std::strrchr(copy, '/');
    const char* stored = zozuvExportAIFFToAudiostore(slash ? slash + 1 : copy);
    if (sound.frames == 0 || !stored || !*stored) {
        std::printf("AUDIO      : Read-Write Error!\n");
        AudioState.AudioNumSamples = 0;
        AudioSetLength(0);
        FileCursor(1);
        return;
    }
    std::snprintf(audioFile, sizeof audioFile, "%s", stored);
    if (unlink(copy) != 0) std::printf("AUDIO      : Error erasing tmp file: %s\n", copy);
    AudioState.AudioNumSamples = int64_t(sound.frames) * sound.channels;
    AudioSetLength(AudioState.AudioNumSamples);
    AudioClipType = AUDIO_CLIP_FILE;
    AudioEnable = 1;
    LabelFromName(name);
    std::printf("AUDIO      : PREPARING Zozuv Engine for playing: %s\n", audioFile);
    zozuvPreparePlay(audioFile);
    FileCursor(1);
}

// The library's proxy picture of the current front frame beside a saved file.
void SaveProxy(const char* path) {
    const ClipRecord* clip = FrontClipPtr ? FrontClipPtr : AudioClipPtr;
    if (!clip || clip->Frames < 1 || !FrameA) return;
    const int index = clip == FrontClipPtr ? std::clamp<int>(FrontFrame, 0, clip->Frames - 1) : 0;
    ReadFrame(clip->table[index].No, FrameA);
    LibrarySaveProxy(path, FrameA);
}

} // namespace

void AudioLoad(const char* name) {
    if (!name || !*name) return;
    if (AudioDeviceLocal() && !AudioState.AudioBuffer) return;
    if (!AudioDeviceLocal() && !AudioDeviceServer()) return;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(AudioDirectory, AudioExtension, name, path);
    MessageDisplay(431, BaseName(path));
    if (AudioDeviceLocal())
        LoadLocal(name, path);
    else
        LoadServer(name, path);
    AudioPlayFrameNumeric.value = 1;
    AudioAmendPlayTC();
    if (AudioRedraw) AudioRedraw(&AudioPlayFrameNumeric);
}

void AudioSave(const char* name) {
    if (!name || !*name) return;
    AudioParams record{};
    getAudioParams(&record);
    if (AudioDeviceLocal() && !AudioState.AudioBuffer) return;
    if (!AudioDeviceLocal() && !AudioDeviceServer()) return;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(AudioDirectory, AudioExtension, name, path);
    LibraryPrepareSave(AudioDirectory, path);
    if (AudioDeviceLocal()) {
        if (!LibraryCheckOverwrite(path)) return;
        MessageDisplay(433, BaseName(path));
        AiffSound sound;
        sound.channels = std::max(1, int(audioParams.channels));
        sound.rate = AudioRateParam[std::clamp(AudioRate, 0, AUDIO_RATE_COUNT - 1)];
        sound.frames = long(AudioState.AudioNumSamples / sound.channels);
        sound.samples.assign(AudioState.AudioBuffer,
                             AudioState.AudioBuffer + sound.frames * sound.channels);
        // The directory is the installation's; make it on first use.
        std::string dir(path);
        if (const size_t slash = dir.rfind('/'); slash != std::string::npos && slash > 0) {
            dir.resize(slash);
            mkdir(dir.c_str(), 0770);
        }
        std::string why;
        if (AiffWrite(path, sound, &why) != AIFF_OK) {
            std::printf("AUDIO      : %s: %s\n", path, why.c_str());
            Error(236, path, why.c_str());
        }
        LibrarySetPermissions(path);
    } else {
        // What the page holds: a recording or a load not yet given to the clip (the samples
        // are in the store already), else the clip's own track.
        const std::string stored = AudioHeldServerName();
        if (stored.empty()) {
            std::printf("AUDIO      : Write Error!\n");
            MessageDisplay(MSG_NOT_SAVED, BaseName(path), "the page holds no sound track");
            return;
        }
        MessageDisplay(433, BaseName(path));
        const char* temp = zozuvImportAudiostoreToAIFF(stored.c_str());
        if (!temp || !*temp) {
            std::printf("AUDIO      : Write Error!\n");
            const std::string why = "the audio store did not give the sound " + stored;
            MessageDisplay(MSG_NOT_SAVED, BaseName(path), why.c_str());
            return;
        }
        char from[1200];
        if (temp[0] == '/')
            std::snprintf(from, sizeof from, "%s", temp);
        else
            std::snprintf(from, sizeof from, "%s/%s", zozuvMountDir, temp);
        if (CopyFile(from, path) != 0) {
            std::printf("AUDIO      : Error repositioning audio file from %s to %s\n", from, path);
            const std::string why = std::string("it could not be written: ") + std::strerror(errno);
            MessageDisplay(MSG_NOT_SAVED, BaseName(path), why.c_str());
            unlink(from);
            return;
        }
        if (unlink(from) != 0) std::printf("AUDIO      : Error erasing tmp file: %s\n", from);
    }
    SaveProxy(path);
}

void AudioLibraryFileInit() {
    LibraryFileInit();
}

void AudioExtensionEdit(const char*) {
    LibraryScanFiles(AudioDirectory, AudioExtension);
}

void AudioLabelEdit(const char*) {}
