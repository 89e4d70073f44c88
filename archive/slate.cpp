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
#include "ip/ippack.h"
#include "ip/ipzoom.h"

namespace {
// Composes a clip's slate picture in memory, stores it in a framestore frame and produces the
// small pictures and position bar of the list display. Frames are read through the current
// partition manager and resized into RGB buffers whose rows are padded to 4 bytes. Once a slate
// has its stored picture, small pictures are cut from it instead of being read from the clip's own
// frames. The slate holds one reference on the stored frame, which its destructor gives back.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;
Buffer Aligned(size_t bytes) {
    // aligned_alloc wants a size that is a multiple of the alignment: 5000 bytes become 8192.
    bytes = (bytes + 4095) / 4096 * 4096;
    auto* p = static_cast<uint8_t*>(std::aligned_alloc(4096, bytes));
    // Zeroed so that the part of a slot a picture does not fill is written as zeros. A failed
    // allocation gives an empty Buffer, which callers test.
    if (p) std::memset(p, 0, bytes);
    return Buffer(p);
}
} // namespace

Slate::~Slate() {
    if (slateFrame_ < 0) return;
    libio::PartitionManager* pm = getCurrentPartitionManager();
    // The partition may have been closed or replaced since the frame was taken, so the number is
    // checked against the current one and the count is never lowered below zero.
    if (pm && slateFrame_ < long(pm->getPartitionTable()->frames) &&
        pm->getFrameRefMapSA()->getRef(int(slateFrame_)) > 0)
        pm->getFrameRefMapSA()->decRef(int(slateFrame_));
}

void Slate::getDate(long time, char* buffer) {
    time_t t = time;
    struct tm tm = {};
    localtime_r(&t, &tm);
    // The text takes 17 characters and a NUL, within the 20 that creationDate_ also has.
    strftime(buffer, 20, "%y/%m/%d %H:%M:%S", &tm);
}

void Slate::setCreationDate(long time) {
    getDate(time, creationDate_);
}

void Slate::setFrameNbs(const long* frames, long n) {
    // The numbers are copied, so the caller keeps its array. A zero or negative n empties the
    // list.
    frames_.assign(frames, frames + (n > 0 ? n : 0));
    nbFrames_ = long(frames_.size());
}

namespace {

// Reads a stored frame (its proxy when asked and the partition keeps proxies) and resizes it
// into dst; false when the frame is not a referenced frame of the partition or cannot be read.
bool ZoomFrame(long f, bool proxy, const FrameHeader& dst) {
    libio::PartitionManager* pm = getCurrentPartitionManager();
    // The range is checked before the reference is looked up. This also turns away the -1 that
    // composePicture passes for a missing last frame.
    if (!pm || f < libio::NB_RESERVED_FRAMES || f >= long(pm->getPartitionTable()->frames) ||
        getFrameRef(int(f)) <= 0)
        return false;
    const libio::KQPartitionTable* pt = pm->getPartitionTable();
    proxy = proxy && pt->proxies == 1;
    // Room for the unpacked frame and the packed one together.
    Buffer buffer = Aligned(pm->getFrameBufferByteSize() + pm->getPackFrameByteSize());
    if (!buffer) return false;
    const int rc = proxy ? pm->ReadProxy(buffer.get(), int(f), nullptr)
                         : pm->ReadVideoFrame(buffer.get(), int(f), nullptr);
    if (rc != 0) return false;
    // Depth and size must describe what was really read, the proxy or the full frame.
    const int depth = proxy ? pt->proxydepth : pt->depth;
    FrameHeader src;
    FrameHeaderInit(&src, buffer.get(), CLR_FMT_RGB, FramesDepthToClrDepth(depth),
                    proxy ? pt->proxywidth : pt->width, proxy ? pt->proxyheight : pt->height);
    // Frames kept blue first (3; the 12-bit pad, blue, green, red of 8, 128 and 129) are turned
    // red first, as the resize reads them.
    if (depth == 3 || depth == 8 || depth == 128 || depth == 129)
        IP_ConvertGlOgl_Soft_NoMp(&src, buffer.get(), 1);
    IP_Zoom_BufferNoMp(&src, &dst, 0, VIDEO_FIELD_1_ENUM);
    return true;
}

int RowBytes(int width) {
    // Rounds up to a multiple of 4: 45 pixels are 135 bytes and take 136, while 720 pixels take
    // exactly 2160.
    return (width * 3 + 3) & ~3;
}

} // namespace

