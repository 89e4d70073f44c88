// Reading and writing AIFF and AIFF-C sound files.
#include "audio/aiff.h"

#include "platform/byteorder.h"

using platform::GetBE16;
using platform::GetBE32;
using platform::GetBE64;
using platform::PutBE16;
using platform::PutBE32;
using platform::PutBE64;

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Refuse(int code, std::string* why, const std::string& text) {
    if (why) *why = text;
    return code;
}

} // namespace

const char* AiffResultText(int result) {
    switch (result) {
    case AIFF_OK:
        return "read";
    case AIFF_CANNOT_OPEN:
        return "cannot be opened";
    case AIFF_NOT_AIFF:
        return "not an AIFF file";
    case AIFF_COMPRESSED:
        return "compressed AIFF-C";
    case AIFF_NO_COMMON:
        return "no common chunk";
    case AIFF_NO_SOUND:
        return "no sound data chunk";
    case AIFF_CHUNK_PAST_END:
        return "a chunk runs past the end of the file";
    case AIFF_FRAMES_PAST_DATA:
        return "more frames than the sound data holds";
    case AIFF_UNSUPPORTED:
        return "sample size or channel count not supported";
    case AIFF_CANNOT_WRITE:
        return "cannot be written";
    }
    return "unknown";
}

double AiffExtendedToDouble(const uint8_t b[10]) {
    const int exponent = ((b[0] & 0x7f) << 8) | b[1];
    const uint64_t mantissa = GetBE64(b + 2);
    if (exponent == 0 && mantissa == 0) return 0.0;
    const double v = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return (b[0] & 0x80) ? -v : v;
}

void AiffDoubleToExtended(double value, uint8_t b[10]) {
    std::memset(b, 0, 10);
    if (value == 0) return;
    int sign = 0;
    if (value < 0) {
        sign = 0x80;
        value = -value;
    }
    int e = 0;
    const double f = std::frexp(value, &e); // value = f * 2^e, 0.5 <= f < 1
    const int exponent = e - 1 + 16383;
    const uint64_t mantissa = uint64_t(std::ldexp(f, 64));
    b[0] = uint8_t(sign | ((exponent >> 8) & 0x7f));
    b[1] = uint8_t(exponent & 0xff);
    PutBE64(b + 2, mantissa);
}

namespace {

// The file's chunks checked and its common chunk read into *sound (all but the samples); *data
// is where the sample frames start.
int Locate(const uint8_t* bytes, size_t size, AiffSound* sound, const uint8_t** data,
           std::string* why) {
    if (size < 12 || std::memcmp(bytes, "FORM", 4) != 0)
        return Refuse(AIFF_NOT_AIFF, why, "no FORM chunk");
    const bool aifc = std::memcmp(bytes + 8, "AIFC", 4) == 0;
    if (!aifc && std::memcmp(bytes + 8, "AIFF", 4) != 0)
        return Refuse(AIFF_NOT_AIFF, why, "the FORM holds neither AIFF nor AIFC");
    const uint64_t formSize = GetBE32(bytes + 4);
    if (formSize + 8 > size)
        return Refuse(AIFF_CHUNK_PAST_END, why, "the FORM chunk runs past the end of the file");
    const size_t end = size_t(formSize) + 8;
    const uint8_t* common = nullptr;
    size_t commonSize = 0;
    const uint8_t* sound_ = nullptr;
    size_t soundSize = 0;
    size_t at = 12;
    while (at + 8 <= end) {
        const uint8_t* chunk = bytes + at;
        const uint64_t chunkSize = GetBE32(chunk + 4);
        if (at + 8 + chunkSize > end) {
            char text[64];
            std::snprintf(text, sizeof text, "%.4s chunk runs past the end of the file",
                          reinterpret_cast<const char*>(chunk));
            return Refuse(AIFF_CHUNK_PAST_END, why, text);
        }
        if (std::memcmp(chunk, "COMM", 4) == 0) {
            common = chunk + 8;
            commonSize = size_t(chunkSize);
        } else if (std::memcmp(chunk, "SSND", 4) == 0) {
            sound_ = chunk + 8;
            soundSize = size_t(chunkSize);
        }
        at += 8 + size_t(chunkSize) + (chunkSize & 1);
    }
    if (!common || commonSize < 18) return Refuse(AIFF_NO_COMMON, why, "no common chunk");
    if (aifc) {
        if (commonSize < 22) return Refuse(AIFF_NO_COMMON, why, "the common chunk is short");
        if (std::memcmp(common + 18, "NONE", 4) != 0)
            return Refuse(AIFF_COMPRESSED, why,
                          "compression " +
                              std::string(reinterpret_cast<const char*>(common + 18), 4));
    }
    if (!sound_ || soundSize < 8) return Refuse(AIFF_NO_SOUND, why, "no sound data chunk");
    const int channels = int16_t(GetBE16(common));
    const uint32_t frames = GetBE32(common + 2);
    const int bits = int16_t(GetBE16(common + 6));
    if (channels < 1 || channels > 32 || (bits != 8 && bits != 16 && bits != 24)) {
        // What the file holds, so that a caller can name the width it refuses.
        sound->channels = channels;
        sound->rate = AiffExtendedToDouble(common + 8);
        sound->fileBits = bits;
        return Refuse(AIFF_UNSUPPORTED, why,
                      std::to_string(channels) + " channels of " + std::to_string(bits) + " bits");
    }
    const uint32_t offset = GetBE32(sound_);
    const int bytesPerSample = bits / 8;
    const uint64_t need = uint64_t(frames) * uint64_t(channels) * uint64_t(bytesPerSample);
    if (uint64_t(offset) + 8 > soundSize || need > soundSize - 8 - offset)
        return Refuse(AIFF_FRAMES_PAST_DATA, why,
                      std::to_string(frames) + " frames do not fit the sound data");
    sound->channels = channels;
    sound->rate = AiffExtendedToDouble(common + 8);
    sound->frames = long(frames);
    sound->fileBits = bits;
    *data = sound_ + 8 + offset;
    return AIFF_OK;
}

} // namespace

