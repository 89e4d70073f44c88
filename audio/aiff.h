// AIFF sound files: the reader takes AIFF and uncompressed AIFF-C of 8, 16 or 24 bits (8 and 24
// converted to 16, as the audio page and the server work in 16 bits) and refuses with a code
// anything it cannot read whole: compressed data, a missing common or sound chunk, a chunk that
// runs past the end of the file, more frames than the sound data holds. The writer writes
// 16-bit AIFF.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum AiffResult : int {
    AIFF_OK = 0,
    AIFF_CANNOT_OPEN = 1,
    AIFF_NOT_AIFF = 2,
    AIFF_COMPRESSED = 3,
    AIFF_NO_COMMON = 4,
    AIFF_NO_SOUND = 5,
    AIFF_CHUNK_PAST_END = 6,
    AIFF_FRAMES_PAST_DATA = 7,
    AIFF_UNSUPPORTED = 8,
    AIFF_CANNOT_WRITE = 9,
};

// Memory for samples that a resize leaves as it is, for the reader to fill: a file of minutes
// is hundreds of megabytes, which clearing first would go over once more; sounds of that size
// are asked for in huge pages, where the system has them.
void* AiffAllocateSamples(size_t bytes);
void AiffFreeSamples(void* p, size_t bytes);
template <class T>
struct AiffSampleAllocator {
    using value_type = T;
    AiffSampleAllocator() = default;
    template <class U>
    AiffSampleAllocator(const AiffSampleAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(AiffAllocateSamples(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { AiffFreeSamples(p, n * sizeof(T)); }
    template <class U>
    void construct(U* p) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <class U>
    bool operator==(const AiffSampleAllocator<U>&) const {
        return true;
    }
};
using AiffSamples = std::vector<int16_t, AiffSampleAllocator<int16_t>>;

struct AiffSound {
    int channels = 0;
    double rate = 0;
    long frames = 0;
    int fileBits = 16;   // the sample size the file held
    AiffSamples samples; // frames x channels, interleaved
};

// Reads the whole file; on a refusal *why (when given) says what was wrong. A refusal of samples
// it cannot take (AIFF_UNSUPPORTED) still leaves the file's channels, rate and bits in *sound.
int AiffRead(const char* path, AiffSound* sound, std::string* why = nullptr);
// The same over bytes already in memory.
int AiffParse(const uint8_t* bytes, size_t size, AiffSound* sound, std::string* why = nullptr);
// Writes a 16-bit AIFF file (written beside it, then renamed: a failure leaves no half file).
int AiffWrite(const char* path, const AiffSound& sound, std::string* why = nullptr);
const char* AiffResultText(int result);

// The 80-bit extended float of the common chunk's rate.
double AiffExtendedToDouble(const uint8_t bytes[10]);
void AiffDoubleToExtended(double value, uint8_t bytes[10]);