std::vector<uint8_t> Slate::composePicture(int width, int height, int withText) const {
    const int rowBytes = RowBytes(width);
    std::vector<uint8_t> picture(size_t(rowBytes) * size_t(height), 150);
    // Text goes in before the frames, which then cover whatever it left in the lower half.
    if (withText && archiveHooks.slateText) {
        const char* const lines[3] = {name_.c_str(), description_.c_str(), location_.c_str()};
        archiveHooks.slateText(picture.data(), width, height, lines);
    }
    if (frames_.empty()) return picture;
    const int hw = width / 2, hh = height / 2;
    const int halfRow = RowBytes(hw);
    std::vector<uint8_t> half(size_t(halfRow) * size_t(hh));
    // A clip of one frame shows it on the left only; the -1 is refused by ZoomFrame and the right
    // side keeps its background.
    const long picks[2] = {frames_.front(), frames_.size() >= 2 ? frames_.back() : -1};
    for (int k = 0; k < 2; ++k) {
        FrameHeader dst;
        FrameHeaderInit(&dst, half.data(), CLR_FMT_RGB, 8, hw, hh);
        // A frame that cannot be read leaves its quarter as it was, and the other one is still
        // drawn.
        if (!ZoomFrame(picks[k], false, dst)) continue;
        // The lower half: rows 0 to hh - 1 of the bottom-up picture.
        for (int y = 0; y < hh; ++y)
            std::memcpy(picture.data() + size_t(y) * rowBytes + size_t(k) * hw * 3,
                        half.data() + size_t(y) * halfRow, size_t(hw) * 3);
    }
    return picture;
}

std::vector<uint8_t> Slate::proxyPicture(long index, int width, int height) const {
    std::vector<uint8_t> picture(size_t(RowBytes(width)) * size_t(height), 150);
    if (index < 0 || index >= nbFrames_ || width <= 0 || height <= 0) return picture;
    FrameHeader dst;
    FrameHeaderInit(&dst, picture.data(), CLR_FMT_RGB, 8, width, height);
    libio::PartitionManager* pm = getCurrentPartitionManager();
    if (slateFrame_ < 0) {
        // setNbFrames can make nbFrames_ larger than the list, so the list's own size is checked
        // as well.
        if (size_t(index) < frames_.size())
            ZoomFrame(frames_[size_t(index)],
                      archiveHooks.proxiesInUse && archiveHooks.proxiesInUse(), dst);
        return picture;
    }
    // The slate picture: its lower-left quarter for the first frame, lower-right for the others.
    int vw = 0, vh = 0;
    archiveVideoFrameSize(&vw, &vh);
    const size_t bytes = size_t(RowBytes(vw)) * size_t(vh);
    // The whole picture must fit in the slot that is read, or the window below would run past the
    // buffer.
    if (!pm || slateFrame_ >= long(pm->getPartitionTable()->frames) ||
        bytes > pm->getPackFrameByteSize())
        return picture;
    Buffer slot = Aligned(pm->getPackFrameByteSize());
    if (!slot || pm->ReadDataFrame(slot.get(), int(slateFrame_)) != 0) return picture;
    FrameHeader src;
    const int hw = vw / 2;
    // The window starts at the slot's first byte for the left quarter, or half a row in for the
    // right one. The rows being bottom-up, the first vh / 2 of them are the lower half.
    FrameHeaderInit(&src, slot.get() + (index == 0 ? 0 : size_t(hw) * 3), CLR_FMT_RGB, 8, hw,
                    vh / 2);
    // The window is half as wide as the stored picture, so its rows must step by the full row: at
    // 720 pixels, 2160 bytes and not 1080.
    src.rowInc = RowBytes(vw);
    src.size = src.rowInc * src.height;
    IP_Zoom_BufferNoMp(&src, &dst, 0, VIDEO_FIELD_1_ENUM);
    return picture;
}