int AiffParse(const uint8_t* bytes, size_t size, AiffSound* sound, std::string* why) {
    const uint8_t* data = nullptr;
    if (const int r = Locate(bytes, size, sound, &data, why); r != AIFF_OK) return r;
    const int bits = sound->fileBits, bytesPerSample = bits / 8;
    const size_t count = size_t(sound->frames) * size_t(sound->channels);
    sound->samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* s = data + i * size_t(bytesPerSample);
        int16_t v;
        if (bits == 8)
            v = int16_t(int8_t(s[0]) * 256);
        else if (bits == 16)
            v = int16_t(GetBE16(s));
        else
            v = int16_t(GetBE16(s)); // the top 16 of 24 bits
        sound->samples[i] = v;
    }
    return AIFF_OK;
}

int AiffRead(const char* path, AiffSound* sound, std::string* why) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Refuse(AIFF_CANNOT_OPEN, why, std::string(path) + ": " + std::strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Refuse(AIFF_CANNOT_OPEN, why, std::string(path) + ": not a regular file");
    }
    // The file is read into the samples' own memory and its 16- or 24-bit samples turned into
    // 16-bit ones where they lie: each lands at or before where it was read from, so one
    // buffer does (a file of minutes is hundreds of megabytes).
    const size_t size = size_t(st.st_size);
    std::vector<int16_t> whole((size + 1) / 2);
    auto* bytes = reinterpret_cast<uint8_t*>(whole.data());
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    close(fd);
    if (done != size) return Refuse(AIFF_CANNOT_OPEN, why, std::string(path) + ": short read");
    AiffSound found;
    const uint8_t* data = nullptr;
    if (const int r = Locate(bytes, size, &found, &data, why); r != AIFF_OK) {
        if (r == AIFF_UNSUPPORTED) *sound = found;
        return r;
    }
    if (found.fileBits == 8) return AiffParse(bytes, size, sound, why);
    const size_t count = size_t(found.frames) * size_t(found.channels);
    const size_t step = size_t(found.fileBits / 8), from = size_t(data - bytes);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = from + i * step;
        whole[i] = int16_t(uint16_t(bytes[at] << 8 | bytes[at + 1]));
    }
    whole.resize(count);
    found.samples = std::move(whole);
    *sound = std::move(found);
    return AIFF_OK;
}

int AiffWrite(const char* path, const AiffSound& sound, std::string* why) {
    if (sound.channels < 1 || sound.frames < 0 ||
        sound.samples.size() < size_t(sound.frames) * size_t(sound.channels))
        return Refuse(AIFF_UNSUPPORTED, why, "the sound's samples do not match its frames");
    const size_t dataBytes = size_t(sound.frames) * size_t(sound.channels) * 2;
    const size_t pad = dataBytes & 1;
    std::vector<uint8_t> out(12 + 26 + 16 + dataBytes + pad, 0);
    uint8_t* p = out.data();
    std::memcpy(p, "FORM", 4);
    PutBE32(p + 4, uint32_t(out.size() - 8));
    std::memcpy(p + 8, "AIFF", 4);
    p += 12;
    std::memcpy(p, "COMM", 4);
    PutBE32(p + 4, 18);
    PutBE16(p + 8, uint16_t(sound.channels));
    PutBE32(p + 10, uint32_t(sound.frames));
    PutBE16(p + 14, 16);
    AiffDoubleToExtended(sound.rate, p + 16);
    p += 26;
    std::memcpy(p, "SSND", 4);
    PutBE32(p + 4, uint32_t(8 + dataBytes));
    p += 16; // offset and block size 0
    for (size_t i = 0; i < size_t(sound.frames) * size_t(sound.channels); ++i)
        PutBE16(p + 2 * i, uint16_t(sound.samples[i]));
    // A temporary file of this writer's own (mkstemp makes it with O_EXCL), so that two writers
    // of one path never write into the same file; the rename replaces the path whole.
    std::string temporary = std::string(path) + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Refuse(AIFF_CANNOT_WRITE, why, temporary + ": " + std::strerror(errno));
    fchmod(fd, 0644);
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    const int e = errno;
    if (close(fd) != 0 || done != out.size()) {
        unlink(temporary.c_str());
        return Refuse(AIFF_CANNOT_WRITE, why, std::string(path) + ": " + std::strerror(e));
    }
    if (rename(temporary.c_str(), path) != 0) {
        unlink(temporary.c_str());
        return Refuse(AIFF_CANNOT_WRITE, why, std::string(path) + ": " + std::strerror(errno));
    }
    return AIFF_OK;
}
