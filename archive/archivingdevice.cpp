// The archiving-device base: its error reporting, the data-segment trail and its CRC, the
// segment cache, and restored frames written into the current partition.
#include "archive/archivingdevice.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive/archivehooks.h"
#include "archive/devicedata.h"
#include "archive/fileio.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frame/framesdepth.h"
#include "framestore/framerefmap.h"
#include "framestore/partitionmanager.h"
#include "framestore/volumeheader.h"
#include "ip/ippack.h"
#include "platform/byteorder.h"

// Supplies what concrete devices share, while most storage operations here only report that they
// are not implemented until a device overrides them. The frame format, taken from the partition or
// set later, decides through frameFormatChanged whether the device is writable and its audio
// loadable. A restored frame is read into workBuffer and passed to writeVideoFrame or
// writeSlateFrame, which convert its depth in place and write it to the partition; the buffer must
// come from workBuffer, since its size is taken from there. The error code and text are static, so
// one device's call replaces what another reported.
int ArchivingDevice::error = ERROR_NONE;
char ArchivingDevice::errorStr[256] = "";
// Copied into each device when it is built, so a change affects only devices built afterwards.
CompatibilityModes ArchivingDevice::defaultCMode = COMPATIBILITY_OFF;
const char* const ArchivingDevice::MSG_ERR_READ_ONLY = "ARCHIVE IS READ ONLY.";
const char* const ArchivingDevice::MSG_ERR_CANT_LOAD_AUDIO = "INCOMPATIBLE AUDIO DATA.";

// Without a partition the frame format stays 0 x 0 and the writable and audio flags keep their
// defaults of 1. A null name leaves name_ null.
ArchivingDevice::ArchivingDevice(const char* name, libio::PartitionManager* partition,
                                 int proxyType, void* proxyBuffer)
    : partition_(partition), cmode_(defaultCMode), proxyType_(proxyType),
      proxyBuffer_(proxyBuffer) {
    if (name) {
        name_ = static_cast<char*>(std::malloc(std::strlen(name) + 1));
        if (name_) std::strcpy(name_, name);
    }
    if (partition_) {
        frameWidth_ = partition_->getFrameWidth();
        frameHeight_ = partition_->getFrameHeight();
        frameDepth_ = partition_->getFrameDepth();
    }
    frameFormatChanged();
}

ArchivingDevice::~ArchivingDevice() {
    // The cache holds references on its descriptors, which must be dropped before the vector goes.
    resetSegCache();
    std::free(name_);
    archiveBufferFree(work_, workBytes_);
}

// Any non-zero code answers ARCH_FAIL, which is a positive number: callers must compare with it,
// as a test for a negative value would miss the failure. Success answers 0, so a block count can
// be added to it. Text beyond 255 characters is cut.
int ArchivingDevice::setError(int code, const char* format, ...) {
    error = code;
    va_list ap;
    va_start(ap, format);
    vsnprintf(errorStr, sizeof errorStr, format, ap);
    va_end(ap);
    return code != 0 ? int(ARCH_FAIL) : 0;
}

int ArchivingDevice::setError(int code) {
    error = code;
    // Clears the text so that an earlier message is not shown with the new code.
    errorStr[0] = 0;
    return code != 0 ? int(ARCH_FAIL) : 0;
}