std::vector<uint8_t> Slate::positionBar(int width) const {
    std::vector<uint8_t> bar(size_t(width > 0 ? width : 0) * 3);
    long yellow = 0;
    // Multiplying before dividing keeps the precision: index 3 of 10 frames on 90 pixels gives 3 *
    // 90 / 9 = 30 yellow pixels, and index 9 gives all 90. The first frame gives none, and a count
    // of one never reaches the division.
    if (currentFrame_ > 0) yellow = nbFrames_ > 1 ? currentFrame_ * width / (nbFrames_ - 1) : width;
    for (long x = 0; x < long(width); ++x) {
        uint8_t* p = bar.data() + 3 * x;
        if (x < yellow) {
            p[0] = 255;
            p[1] = 255;
            p[2] = 0;
        } else {
            p[0] = p[1] = p[2] = 90;
        }
    }
    return bar;
}

void Slate::displayProxy(long index, short x, short y, short width, short height) {
    if (index < 0 || index >= nbFrames_) return;
    // Set before the hook is tested, so the position is kept even with no display, and before
    // positionBar, which reads it.
    currentFrame_ = index;
    if (!archiveHooks.drawPicture || width <= 0 || height <= 0) return;
    const std::vector<uint8_t> picture = proxyPicture(index, width, height);
    archiveHooks.drawPicture(x, y, width, height, picture.data());
    const std::vector<uint8_t> row = positionBar(width);
    const size_t rowBytes = size_t(RowBytes(width));
    // positionBar returns a row without padding, so it is copied four times into rows of the
    // padded length that drawPicture is given.
    std::vector<uint8_t> bar(rowBytes * 4);
    for (int r = 0; r < 4; ++r)
        std::memcpy(bar.data() + rowBytes * size_t(r), row.data(), row.size());
    // y is the lower edge of the picture and grows upwards, so a picture at 50 has its bar at 46
    // to 49.
    archiveHooks.drawPicture(x, y - 4, width, 4, bar.data());
}

bool Slate::setSlateFrame(const uint8_t* picture, int width, int height) {
    libio::PartitionManager* pm = getCurrentPartitionManager();
    const size_t bytes = size_t((width * 3 + 3) & ~3) * size_t(height);
    // The end of the slot is kept clear for the frame's identity, so the picture must fit in what
    // remains.
    if (!pm || bytes > pm->getPackFrameByteSize() - libio::KQ_FRAME_ID_BYTES) return false;
    const int frame = allocFreeFrame(); // no free frame: the framestore's error is raised
    if (frame < 0) return false;
    Buffer slot = Aligned(pm->getPackFrameByteSize());
    if (!slot) {
        // Gives back the reference that came with the new frame; without this, each failed attempt
        // would use up a frame.
        decFrameRef(frame);
        return false;
    }
    std::memcpy(slot.get(), picture, bytes);
    if (pm->WriteDataFrame(slot.get(), frame) != 0) {
        decFrameRef(frame);
        return false;
    }
    // Recorded only once the write has succeeded. From here on the destructor is what releases the
    // frame.
    slateFrame_ = frame;
    return true;
}

bool Slate::genSlateFrame(int withText) {
    // Keeps a second call from taking another frame and losing track of the first.
    if (slateFrame_ >= 0) return true;
    int w = 0, h = 0;
    archiveVideoFrameSize(&w, &h);
    const std::vector<uint8_t> picture = composePicture(w, h, withText);
    return setSlateFrame(picture.data(), w, h);
}
