// Slates: texts, frame list, and the slate picture composed on the CPU (grey 150, the clip's
// first and last frames at half size in the lower half) and kept in a framestore frame.
#include "archive/slate.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "archive/archivehooks.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frame/framesdepth.h"
#include "framestore/framerefmap.h"
#include "framestore/framerefs.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"
#include "ip/ipzoom.h"

namespace {
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;
Buffer Aligned(size_t bytes) {
    bytes = (bytes + 4095) / 4096 * 4096;
    auto* p = static_cast<uint8_t*>(std::aligned_alloc(4096, bytes));
    if (p) std::memset(p, 0, bytes);
    return Buffer(p);
}
} // namespace

Slate::~Slate() {
    if (slateFrame_ < 0) return;
    libio::PartitionManager* pm = getCurrentPartitionManager();
    if (pm && slateFrame_ < long(pm->getPartitionTable()->frames) &&
        pm->getFrameRefMapSA()->getRef(int(slateFrame_)) > 0)
        pm->getFrameRefMapSA()->decRef(int(slateFrame_));
}

void Slate::getDate(long time, char* buffer) {
    time_t t = time;
    struct tm tm = {};
    localtime_r(&t, &tm);
    strftime(buffer, 20, "%y/%m/%d %H:%M:%S", &tm);
}

void Slate::setCreationDate(long time) {
    getDate(time, creationDate_);
}

void Slate::setFrameNbs(const long* frames, long n) {
    frames_.assign(frames, frames + (n > 0 ? n : 0));
    nbFrames_ = long(frames_.size());
}

std::vector<uint8_t> Slate::composePicture(int width, int height) const {
    const int rowBytes = (width * 3 + 3) & ~3;
    std::vector<uint8_t> picture(size_t(rowBytes) * size_t(height), 150);
    libio::PartitionManager* pm = getCurrentPartitionManager();
    if (!pm || frames_.empty()) return picture;
    const int fw = pm->getFrameWidth(), fh = pm->getFrameHeight(), depth = pm->getFrameDepth();
    Buffer frame = Aligned(pm->getFrameBufferByteSize() + pm->getPackFrameByteSize());
    const int hw = width / 2, hh = height / 2;
    const int halfRow = (hw * 3 + 3) & ~3;
    std::vector<uint8_t> half(size_t(halfRow) * size_t(hh));
    const long picks[2] = {frames_.front(), frames_.size() >= 2 ? frames_.back() : -1};
    for (int k = 0; k < 2; ++k) {
        const long f = picks[k];
        if (!frame || f < libio::NB_RESERVED_FRAMES || f >= long(pm->getPartitionTable()->frames) ||
            getFrameRef(int(f)) <= 0 || pm->ReadVideoFrame(frame.get(), int(f), nullptr) != 0)
            continue;
        FrameHeader src, dst;
        FrameHeaderInit(&src, frame.get(), CLR_FMT_RGB, FramesDepthToClrDepth(depth), fw, fh);
        FrameHeaderInit(&dst, half.data(), CLR_FMT_RGB, 8, hw, hh);
        IP_Zoom_BufferNoMp(&src, &dst, 0, VIDEO_FIELD_1_ENUM);
        // The lower half: rows 0 to hh - 1 of the bottom-up picture.
        for (int y = 0; y < hh; ++y)
            std::memcpy(picture.data() + size_t(y) * rowBytes + size_t(k) * hw * 3,
                        half.data() + size_t(y) * halfRow, size_t(hw) * 3);
    }
    return picture;
}

bool Slate::setSlateFrame(const uint8_t* picture, int width, int height) {
    libio::PartitionManager* pm = getCurrentPartitionManager();
    const size_t bytes = size_t((width * 3 + 3) & ~3) * size_t(height);
    if (!pm || bytes > pm->getPackFrameByteSize() - libio::KQ_FRAME_ID_BYTES) return false;
    const int frame = allocFreeFrame(); // no free frame: the framestore's error is raised
    if (frame < 0) return false;
    Buffer slot = Aligned(pm->getPackFrameByteSize());
    if (!slot) {
        decFrameRef(frame);
        return false;
    }
    std::memcpy(slot.get(), picture, bytes);
    if (pm->WriteDataFrame(slot.get(), frame) != 0) {
        decFrameRef(frame);
        return false;
    }
    slateFrame_ = frame;
    return true;
}

bool Slate::genSlateFrame(int) {
    if (slateFrame_ >= 0) return true;
    int w = 0, h = 0;
    archiveVideoFrameSize(&w, &h);
    const std::vector<uint8_t> picture = composePicture(w, h);
    return setSlateFrame(picture.data(), w, h);
}