unsigned long ArchivingDevice::format(long) {
    return setError(ERROR_GENERIC, "format() NOT IMPLEMENTED.");
}
unsigned long ArchivingDevice::seek(Areas, unsigned long, IOTypes) {
    return setError(ERROR_GENERIC, "seek() NOT IMPLEMENTED.");
}
long ArchivingDevice::getSlateSegSize(long) const {
    return setError(ERROR_GENERIC, "getSlateSegSize() NOT IMPLEMENTED.");
}
long ArchivingDevice::getSlateSegDevData(Slate**, long, DeviceData*& data) {
    // Leaves the caller a null descriptor rather than an unset pointer when the call fails.
    data = nullptr;
    return setError(ERROR_GENERIC, "getSlateSegDevData() NOT IMPLEMENTED.");
}
long ArchivingDevice::writeSlateSeg(Slate**, long) {
    return setError(ERROR_GENERIC, "writeSlateSeg() NOT IMPLEMENTED.");
}
long ArchivingDevice::readSlateSeg(Slate**, long, DeviceData*) {
    return setError(ERROR_GENERIC, "readSlateSeg() NOT IMPLEMENTED.");
}
long ArchivingDevice::getDataSegSize(unsigned) const {
    return setError(ERROR_GENERIC, "getDataSegSize() NOT IMPLEMENTED.");
}
long ArchivingDevice::writeDataSeg(void*, unsigned) {
    return setError(ERROR_GENERIC, "writeDataSeg() NOT IMPLEMENTED.");
}
long ArchivingDevice::readDataSeg(void*, unsigned) {
    return setError(ERROR_GENERIC, "readDataSeg() NOT IMPLEMENTED.");
}
long ArchivingDevice::getVideoSegSize(long, VideoEncodingTypes) const {
    return setError(ERROR_GENERIC, "getVideoSegSize() NOT IMPLEMENTED.");
}
long ArchivingDevice::writeVideoSeg(long*, long, VideoEncodingTypes, Slate*, DeviceData*& data) {
    data = nullptr;
    return setError(ERROR_GENERIC, "writeVideoSeg() NOT IMPLEMENTED.");
}
long ArchivingDevice::readVideoSeg(long*, long, DeviceData*) {
    return setError(ERROR_GENERIC, "readVideoSeg() NOT IMPLEMENTED.");
}
long ArchivingDevice::getAudioSegSize(long, unsigned, AudioEncodingTypes) const {
    return setError(ERROR_GENERIC, "getAudioSegSize() NOT IMPLEMENTED.");
}
long ArchivingDevice::writeAudioSeg(PoString, long*, long, unsigned, AudioEncodingTypes, Slate*,
                                    DeviceData*& data) {
    data = nullptr;
    return setError(ERROR_GENERIC, "writeAudioSeg() NOT IMPLEMENTED.");
}
long ArchivingDevice::readAudioSeg(PoString&, long*, long, DeviceData*) {
    return setError(ERROR_GENERIC, "readAudioSeg() NOT IMPLEMENTED.");
}
int ArchivingDevice::flushSegCache() {
    setError(ERROR_GENERIC, "flushSegCache() NOT IMPLEMENTED.");
    // The two cache operations fail with -1, not with ARCH_FAIL.
    return -1;
}
int ArchivingDevice::grabSegCache() {
    setError(ERROR_GENERIC, "grabSegCache() NOT IMPLEMENTED.");
    return -1;
}
// Succeeds by default, unlike the unimplemented operations above, so a device with nothing to wipe
// need not override it.
long ArchivingDevice::wipeSeg(unsigned long, DeviceData*) {
    return setError(ERROR_NONE);
}
PoString ArchivingDevice::getSegLocation(unsigned long, unsigned long) const {
    return PoString("");
}

void ArchivingDevice::setFrameFormat(int width, int height, int depth) {
    frameWidth_ = width;
    frameHeight_ = height;
    frameDepth_ = depth;
    frameFormatChanged();
}

void ArchivingDevice::setCompatibilityMode(CompatibilityModes mode) {
    cmode_ = mode;
    frameFormatChanged();
}

namespace {
// The stored size of a frame, 0 for a format no partition can hold (a corrupt header must not
// stop the program).
unsigned long DataSize(long width, long height, long depth) {
    // The range is checked on the long values, before they are narrowed to int and multiplied.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return 0;
    switch (depth) {
    case 3:
    case 4:
    case 8:
    case 128:
    case 129:
    case 130:
    case 131:
    case 132:
    case 133:
    case 134:
        break;
    default:
        return 0;
    }
    return libio::VolumeHeader::ComputeFrameDataSize(int(width), int(height), int(depth));
}
} // namespace

