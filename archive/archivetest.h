// Test pieces of the archive layer: a device that keeps area 1 in memory and counts blocks in
// area 2 without storing anything, so that the archive's own logic can be driven and damaged.
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "archive/archivingdevice.h"
#include "archive/devicedata.h"

namespace archivetest {

// Runs the device operations against a byte vector: data segments are stored in area1 with their
// check trail, while video and audio writes store nothing and only answer a block count and a
// descriptor holding one reference for the caller. A seek must come before the first data call,
// because the position starts at ARCH_NO_POSITION and both data calls work from it and advance it.
// The public members let a test damage the bytes, choose block counts, force a flush failure and
// see which calls were made.
class MemoryDevice : public ArchivingDevice {
public:
    explicit MemoryDevice(unsigned long blocks = 1000)
        : ArchivingDevice("memory", nullptr, 0, nullptr), blocks_(blocks) {}
    std::vector<uint8_t> area1;
    // Blocks a video segment really takes, consumed one per write (else its estimate).
    std::deque<long> used;
    std::vector<unsigned long> readOrder;
    int flushes = 0, grabs = 0;
    int failFlush = 0;

    unsigned long format(long) override {
        area1.clear();
        // setError answers 0 for ERROR_NONE, so the sum is just the block count.
        return unsigned(setError(ERROR_NONE)) + blocks_;
    }
    unsigned long seek(Areas area, unsigned long pos, IOTypes) override {
        setError(ERROR_NONE);
        if (pos == ARCH_NO_POSITION) return 0;
        curArea_ = area;
        curPos_ = pos;
        return pos;
    }
    long getDataSegSize(unsigned bytes) const override { return long(bytes); }
    long getSlateSegSize(long) const override { return 0; }
    long getSlateSegDevData(Slate**, long, DeviceData*& data) override {
        auto* d = new DeviceDataSlate();
        d->ref();
        data = d;
        return 0;
    }
    long writeDataSeg(void* buffer, unsigned bytes) override {
        // The trail overwrites the last four bytes of the caller's buffer, so it must go in before
        // the copy.
        addDataSegTrail(buffer, bytes);
        if (curPos_ + bytes > area1.size()) area1.resize(curPos_ + bytes);
        std::memcpy(area1.data() + curPos_, buffer, bytes);
        curPos_ += bytes;
        return setError(ERROR_NONE) + long(bytes);
    }
    long readDataSeg(void* buffer, unsigned bytes) override {
        if (curPos_ + bytes > area1.size()) return setError(ERROR_READ);
        std::memcpy(buffer, area1.data() + curPos_, bytes);
        // On a bad trail the caller's buffer is already filled, but the position has not moved.
        if (getDataSegTrail(buffer, bytes) == ARCH_FAIL) return long(ARCH_FAIL);
        curPos_ += bytes;
        return setError(ERROR_NONE) + long(bytes);
    }
    long long bytesAvailable() const override {
        // Past the end the unsigned subtraction would wrap to a huge size, so 0 is answered
        // instead.
        return curPos_ > area1.size() ? 0 : (long long)(area1.size() - curPos_);
    }
    long getVideoSegSize(long frames, VideoEncodingTypes) const override { return frames; }
    long writeVideoSeg(long* frames, long n, VideoEncodingTypes, Slate*,
                       DeviceData*& data) override {
        auto* d = new DeviceDataVideo();
        d->ref();
        if (n) d->setNbTable(frames, n);
        data = d;
        long b = n;
        // With n = 10 and used holding 7, this write answers 7; the next one, with the queue
        // empty, answers its own n.
        if (!used.empty()) {
            b = used.front();
            used.pop_front();
        }
        return setError(ERROR_NONE) + b;
    }
    long readVideoSeg(long* frames, long n, DeviceData*) override {
        readOrder.push_back(curPos_);
        for (long i = 0; i < n; ++i)
            frames[i] = -1; // no framestore: no frames to reference
        return setError(ERROR_NONE) + n;
    }
    long getAudioSegSize(long, unsigned bytes, AudioEncodingTypes) const override {
        // Rounds up to 512-byte blocks: 513 bytes give 1024 / 512 = 2, and 0 bytes give 0.
        return long((bytes + 511) / 512);
    }
    long writeAudioSeg(PoString, long*, long, unsigned bytes, AudioEncodingTypes, Slate*,
                       DeviceData*& data) override {
        auto* d = new DeviceDataAudio();
        d->ref();
        d->setByteSize(bytes);
        data = d;
        return setError(ERROR_NONE) + long((bytes + 511) / 512);
    }
    long readAudioSeg(PoString&, long*, long, DeviceData*) override {
        readOrder.push_back(curPos_);
        return setError(ERROR_NONE);
    }
    int flushSegCache() override {
        ++flushes;
        if (failFlush) {
            setError(ERROR_WRITE);
            return -1;
        }
        return setError(ERROR_NONE);
    }
    int grabSegCache() override {
        ++grabs;
        return setError(ERROR_NONE);
    }

private:
    unsigned long blocks_;
};

} // namespace archivetest
