// Bytes carried through video: the coder of the video-tape archives. Each byte becomes a 12-bit
// single-error-correcting Hamming word whose 12 bits go, one per frame, to the same pixel of 12
// consecutive frames (black for 0, white for 1). A set of 12 frames carries
// (W - 20) x (H - 26) - 4 bytes and ends with the 32-bit sum of its bytes; a mark frame in front
// of the sets lets the reader find the data area again in a picture the tape shifted. The coder
// works on frame buffers it is given or hands out, never on a clip: the video-tape device feeds
// it framestore frames, the tests feed it raw frames.
//
// Two layouts share the code: the current one (a 30-pixel alignment pattern written at row 13,
// column 10, searched in the first 7 frames of a capture) and the older archives' (a 20-pixel
// sync mark searched in the first 61 frames). Both search rows 0 to 26 and columns 0 to 20, and
// in both the mark's first pixel is the first data position of the frames that follow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class VideoTapeLayout { Current, Older };

class VideoTapeCoder {
public:
    // Takes each finished frame (W x H pixels of P bytes, row after row).
    using FrameSink = std::function<void(const uint8_t* frame)>;
    // Fills the next captured frame; false when the capture has no more frames.
    using FrameSource = std::function<bool(uint8_t* frame)>;

    VideoTapeCoder(int width, int height, int bytesPerPixel,
                   VideoTapeLayout layout = VideoTapeLayout::Current);

    static uint16_t encodeHamming(uint8_t byte);
    // Corrects one wrong bit; two or more go unnoticed (the set's sum catches them).
    static uint8_t decodeHamming(uint16_t word);

    int width() const { return width_; }
    int height() const { return height_; }
    int bytesPerPixel() const { return pixel_; }
    size_t frameBytes() const { return frameBytes_; }
    // Data bytes of one set of 12 frames.
    size_t setBytes() const { return setBytes_; }
    // Sets a buffer of this many bytes takes: at least one.
    long setsFor(size_t length) const;
    // Frames of one recorded copy: 3 blank, the alignment frame, the sets, 3 + 150 blank.
    long copyFrames(size_t length) const { return 12 * setsFor(length) + 157; }
    static constexpr int kLeadFrames = 3;
    static constexpr int kTailFrames = 153;

    // The data origin: where the mark was written or last found.
    int originRow() const { return originRow_; }
    int originColumn() const { return originColumn_; }
    void setOrigin(int row, int column);

    // Writing: frames handed to the sink one by one.
    void writeBlankFrames(long count, const FrameSink& sink);
    void writeAlignFrame(const FrameSink& sink);
    void encodeBuffer(const void* data, size_t length, const FrameSink& sink);
    // One whole copy of a data segment.
    void writeCopy(const void* data, size_t length, const FrameSink& sink);

    // Reading: frames taken from the source in order. Each fails (false, failure() says why)
    // when the source ends early, so a short capture never reads past its frames.
    bool alignFrames(const FrameSource& source);
    bool decodeBuffer(void* data, size_t length, const FrameSource& source);
    // Finds the mark, then decodes the sets after it.
    bool readCopy(void* data, size_t length, const FrameSource& source);
    const std::string& failure() const { return failure_; }
    // The set whose sum did not match in the last decode, or -1.
    long failedSet() const { return failedSet_; }

    // Every pixel to pure white (luminance 127.5 or more) or pure black; bytes past the third
    // of a pixel are left alone.
    void normalizeFrameBuffer(uint8_t* frame) const;
    // The mark's bytes as written (90 for the current layout, 60 for the older one).
    const std::vector<uint8_t>& markBytes() const { return mark_; }

private:
    void blankFrameBuffers();
    void writeFrameBuffers(const FrameSink& sink);
    bool readFrameBuffers(const FrameSource& source);
    // The 12-bit words of every position of the data area, from the 12 bit buffers.
    void readWords();
    size_t originOffset() const;

    int width_, height_, pixel_;
    VideoTapeLayout layout_;
    size_t frameBytes_, setBytes_;
    size_t lineBytes_;
    int originRow_, originColumn_;
    int searchFrames_;
    std::vector<uint8_t> mark_;
    std::vector<uint8_t> bits_[12];
    std::vector<uint8_t> work_;
    // The words of one set, position by position over the data area: the data, then the four
    // words of the set's sum (most significant byte first) in its last four positions.
    std::vector<uint16_t> words_;
    // The bit buffers are black outside the data area at this origin.
    bool bitsClean_ = false;
    int cleanRow_ = -1, cleanColumn_ = -1;
    uint32_t checksum_ = 0;
    std::string failure_;
    long failedSet_ = -1;
};