void ArchivingDevice::frameFormatChanged() {
    frameDataSize_ = DataSize(frameWidth_, frameHeight_, frameDepth_);
    if (cmode_ == COMPATIBILITY_ON) frameDataSize_ += 16;
    // With no partition to compare against, both flags keep their earlier values.
    if (!partition_) return;
    const int pw = partition_->getFrameWidth(), ph = partition_->getFrameHeight(),
              pd = partition_->getFrameDepth();
    // Writing needs an exact match of width, height and depth, and is ruled out altogether in
    // compatibility mode.
    writable_ =
        cmode_ == COMPATIBILITY_OFF && pw == frameWidth_ && ph == frameHeight_ && pd == frameDepth_;
    // Audio needs only an equal stored size, so a format of another shape passes if its byte count
    // is the same.
    audioLoadable_ = DataSize(pw, ph, pd) == frameDataSize_;
}

// CRC-16 with polynomial 0x1021, start value 0xFFFF, high bit first and no final inversion. The
// text "123456789" gives 0x29B1, taking one eight-byte step and one single-byte step; empty input
// gives 0xFFFF. Stored trails depend on these parameters, so changing one makes existing archives
// fail their check.
uint16_t ArchivingDevice::computeCrc16(const void* data, unsigned bytes) {
    // Table k holds the CRC of a byte followed by k zero bytes, so that eight bytes are taken
    // per step (the same result as the byte-at-a-time table, which is table 0).
    static const auto tables = [] {
        std::vector<std::array<uint16_t, 256>> t(8);
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t c = uint16_t(i << 8);
            for (int b = 0; b < 8; ++b)
                c = (c & 0x8000) ? uint16_t((c << 1) ^ 0x1021) : uint16_t(c << 1);
            t[0][i] = c;
        }
        // Each table extends the one before by one more zero byte, so they must be filled in
        // rising order of k.
        for (size_t k = 1; k < 8; ++k)
            for (unsigned i = 0; i < 256; ++i)
                t[k][i] = uint16_t((t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 8]);
        return t;
    }();
    const auto* p = static_cast<const uint8_t*>(data);
    uint16_t crc = 0xFFFF;
    // The 16-bit register reaches only into the first two bytes, so only p[0] and p[1] are mixed
    // with it. p[0] has seven bytes after it and therefore uses table 7, down to p[7] with table
    // 0.
    for (; bytes >= 8; bytes -= 8, p += 8)
        crc = uint16_t(tables[7][(crc >> 8) ^ p[0]] ^ tables[6][(crc & 0xFF) ^ p[1]] ^
                       tables[5][p[2]] ^ tables[4][p[3]] ^ tables[3][p[4]] ^ tables[2][p[5]] ^
                       tables[1][p[6]] ^ tables[0][p[7]]);
    for (; bytes; --bytes, ++p)
        crc = uint16_t((crc << 8) ^ tables[0][((crc >> 8) ^ *p) & 0xFF]);
    return crc;
}

// Fills the last four bytes of the buffer, which the caller must have reserved. In a 100-byte
// segment the CRC covers bytes 0 to 95, bytes 96 and 97 hold version 1, and bytes 98 and 99 the
// CRC, high byte first. A shorter buffer than the trail is left untouched.
void ArchivingDevice::addDataSegTrail(void* buffer, unsigned bytes) {
    if (bytes < ARCH_TRAIL_BYTES) return;
    auto* p = static_cast<uint8_t*>(buffer);
    const uint16_t crc = computeCrc16(p, bytes - ARCH_TRAIL_BYTES);
    p[bytes - 4] = 0;
    p[bytes - 3] = 1;
    p[bytes - 2] = uint8_t(crc >> 8);
    p[bytes - 1] = uint8_t(crc);
}

