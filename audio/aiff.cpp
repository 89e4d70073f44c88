// Reading and writing AIFF and AIFF-C sound files.
#include "audio/aiff.h"

#include "base/outsidefile.h"
#include "platform/byteorder.h"

using platform::GetBE16;
using platform::GetBE32;
using platform::GetBE64;
using platform::PutBE16;
using platform::PutBE32;
using platform::PutBE64;

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns the code it was given, so a failed check can store its text and leave in one return
// statement. A null why drops the text and keeps the code.
int Refuse(int code, std::string* why, const std::string& text) {
    if (why) *why = text;
    return code;
}

} // namespace

// Returns string literals, which a caller must not free. A number outside the enum falls through
// the switch to "unknown".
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

// Byte 0 holds the sign and the top 7 exponent bits, byte 1 the rest. The mantissa carries its
// leading 1 explicitly at bit 63, hence the extra 63 taken off the exponent. For 40 0B FA 00...
// the exponent is 16395 and the result 0xFA00000000000000 * 2^-51 = 8000.
double AiffExtendedToDouble(const uint8_t b[10]) {
    const int exponent = ((b[0] & 0x7f) << 8) | b[1];
    const uint64_t mantissa = GetBE64(b + 2);
    if (exponent == 0 && mantissa == 0) return 0.0;
    const double v = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return (b[0] & 0x80) ? -v : v;
}

// The inverse of AiffExtendedToDouble. For 8000 frexp gives 0.9765625 * 2^13, so the stored
// exponent is 12 + 16383 = 16395 (40 0B) and the mantissa starts with FA. Zero leaves all ten
// bytes clear.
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
    // Since f is at least 0.5 and below 1, the scaled value has bit 63 set and still fits in 64
    // bits. A double's 53 significant bits go in without loss.
    const uint64_t mantissa = uint64_t(std::ldexp(f, 64));
    b[0] = uint8_t(sign | ((exponent >> 8) & 0x7f));
    b[1] = uint8_t(exponent & 0xff);
    PutBE64(b + 2, mantissa);
}

