#include "audio/audioarchive.h"

#include "audio/aiff.h"
#include "audio/audioconfig.h"
#include "audio/zozuvengine.h"
#include "base/library.h"
#include "base/settings.h"
#include "frames/framesinit.h"
#include "framestore/storage.h"
#include "platform/byteorder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

size_t FramestorePayload() {
    return FrameDataSize;
}

// A data frame moves whole: the framestore transfers its slot (the payload, the frame's stamp
// and the padding to the stripe), more than the payload the callers' buffers hold. The slot goes
// through a buffer of its own size, of which the payload is copied.
std::vector<uint8_t>& SlotBuffer() {
    static thread_local std::vector<uint8_t> slot;
    const size_t bytes = std::max<size_t>(FrameByteSizeIO, FrameDataSize);
    if (slot.size() < bytes) slot.assign(bytes, 0);
    return slot;
}

int ReadPayload(void* buffer, int frame) {
    std::vector<uint8_t>& slot = SlotBuffer();
    if (ReadDataFrame(slot.data(), frame) != 0) return -1;
    std::memcpy(buffer, slot.data(), FrameDataSize);
    return 0;
}

int WritePayload(void* buffer, int frame) {
    std::vector<uint8_t>& slot = SlotBuffer();
    std::memcpy(slot.data(), buffer, FrameDataSize);
    std::fill(slot.begin() + long(FrameDataSize), slot.end(), uint8_t(0));
    return WriteDataFrame(slot.data(), frame) != 0 ? -1 : 0;
}

std::string Result;

const char* Answer(std::string s) {
    Result = std::move(s);
    return Result.c_str();
}

bool ArchiveOnLocalDevice() {
    return AudioDevice == AUDIO_DEVICE_VIGRA || AudioDevice == AUDIO_DEVICE_SGI ||
           AudioDevice == AUDIO_DEVICE_ASO;
}

std::string TemporaryPath() {
    char path[LIBRARY_PATH_SIZE];
    char name[64];
    std::snprintf(name, sizeof name, "Audio_Tmp_Archive_%ld", long(std::time(nullptr)));
    LibraryMakePath(AudioArchiveDirectory, "aiff", name, path);
    return path;
}

// The stream's bytes, frame by frame; false when a frame cannot be read or the list is
// shorter than its byte count.
bool ReadStream(const long* frames, long n, unsigned bytes, std::vector<uint8_t>* out) {
    const size_t d = AudioDataFrames.payload();
    if (d == 0 || !frames || n < 0 || uint64_t(n) * d < bytes) return false;
    std::vector<uint8_t> work(d);
    out->clear();
    out->reserve(bytes);
    size_t left = bytes;
    for (long i = 0; i < n && left > 0; ++i) {
        if (AudioDataFrames.read(work.data(), int(frames[i])) != 0) return false;
        const size_t k = std::min(left, d);
        out->insert(out->end(), work.begin(), work.begin() + long(k));
        left -= k;
    }
    return true;
}

} // namespace

AudioDataFrameAccess AudioDataFrames = {ReadPayload, WritePayload, FramestorePayload};

void AudioDataFramesDefaults() {
    AudioDataFrames = {ReadPayload, WritePayload, FramestorePayload};
}