unsigned long ArchivingDevice::getDataSegTrail(const void* buffer, unsigned bytes) {
    if (bytes < ARCH_TRAIL_BYTES) return setError(ERROR_CHECKSUM);
    const auto* p = static_cast<const uint8_t*>(buffer);
    // The version is taken once, from the first segment read in the header area. Until then it is
    // -1, and a data segment read from another area fails below. A stored value of 0x8000 or more
    // turns negative as a short and fails too.
    if (curArea_ == AREA_HEADER && trailVersion_ < 0)
        trailVersion_ = short(uint16_t((p[bytes - 4] << 8) | p[bytes - 3]));
    // Every segment carries the version of the archive's first one: a segment that says
    // otherwise is damaged.
    const uint16_t own = uint16_t((p[bytes - 4] << 8) | p[bytes - 3]);
    if (trailVersion_ >= 0 && own != uint16_t(trailVersion_)) return setError(ERROR_CHECKSUM);
    // Version 0 ends the check here, without looking at the two CRC bytes.
    if (trailVersion_ == 0) return setError(ERROR_NONE);
    if (trailVersion_ != 1) return setError(ERROR_CHECKSUM);
    const uint16_t stored = uint16_t((p[bytes - 2] << 8) | p[bytes - 1]);
    if (stored != computeCrc16(p, bytes - ARCH_TRAIL_BYTES)) return setError(ERROR_CHECKSUM);
    return setError(ERROR_NONE);
}

int ArchivingDevice::compareSegCacheEntries(const void* a, const void* b) {
    const auto* x = static_cast<const SegCacheEntry*>(a);
    const auto* y = static_cast<const SegCacheEntry*>(b);
    // Compared rather than subtracted, because a difference of unsigned longs does not fit the int
    // result.
    return x->pos < y->pos ? -1 : x->pos > y->pos ? 1 : 0;
}

// Records a transfer at the current position, so the seek must come first; the position is not
// advanced. Outside the segments area the entry is refused just as when the cache is full. The
// cache takes its own reference, and the caller keeps the one it had.
unsigned long ArchivingDevice::addSegCacheEntry(unsigned long blocks, DeviceData* data) {
    if (curArea_ != AREA_SEGMENTS || int(cache_.size()) >= ARCH_SEG_CACHE_SIZE)
        return setError(ERROR_GENERIC, "TOO MANY SEGMENTS IN ONE PASS.");
    if (data) data->ref();
    cache_.push_back({curPos_, blocks, data});
    return 0;
}

void ArchivingDevice::resetSegCache() {
    for (SegCacheEntry& e : cache_)
        if (e.data) e.data->unref();
    cache_.clear();
}

// Answers the buffer, growing it when the format or partition needs more and never shrinking it.
// Growing discards the contents and invalidates pointers from earlier calls. On failed allocation
// it answers null and records size 0, so the next call tries again.
uint8_t* ArchivingDevice::workBuffer() {
    size_t need = std::max<size_t>(frameDataSize_, 4096);
    // Allows eight bytes per pixel, since writeConverted unpacks the frame within this same
    // buffer.
    if (frameWidth_ > 0 && frameHeight_ > 0)
        need = std::max<size_t>(need, size_t(frameWidth_) * size_t(frameHeight_) * 8 + 4096);
    if (partition_) {
        need = std::max<size_t>(need, partition_->getFrameBufferByteSize());
        need = std::max<size_t>(need, partition_->getPackFrameByteSize());
        const size_t pw = size_t(partition_->getFrameWidth());
        const size_t ph = size_t(partition_->getFrameHeight());
        need = std::max<size_t>(need, pw * ph * 8 + 4096);
    }
    // Rounds up to whole 4096-byte pages: 5000 becomes 9095 / 4096 = 2 pages, or 8192 bytes.
    need = (need + 4095) / 4096 * 4096;
    if (need > workBytes_) {
        archiveBufferFree(work_, workBytes_);
        // Fresh anonymous memory reads as zeros; huge pages spare the framestore's direct
        // writes from it most of their pinning.
        work_ = static_cast<uint8_t*>(archiveBufferAlloc(need));
        workBytes_ = work_ ? need : 0;
    }
    return work_;
}

