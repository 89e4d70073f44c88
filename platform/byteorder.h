// Big-endian access to stored records. Persistent objects, archives and most image files keep
// the byte order of the machines they were born on; these helpers read and write it on any host.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

inline uint16_t GetBE16(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint16_t(b[0] << 8 | b[1]);
}
inline uint32_t GetBE32(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}
inline uint64_t GetBE64(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint64_t(GetBE32(b)) << 32 | GetBE32(b + 4);
}
inline float GetBEFloat(const void* p) {
    return std::bit_cast<float>(GetBE32(p));
}
inline double GetBEDouble(const void* p) {
    return std::bit_cast<double>(GetBE64(p));
}

inline void PutBE16(void* p, uint16_t v) {
    auto* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v >> 8);
    b[1] = uint8_t(v);
}
inline void PutBE32(void* p, uint32_t v) {
    auto* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v >> 24);
    b[1] = uint8_t(v >> 16);
    b[2] = uint8_t(v >> 8);
    b[3] = uint8_t(v);
}
inline void PutBE64(void* p, uint64_t v) {
    auto* b = static_cast<uint8_t*>(p);
    PutBE32(b, uint32_t(v >> 32));
    PutBE32(b + 4, uint32_t(v));
}
inline void PutBEFloat(void* p, float v) {
    PutBE32(p, std::bit_cast<uint32_t>(v));
}
inline void PutBEDouble(void* p, double v) {
    PutBE64(p, std::bit_cast<uint64_t>(v));
}

// Little-endian twins, for the formats born on little-endian machines (Targa, some TIFFs).
inline uint16_t GetLE16(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint16_t(b[1] << 8 | b[0]);
}
inline uint32_t GetLE32(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | uint32_t(b[0]);
}
inline void PutLE16(void* p, uint16_t v) {
    auto* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
}
inline void PutLE32(void* p, uint32_t v) {
    auto* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v >> 16);
    b[3] = uint8_t(v >> 24);
}

// Appends big-endian values to a growing byte buffer.
class BEWriter {
public:
    explicit BEWriter(std::vector<uint8_t>& out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) { PutBE16(grow(2), v); }
    void u32(uint32_t v) { PutBE32(grow(4), v); }
    void u64(uint64_t v) { PutBE64(grow(8), v); }
    void i16(int16_t v) { u16(uint16_t(v)); }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f32(float v) { PutBEFloat(grow(4), v); }
    void f64(double v) { PutBEDouble(grow(8), v); }
    void bytes(const void* p, size_t n) {
        if (n) std::memcpy(grow(n), p, n);
    }
    // Overwrites a 32-bit value already written, as length fields filled in afterwards need.
    void patch32(size_t at, uint32_t v) { PutBE32(out_.data() + at, v); }
    size_t size() const { return out_.size(); }

private:
    uint8_t* grow(size_t n) {
        out_.resize(out_.size() + n);
        return out_.data() + out_.size() - n;
    }
    std::vector<uint8_t>& out_;
};

// Reads big-endian values from a byte range without ever passing its end: a read past the end
// yields zero and leaves the reader failed, so a parser checks ok() once after a group of reads.
class BEReader {
public:
    BEReader(const void* data, size_t size) : p_(static_cast<const uint8_t*>(data)), n_(size) {}
    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    size_t size() const { return n_; }
    size_t remaining() const { return n_ - pos_; }
    const uint8_t* here() const { return p_ + pos_; }

    uint8_t u8() { return take(1) ? p_[pos_ - 1] : 0; }
    uint16_t u16() { return take(2) ? GetBE16(p_ + pos_ - 2) : 0; }
    uint32_t u32() { return take(4) ? GetBE32(p_ + pos_ - 4) : 0; }
    uint64_t u64() { return take(8) ? GetBE64(p_ + pos_ - 8) : 0; }
    int16_t i16() { return int16_t(u16()); }
    int32_t i32() { return int32_t(u32()); }
    float f32() { return take(4) ? GetBEFloat(p_ + pos_ - 4) : 0.0f; }
    double f64() { return take(8) ? GetBEDouble(p_ + pos_ - 8) : 0.0; }
    bool bytes(void* to, size_t n) {
        if (!take(n)) return false;
        if (n) std::memcpy(to, p_ + pos_ - n, n);
        return true;
    }
    bool skip(size_t n) { return take(n); }
    bool seek(size_t at) {
        if (at > n_) return ok_ = false;
        pos_ = at;
        return true;
    }

private:
    bool take(size_t n) {
        if (!ok_ || n > n_ - pos_) {
            ok_ = false;
            pos_ = n_;
            return false;
        }
        pos_ += n;
        return true;
    }
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace platform