namespace {

// The raw stream as an AIFF file at the current channels and rate.
AiffSound SoundOfStream(const std::vector<uint8_t>& stream) {
    AiffSound sound;
    sound.channels = std::max(1, int(audioParams.channels));
    sound.rate = AudioRateParam[std::clamp(AudioRate, 0, AUDIO_RATE_COUNT - 1)];
    // The stream is one run of samples whatever the frames' payload: a frame that ends inside
    // a sample frame continues in the next.
    const size_t frameBytes = size_t(sound.channels) * 2;
    sound.frames = long(stream.size() / frameBytes);
    sound.samples.resize(size_t(sound.frames) * size_t(sound.channels));
    for (size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = int16_t(platform::GetBE16(stream.data() + 2 * i));
    return sound;
}

// A file of the server's mount directory put into its store and removed: the store's name,
// empty when the store did not take it.
std::string IntoStore(const std::string& path) {
    // Removed however the transfer ends: a server that fails raises its error through here.
    struct Remove {
        const std::string& path;
        ~Remove() {
            if (unlink(path.c_str()) != 0) {
                std::printf("AUDIO      : ERROR erasing tmp file: %s\n", path.c_str());
                std::perror("AUDIO      ");
            }
        }
    } remove{path};
    LibrarySetPermissions(path.c_str());
    const char* slash = std::strrchr(path.c_str(), '/');
    return zozuvExportAIFFToAudiostore(slash ? slash + 1 : path.c_str());
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The rate and channels the data frames hold samples at; an AIFF file of others is refused.
bool FitsTheFrames(const AiffSound& sound) {
    const int rate = AudioRateParam[std::clamp(AudioRate, 0, AUDIO_RATE_COUNT - 1)];
    const int channels = std::max(1, int(audioParams.channels));
    if (long(sound.rate + 0.5) == rate && sound.channels == channels) return true;
    std::printf("AUDIO      : ERROR the AIFF file holds %d channels at %ld Hz, the clips %d at "
                "%d Hz, in importFromAIFF()\n",
                sound.channels, long(sound.rate + 0.5), channels, rate);
    return false;
}

} // namespace

const char* exportToAIFF(const char* name, const long* frames, long n, unsigned bytes) {
    if (AudioDeviceServer()) {
        // The sound is the store's: the frames are not read.
        const std::string path = name && *name ? zozuvImportAudiostoreToAIFF(name) : "";
        if (path.empty()) return Answer("");
        if (Debug) std::printf("AUDIO      : Created tmp AIFF file: %s\n", path.c_str());
        LibrarySetPermissions(path.c_str());
        return Answer(path);
    }
    if (!ArchiveOnLocalDevice()) return Answer("");
    const std::string path = TemporaryPath();
    std::vector<uint8_t> stream;
    if (!ReadStream(frames, n, bytes, &stream)) {
        std::printf("AUDIO      : ERROR reading the data frames of %s in exportToAIFF()\n",
                    path.c_str());
        return Answer("");
    }
    std::string why;
    if (AiffWrite(path.c_str(), SoundOfStream(stream), &why) != AIFF_OK) {
        std::printf("AUDIO      : ERROR opening tmp AIFF file %s in exportToAIFF()\n",
                    path.c_str());
        std::printf("AUDIO      : %s\n", why.c_str());
        return Answer("");
    }
    LibrarySetPermissions(path.c_str());
    return Answer(path);
}

const char* importFromAIFF(const long* frames, long n, unsigned bytes) {
    if (!ArchiveOnLocalDevice() && AudioDevice != AUDIO_DEVICE_NONE && !AudioDeviceServer())
        return Answer("");
    std::vector<uint8_t> image;
    if (!ReadStream(frames, n, bytes, &image)) {
        std::printf("AUDIO      : ERROR reading the data frames in importFromAIFF()\n");
        return Answer("");
    }
    AiffSound sound;
    std::string why;
    if (AiffParse(image.data(), image.size(), &sound, &why) != AIFF_OK) {
        std::printf("AUDIO      : ERROR reading the AIFF image in importFromAIFF(): %s\n",
                    why.c_str());
        return Answer("");
    }
    if (AudioDeviceServer()) {
        // The file goes into the store as it is.
        const std::string path = zozuvNewTransferFile();
        if (path.empty() || !WriteBytes(path, image)) {
            std::printf("AUDIO      : ERROR opening tmp file %s in importFromAIFF()\n",
                        path.c_str());
            std::perror("AUDIO      ");
            if (!path.empty()) unlink(path.c_str());
            return Answer("");
        }
        return Answer(IntoStore(path));
    }
    if (!FitsTheFrames(sound)) return Answer("");
    const size_t d = AudioDataFrames.payload();
    std::vector<uint8_t> raw(sound.samples.size() * 2);
    for (size_t i = 0; i < sound.samples.size(); ++i)
        platform::PutBE16(raw.data() + 2 * i, uint16_t(sound.samples[i]));
    const size_t need = (raw.size() + d - 1) / d;
    if (need > size_t(n)) {
        std::printf("AUDIO      : ERROR the samples need %zu data frames, %ld given, in "
                    "importFromAIFF()\n",
                    need, n);
        return Answer("");
    }
    std::vector<uint8_t> work(d);
    for (size_t i = 0; i < need; ++i) {
        const size_t k = std::min(d, raw.size() - i * d);
        std::fill(work.begin(), work.end(), 0);
        std::copy_n(raw.begin() + long(i * d), k, work.begin());
        if (AudioDataFrames.write(work.data(), int(frames[i])) != 0) {
            std::printf("AUDIO      : ERROR writing data frame %ld in importFromAIFF()\n",
                        frames[i]);
            return Answer("");
        }
    }
    return Answer("Audio");
}

const char* importFromRAW(const long* frames, long n, unsigned bytes) {
    if (ArchiveOnLocalDevice() || AudioDevice == AUDIO_DEVICE_NONE) return Answer("Audio");
    if (!AudioDeviceServer()) return Answer("");
    std::vector<uint8_t> stream;
    if (!ReadStream(frames, n, bytes, &stream)) {
        std::printf("AUDIO      : ERROR reading the data frames in importFromRAW()\n");
        return Answer("");
    }
    const std::string path = zozuvNewTransferFile();
    std::string why;
    if (path.empty() || AiffWrite(path.c_str(), SoundOfStream(stream), &why) != AIFF_OK) {
        std::printf("AUDIO      : ERROR opening tmp AIFF file %s in importFromRAW()\n",
                    path.c_str());
        std::printf("AUDIO      : %s\n", why.c_str());
        if (!path.empty()) unlink(path.c_str());
        return Answer("");
    }
    return Answer(IntoStore(path));
}