int ArchivingDevice::writeConverted(void* buffer, long frame, int width, int height) {
    libio::PartitionManager* pm = partition_;
    // The size passed on is that of the work buffer, whatever buffer was given. The callers have
    // already made sure that a partition exists.
    const size_t bytes = workBytes_;
    // At equal depth the archived form is written as it is, and width and height are not used.
    if (pm->getFrameDepth() == frameDepth_)
        return pm->WritePackFrame(buffer, bytes, int(frame), proxyType_, proxyBuffer_,
                                  proxyBuffer_ ? pm->getProxyBufferByteSize() : 0);
    FrameHeader fh;
    FrameHeaderInit(&fh, buffer, CLR_FMT_RGB, FramesDepthToClrDepth(int(frameDepth_)), width,
                    height);
    switch (frameDepth_) {
    case 3:
    case 8:
        IP_ConvertGlOgl_Soft(&fh, buffer, 1);
        break;
    case 128:
        IP_Unpack36GlToOgl(buffer, &fh);
        break;
    case 129:
        IP_Unpack48Gl(buffer, &fh);
        IP_ConvertGlOgl_Soft(&fh, buffer, 1);
        break;
    case 133:
        IP_Unpack36Ogl(buffer, &fh);
        break;
    default:
        break;
    }
    // Uses the header's depth as it stands after the unpacking above, so this step must follow the
    // switch.
    if (FramesDepthToClrDepth(pm->getFrameDepth()) != fh.depth) IP_DepthChange_InPlaceNoMp(&fh);
    return pm->WriteVideoFrame(buffer, bytes, int(frame), proxyType_, proxyBuffer_,
                               proxyBuffer_ ? pm->getProxyBufferByteSize() : 0);
}

// Only depth can be converted; a frame of another width or height is refused with -1.
int ArchivingDevice::writeVideoFrame(void* buffer, long frame) {
    if (!partition_ || partition_->getFrameWidth() != frameWidth_ ||
        partition_->getFrameHeight() != frameHeight_)
        return -1;
    return writeConverted(buffer, frame, int(frameWidth_), int(frameHeight_));
}

long ArchivingDevice::writeSlateFrame(void* buffer, int width, int height) {
    if (!partition_) return -1;
    const int frame = partition_->getFrameRefMapSA()->allocFreeFrame();
    if (frame < 0) return -1;
    if (writeConverted(buffer, frame, width, height) != 0) {
        // Gives the newly allocated frame back, as nobody else would release it after a failed
        // write.
        partition_->getFrameRefMapSA()->decRef(frame);
        return -1;
    }
    return frame;
}

unsigned long ArchivingDevice::getSlateByteSize(int width, int height) const {
    // Widened before multiplying, so that the product is not computed in int.
    return (unsigned long)width * (unsigned long)height *
           (unsigned long)FramesDepthToMemoryBytes(int(frameDepth_));
}

void* ArchivingDevice::useProgramProxy() {
    // The program's proxy is used only when both hooks are set and a buffer really exists.
    if (archiveHooks.proxyType && archiveHooks.proxyBuffer && archiveHooks.proxyBuffer()) {
        proxyType_ = archiveHooks.proxyType();
        proxyBuffer_ = archiveHooks.proxyBuffer();
        return nullptr;
    }
    if (!partition_) return nullptr;
    // aligned_alloc wants a multiple of the alignment: 10000 bytes round up to 12288, and the
    // extra page makes 16384.
    const size_t bytes = (partition_->getProxyBufferByteSize() + 4095) / 4096 * 4096 + 4096;
    void* own = std::aligned_alloc(4096, bytes);
    if (own) std::memset(own, 0, bytes);
    // Without a buffer the proxy is switched off, so later frame writes do not expect one.
    proxyType_ = own ? 1 : libio::FS_PROXY_NONE;
    proxyBuffer_ = own;
    return own;
}
