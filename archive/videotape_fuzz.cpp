// Fuzz target of the video-tape archives' reader as a capture hands it frames: the input (after
// its first byte, even for the current layout, odd for the older archives') is the captured
// frames of 60 x 40 pixels one after the other, the last one cut short ending the capture. The
// reader finds the mark and decodes a segment of two sets; whatever the frames hold, it ends in
// the bytes or a failure with its reason, never reading past the frames it was given.
#include "archive/videotapecode.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const VideoTapeLayout layout = data[0] % 2 ? VideoTapeLayout::Older : VideoTapeLayout::Current;
    VideoTapeCoder coder(60, 40, 3, layout);
    const uint8_t* next = data + 1;
    size_t left = size - 1;
    const size_t frame = coder.frameBytes();
    const VideoTapeCoder::FrameSource source = [&](uint8_t* into) {
        if (left < frame) return false;
        std::memcpy(into, next, frame);
        next += frame;
        left -= frame;
        return true;
    };
    std::vector<uint8_t> segment(coder.setBytes() + coder.setBytes() / 2);
    if (!coder.readCopy(segment.data(), segment.size(), source) && coder.failure().empty())
        std::abort();
    return 0;
}