namespace {

// The bytes of a file in memory, or of an open file read where they are asked for: the chunks
// are found by their headers without the sound data being read.
class Bytes {
public:
    // A non-null pointer is what selects the memory path in Read. The bytes are borrowed and must
    // outlive this object.
    Bytes(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    // The descriptor is borrowed too: nothing here closes it.
    Bytes(int fd, size_t size) : fd_(fd), size_(size) {}
    size_t size() const { return size_; }
    // n bytes at `at` (within the size), copied into `to`; false if they cannot be read.
    bool Read(size_t at, size_t n, uint8_t* to) const {
        if (bytes_) {
            std::memcpy(to, bytes_ + at, n);
            return true;
        }
        size_t done = 0;
        while (done < n) {
            // pread takes its own position and leaves the descriptor's offset alone, so reads can
            // come in any order. It may return fewer bytes than asked, so the loop goes on from
            // what has arrived.
            const ssize_t r = pread(fd_, to + done, n - done, off_t(at + done));
            if (r < 0 && errno == EINTR) continue;
            // Zero means the file ended before n bytes, for instance because it shrank after its
            // size was taken.
            if (r <= 0) return false;
            done += size_t(r);
        }
        return true;
    }

private:
    const uint8_t* bytes_ = nullptr;
    int fd_ = -1;
    size_t size_ = 0;
};

// The file's chunks checked and its common chunk read into *sound (all but the samples); *data
// is where the sample frames start.
int Locate(const Bytes& file, AiffSound* sound, size_t* data, std::string* why) {
    const size_t size = file.size();
    uint8_t head[12];
    // The size test must come first: Read does not check its range, and an empty input may have a
    // null pointer.
    if (size < 12 || !file.Read(0, 12, head) || std::memcmp(head, "FORM", 4) != 0)
        return Refuse(AIFF_NOT_AIFF, why, "no FORM chunk");
    const bool aifc = std::memcmp(head + 8, "AIFC", 4) == 0;
    if (!aifc && std::memcmp(head + 8, "AIFF", 4) != 0)
        return Refuse(AIFF_NOT_AIFF, why, "the FORM holds neither AIFF nor AIFC");
    // Held in 64 bits so that adding the 8 header bytes cannot wrap for a size near 2^32.
    const uint64_t formSize = GetBE32(head + 4);
    if (formSize + 8 > size)
        return Refuse(AIFF_CHUNK_PAST_END, why, "the FORM chunk runs past the end of the file");
    // From here on the FORM's own end is the limit, not the file's: bytes after it are ignored.
    const size_t end = size_t(formSize) + 8;
    uint8_t common[22] = {}, sound_[8] = {};
    size_t commonSize = 0, soundAt = 0, soundSize = 0;
    bool haveCommon = false, haveSound = false;
    size_t at = 12;
    // Chunks may come in any order, and unknown ones are stepped over. If COMM or SSND appears
    // twice, the later one counts.
    while (at + 8 <= end) {
        uint8_t chunk[8];
        if (!file.Read(at, 8, chunk)) return Refuse(AIFF_CANNOT_OPEN, why, "a short read");
        const uint64_t chunkSize = GetBE32(chunk + 4);
        if (at + 8 + chunkSize > end) {
            char text[64];
            // The id is four raw bytes with no terminator, so the precision keeps snprintf from
            // reading on into the size.
            std::snprintf(text, sizeof text, "%.4s chunk runs past the end of the file",
                          reinterpret_cast<const char*>(chunk));
            return Refuse(AIFF_CHUNK_PAST_END, why, text);
        }
        if (std::memcmp(chunk, "COMM", 4) == 0) {
            haveCommon = true;
            commonSize = size_t(chunkSize);
            // Cleared first so that a short second COMM cannot keep bytes of an earlier one.
            std::memset(common, 0, sizeof common);
            // Only the first 22 bytes are wanted: 18 of common fields and, in AIFF-C, the 4-byte
            // compression type. Whatever follows is left unread.
            if (!file.Read(at + 8, std::min(commonSize, sizeof common), common))
                return Refuse(AIFF_CANNOT_OPEN, why, "a short read");
        } else if (std::memcmp(chunk, "SSND", 4) == 0) {
            haveSound = true;
            soundAt = at + 8;
            soundSize = size_t(chunkSize);
            if (soundSize >= 8 && !file.Read(soundAt, 8, sound_))
                return Refuse(AIFF_CANNOT_OPEN, why, "a short read");
        }
        // Chunks start at even offsets, so an odd size is followed by a pad byte: a 5-byte body
        // moves on by 8 + 5 + 1 = 14. A missing pad after the last chunk just ends the loop.
        at += 8 + size_t(chunkSize) + (chunkSize & 1);
    }
    if (!haveCommon || commonSize < 18) return Refuse(AIFF_NO_COMMON, why, "no common chunk");
    if (aifc) {
        if (commonSize < 22) return Refuse(AIFF_NO_COMMON, why, "the common chunk is short");
        if (std::memcmp(common + 18, "NONE", 4) != 0)
            return Refuse(AIFF_COMPRESSED, why,
                          "compression " +
                              std::string(reinterpret_cast<const char*>(common + 18), 4));
    }
    if (!haveSound || soundSize < 8) return Refuse(AIFF_NO_SOUND, why, "no sound data chunk");
    // Both counts are signed 16-bit fields, so 0xFFFF becomes -1 and is refused below.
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
    // With at most 32 channels of 3 bytes the product stays below 2^39, so even a frame count of
    // 0xFFFFFFFF cannot overflow it.
    const uint64_t need = uint64_t(frames) * uint64_t(channels) * uint64_t(bytesPerSample);
    // The first test guarantees that the subtraction in the second does not wrap. Five mono 16-bit
    // frames need 10 bytes; a 16-byte SSND with offset 0 has 16 - 8 = 8, so they are refused.
    if (uint64_t(offset) + 8 > soundSize || need > soundSize - 8 - offset)
        return Refuse(AIFF_FRAMES_PAST_DATA, why,
                      std::to_string(frames) + " frames do not fit the sound data");
    sound->channels = channels;
    sound->rate = AiffExtendedToDouble(common + 8);
    sound->frames = long(frames);
    sound->fileBits = bits;
    *data = soundAt + 8 + offset;
    return AIFF_OK;
}

// n big-endian samples of 8, 16 or 24 bits as 16-bit ones (8 bits scaled up, 24 bits their top
// 16).
void Convert(const uint8_t* __restrict from, int bits, size_t n, int16_t* __restrict to) {
    // The caller guarantees n samples of bits / 8 bytes in from, room for n in to, and no overlap
    // between the two.
    if (bits == 16) {
        // In blocks of a fixed count, which the compiler turns into vector code at -O2.
        constexpr size_t kBlock = 32;
        size_t i = 0;
        for (; i + kBlock <= n; i += kBlock)
            for (size_t k = 0; k < kBlock; ++k) {
                // memcpy because from may be unaligned. The bytes 12 34 load as 0x3412 on a
                // little-endian host and swap to 0x1234.
                uint16_t v;
                std::memcpy(&v, from + 2 * (i + k), 2);
                to[i + k] = int16_t(uint16_t(v << 8 | v >> 8));
            }
        // The samples left over after the last full block: 100 samples make 3 blocks and a tail of
        // 4.
        for (; i < n; ++i) {
            uint16_t v;
            std::memcpy(&v, from + 2 * i, 2);
            to[i] = int16_t(uint16_t(v << 8 | v >> 8));
        }
    } else if (bits == 8) {
        // The bytes are signed: 0x80 becomes -32768 and 0x7F becomes 32512.
        for (size_t i = 0; i < n; ++i)
            to[i] = int16_t(int8_t(from[i]) * 256);
    } else {
        // The low byte is dropped without rounding: 12 34 56 becomes 0x1234.
        for (size_t i = 0; i < n; ++i)
            to[i] = int16_t(uint16_t(from[3 * i] << 8 | from[3 * i + 1]));
    }
}

} // namespace

void* AiffAllocateSamples(size_t bytes) {
    constexpr size_t huge = size_t(2) << 20;
    if (bytes < 2 * huge) return ::operator new(bytes);
    // aligned_alloc wants a size that is a multiple of the alignment, so 5 MiB is rounded up to 6
    // MiB.
    void* p = std::aligned_alloc(huge, (bytes + huge - 1) / huge * huge);
    if (!p) throw std::bad_alloc();
    // Only a hint, so its result is not checked: the memory is usable either way.
    madvise(p, (bytes + huge - 1) / huge * huge, MADV_HUGEPAGE);
    return p;
}

// bytes must be the size given to AiffAllocateSamples, since the same threshold decides which of
// the two allocators the memory came from. Changing it in one place only would mismatch them.
void AiffFreeSamples(void* p, size_t bytes) {
    if (bytes < 2 * (size_t(2) << 20))
        ::operator delete(p);
    else
        std::free(p);
}

int AiffParse(const uint8_t* bytes, size_t size, AiffSound* sound, std::string* why) {
    size_t data = 0;
    if (const int r = Locate(Bytes(bytes, size), sound, &data, why); r != AIFF_OK) return r;
    const size_t count = size_t(sound->frames) * size_t(sound->channels);
    // Leaves the new samples uninitialised, so Convert has to write every one of them.
    sound->samples.resize(count);
    Convert(bytes + data, sound->fileBits, count, sound->samples.data());
    return AIFF_OK;
}

constexpr size_t kAiffBound = size_t(4) << 30;

int AiffRead(const char* path, AiffSound* sound, std::string* why) {
    // A regular file no larger than the format can describe (its sizes are 32-bit), opened
    // without waiting on a FIFO or a device.
    OutsideFileStatus status;
    const int fd = OutsideFileOpen(path, kAiffBound, &status);
    if (fd < 0) return Refuse(AIFF_CANNOT_OPEN, why, OutsideFileText(path, status));
    // Closes the descriptor on every return below, refusals included.
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st;
    if (fstat(fd, &st) != 0)
        return Refuse(AIFF_CANNOT_OPEN, why, std::string(path) + ": " + std::strerror(errno));
    // The chunks are found by their headers; the sound data is read in pieces small enough to
    // stay in the cache and converted from there into the samples, which are written once.
    AiffSound found;
    size_t data = 0;
    // Locate fills a local sound, so the caller's *sound changes only on success or on
    // AIFF_UNSUPPORTED.
    if (const int r = Locate(Bytes(fd, size_t(st.st_size)), &found, &data, why); r != AIFF_OK) {
        if (r == AIFF_UNSUPPORTED) *sound = std::move(found);
        if (r == AIFF_CANNOT_OPEN && why) *why = std::string(path) + ": " + *why;
        return r;
    }
    const size_t count = size_t(found.frames) * size_t(found.channels);
    const size_t width = size_t(found.fileBits / 8);
    found.samples.resize(count);
    constexpr size_t kPiece = 3 << 16; // samples a read: 192 or 576 kB of the file
    std::vector<uint8_t> piece(kPiece * width);
    const Bytes file(fd, size_t(st.st_size));
    // A piece may end in the middle of a frame, which is harmless as conversion goes sample by
    // sample. 300000 samples take two reads, of 196608 and 103392.
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(kPiece, count - done);
        if (!file.Read(data + done * width, n * width, piece.data()))
            return Refuse(AIFF_CANNOT_OPEN, why, std::string(path) + ": short read");
        Convert(piece.data(), found.fileBits, n, found.samples.data() + done);
        done += n;
    }
    *sound = std::move(found);
    return AIFF_OK;
}

int AiffWrite(const char* path, const AiffSound& sound, std::string* why) {
    if (sound.channels < 1 || sound.frames < 0 ||
        sound.samples.size() < size_t(sound.frames) * size_t(sound.channels))
        return Refuse(AIFF_UNSUPPORTED, why, "the sound's samples do not match its frames");
    const size_t dataBytes = size_t(sound.frames) * size_t(sound.channels) * 2;
    const size_t pad = dataBytes & 1;
    // FORM header 12, COMM 8 + 18, SSND 8 + 8 for offset and block size, then the samples. Three
    // mono frames make 60 bytes, with a FORM size of 52 and an SSND size of 14.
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
    // The samples in memory are 16-bit whatever fileBits says, so the file is too.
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
    // Replaces the X's in temporary with the name it chose, which the later unlink and rename rely
    // on. Being beside the target keeps the rename within one directory.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Refuse(AIFF_CANNOT_WRITE, why, temporary + ": " + std::strerror(errno));
    // mkostemp creates the file readable by its owner alone.
    fchmod(fd, 0644);
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    const int e = errno;
    // close can report a late write error, so the file counts as written only if it succeeds too.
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
