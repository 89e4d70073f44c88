// Buffered file access for the drivers that parse their formats themselves. Reads never pass
// the end of the file: a short read answers false, so a truncated file becomes an error code
// rather than a read out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class IMFileIn {
public:
    IMFileIn() = default;
    ~IMFileIn();
    IMFileIn(const IMFileIn&) = delete;
    IMFileIn& operator=(const IMFileIn&) = delete;

    bool open(const char* name);
    bool isOpen() const { return fd_ >= 0; }
    bool close();
    uint64_t size() const { return size_; }
    uint64_t tell() const { return pos_ - (end_ - at_); }
    bool seek(uint64_t offset);
    bool skip(uint64_t n) { return seek(tell() + n); }
    // Exactly n bytes, or false (the position is then at the end of the file).
    bool read(void* to, size_t n);
    // Up to n bytes; the number read.
    size_t readSome(void* to, size_t n);
    // One byte, or -1 at the end of the file.
    int get() {
        if (at_ == end_ && !fill()) return -1;
        return buf_[at_++];
    }

private:
    bool fill();
    int fd_ = -1;
    uint64_t size_ = 0;
    uint64_t pos_ = 0; // file offset of buf_[end_]
    std::vector<uint8_t> buf_;
    size_t at_ = 0, end_ = 0;
};

class IMFileOut {
public:
    IMFileOut() = default;
    ~IMFileOut();
    IMFileOut(const IMFileOut&) = delete;
    IMFileOut& operator=(const IMFileOut&) = delete;

    // Creates or empties the file (permissions 0666 less the umask).
    bool create(const char* name);
    bool write(const void* from, size_t n);
    bool put(uint8_t b) { return write(&b, 1); }
    bool seek(uint64_t offset);
    uint64_t tell() const { return pos_ + buf_.size(); }
    // Flushes and closes; false when anything failed.
    bool close();

private:
    bool flush();
    int fd_ = -1;
    bool failed_ = false;
    uint64_t pos_ = 0; // file offset of buf_[0]
    std::vector<uint8_t> buf_;
};
