// The video-tape coder: Hamming words spread over 12 frames, the set's sum, the marks and the
// search for them. See videotapecode.h.
#include "archive/videotapecode.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Turns a byte buffer into black-and-white video frames and back. Writing looks each byte up as a
// 12-bit word, collects a whole set in words_, then paints bit k of the words into buffer k and
// hands the 12 buffers to the sink. Reading runs the other way: alignFrames finds the mark and
// sets the origin, and decodeBuffer then takes 12 frames a set, rebuilds words_ and compares the
// sum. Both directions share words_, bits_, work_ and the origin, so one coder does one job at a
// time.
constexpr int kBits = 12;
// The furthest origin, row 26 and column 20, still fits the data area exactly: 26 + (H - 26) rows
// end at the frame's last row, 20 + (W - 20) columns at its last pixel.
constexpr int kSearchRows = 27, kSearchColumns = 21;

// Runs of white then black pixels, 1 to `runs` long, three bytes a pixel.
std::vector<uint8_t> MarkBytes(int runs) {
    // Gives runs * (runs + 1) pixels: 5 runs make 30 pixels or 90 bytes, 4 make 20 pixels or 60
    // bytes.
    std::vector<uint8_t> bytes;
    for (int n = 1; n <= runs; ++n) {
        bytes.insert(bytes.end(), size_t(3 * n), 0xFF);
        bytes.insert(bytes.end(), size_t(3 * n), 0x00);
    }
    return bytes;
}

int Bit(unsigned v, int b) {
    return int(v >> b) & 1;
}

struct HammingTables {
    uint16_t encode[256];
    uint8_t decode[4096];
    HammingTables() {
        for (int d = 0; d < 256; ++d) {
            int d7 = Bit(d, 7), d6 = Bit(d, 6), d5 = Bit(d, 5), d4 = Bit(d, 4);
            int d3 = Bit(d, 3), d2 = Bit(d, 2), d1 = Bit(d, 1), d0 = Bit(d, 0);
            int p1 = d7 ^ d6 ^ d4 ^ d3 ^ d1, p2 = d7 ^ d5 ^ d4 ^ d2 ^ d1;
            int p4 = d6 ^ d5 ^ d4 ^ d0, p8 = d3 ^ d2 ^ d1 ^ d0;
            // Check bits sit at positions 1, 2, 4 and 8 counted from the top bit, data bits in
            // between. Byte 0x01 sets only d0, which flips p4 and p8, giving 0x111.
            encode[d] = uint16_t(p1 << 11 | p2 << 10 | d7 << 9 | p4 << 8 | d6 << 7 | d5 << 6 |
                                 d4 << 5 | p8 << 4 | d3 << 3 | d2 << 2 | d1 << 1 | d0);
        }
        for (unsigned w = 0; w < 4096; ++w) {
            int s1 = Bit(w, 11) ^ Bit(w, 9) ^ Bit(w, 7) ^ Bit(w, 5) ^ Bit(w, 3) ^ Bit(w, 1);
            int s2 = Bit(w, 10) ^ Bit(w, 9) ^ Bit(w, 6) ^ Bit(w, 5) ^ Bit(w, 2) ^ Bit(w, 1);
            int s4 = Bit(w, 8) ^ Bit(w, 7) ^ Bit(w, 6) ^ Bit(w, 5) ^ Bit(w, 0);
            int s8 = Bit(w, 4) ^ Bit(w, 3) ^ Bit(w, 2) ^ Bit(w, 1) ^ Bit(w, 0);
            // The four parities spell the position of a single wrong bit, 0 meaning none. For
            // 0x191, which is 0x111 with bit 7 flipped, s1 and s4 are 1, so s is 5 and bit 12 - 5
            // = 7 is flipped back.
            int s = s1 + 2 * s2 + 4 * s4 + 8 * s8;
            // Sums of 13 to 15 point at no bit of the word, so it is left as it came.
            unsigned c = (s >= 1 && s <= 12) ? w ^ (1u << (12 - s)) : w;
            decode[w] = uint8_t(Bit(c, 9) << 7 | Bit(c, 7) << 6 | Bit(c, 6) << 5 | Bit(c, 5) << 4 |
                                Bit(c, 3) << 3 | Bit(c, 2) << 2 | Bit(c, 1) << 1 | Bit(c, 0));
        }
    }
};

const HammingTables& Tables() {
    static const HammingTables tables;
    return tables;
}

// Luminance weights in thousandths, so that the threshold 127.5 is compared exactly.
struct LumaTables {
    // Indexed by a pixel's first, second and third byte. The weights add up to 1000, so white
    // gives 255000 and the threshold is 127500; bytes 68, 204, 0 give 7752 + 119748 = 127500, just
    // white.
    int32_t b0[256], b1[256], b2[256];
    LumaTables() {
        for (int v = 0; v < 256; ++v) {
            b0[v] = 114 * v;
            b1[v] = 587 * v;
            b2[v] = 299 * v;
        }
    }
};

const LumaTables& Luma() {
    static const LumaTables tables;
    return tables;
}

} // namespace

VideoTapeCoder::VideoTapeCoder(int width, int height, int bytesPerPixel, VideoTapeLayout layout)
    : width_(width), height_(height), pixel_(bytesPerPixel), layout_(layout) {
    if (width < 60 || height < 40 || bytesPerPixel < 3)
        throw std::invalid_argument("video-tape coder: frame too small for the data area");
    frameBytes_ = size_t(width) * size_t(height) * size_t(bytesPerPixel);
    // Four positions of the data area are kept for the sum: 720 x 486 gives 700 * 460 - 4 = 321996
    // bytes.
    setBytes_ = size_t(width - 20) * size_t(height - 26) - 4;
    lineBytes_ = size_t(width) * size_t(pixel_);
    words_.assign(setBytes_ + 4, 0);
    mark_ = MarkBytes(layout == VideoTapeLayout::Current ? 5 : 4);
    searchFrames_ = layout == VideoTapeLayout::Current ? 7 : 61;
    originRow_ = 13;
    originColumn_ = 10;
    for (auto& b : bits_)
        b.assign(frameBytes_, 0);
    work_.assign(frameBytes_, 0);
}

uint16_t VideoTapeCoder::encodeHamming(uint8_t byte) {
    return Tables().encode[byte];
}

uint8_t VideoTapeCoder::decodeHamming(uint16_t word) {
    return Tables().decode[word & 0xFFF];
}

long VideoTapeCoder::setsFor(size_t length) const {
    // Rounds up, so 321997 bytes at 321996 a set take 2 sets. An empty buffer still gets one set,
    // which carries a sum of 0.
    return std::max<long>(1, long((length + setBytes_ - 1) / setBytes_));
}

void VideoTapeCoder::setOrigin(int row, int column) {
    originRow_ = row;
    originColumn_ = column;
}

size_t VideoTapeCoder::originOffset() const {
    return size_t(originRow_) * lineBytes_ + size_t(originColumn_) * size_t(pixel_);
}

void VideoTapeCoder::writeBlankFrames(long count, const FrameSink& sink) {
    std::memset(work_.data(), 0, frameBytes_);
    // The sink gets the same buffer each time, and later calls overwrite it, so a sink that keeps
    // frames must copy them.
    for (long i = 0; i < count; ++i)
        sink(work_.data());
}

void VideoTapeCoder::writeAlignFrame(const FrameSink& sink) {
    std::memset(work_.data(), 0, frameBytes_);
    std::memcpy(work_.data() + originOffset(), mark_.data(), mark_.size());
    sink(work_.data());
}

void VideoTapeCoder::blankFrameBuffers() {
    // Every data position of the 12 buffers is written by each set, so the margins only need
    // clearing once for an origin (and again after captured frames were read into them).
    if (!bitsClean_ || cleanRow_ != originRow_ || cleanColumn_ != originColumn_)
        for (auto& b : bits_)
            std::memset(b.data(), 0, frameBytes_);
    bitsClean_ = true;
    cleanRow_ = originRow_;
    cleanColumn_ = originColumn_;
    // The sum starts again with each set, so this must run before the set's bytes are added.
    checksum_ = 0;
}

void VideoTapeCoder::writeFrameBuffers(const FrameSink& sink) {
    const size_t step = size_t(pixel_), columns = size_t(width_ - 20);
    const size_t rows = size_t(height_ - 26);
    for (int k = 0; k < kBits; ++k) {
        uint8_t* row = bits_[k].data() + originOffset();
        const uint16_t* w = words_.data();
        for (size_t r = 0; r < rows; ++r, row += lineBytes_, w += columns) {
            uint8_t* p = row;
            // Four bytes a store: the fourth lands on the next pixel's first byte, which that
            // pixel's own store then sets; the last pixel of a row takes three, so that the
            // margin stays black.
            // (With wider pixels every store takes three, leaving the fourth byte alone.)
            size_t x = 0;
            if (step == 3)
                for (; x + 1 < columns; ++x, p += step) {
                    // Subtracting the bit from 0 gives all ones for 1 and 0 for 0, hence white or
                    // black without a branch.
                    const uint32_t v = 0u - ((w[x] >> k) & 1u);
                    std::memcpy(p, &v, 4);
                }
            for (; x < columns; ++x, p += step) {
                const uint8_t v = uint8_t(0 - ((w[x] >> k) & 1));
                p[0] = p[1] = p[2] = v;
            }
        }
    }
    for (auto& b : bits_)
        sink(b.data());
}

void VideoTapeCoder::encodeBuffer(const void* data, size_t length, const FrameSink& sink) {
    const auto* in = static_cast<const uint8_t*>(data);
    const uint16_t* table = Tables().encode;
    const long sets = setsFor(length);
    for (long s = 0; s < sets; ++s) {
        blankFrameBuffers();
        const size_t first = size_t(s) * setBytes_;
        // The inner min keeps the unsigned subtraction from wrapping below zero. A short last set
        // gets only what remains, 1 byte for the second set of 321997.
        const size_t n = std::min(setBytes_, length - std::min(length, first));
        for (size_t i = 0; i < n; ++i) {
            words_[i] = table[in[first + i]];
            checksum_ += in[first + i];
        }
        // Clears what the previous set left behind the data. Word 0 is also the code of byte 0, so
        // the padding adds nothing to the sum.
        std::fill(words_.begin() + long(n), words_.begin() + long(setBytes_), uint16_t(0));
        for (int i = 0; i < 4; ++i)
            words_[setBytes_ + size_t(i)] = table[uint8_t(checksum_ >> (8 * (3 - i)))];
        writeFrameBuffers(sink);
    }
}

void VideoTapeCoder::writeCopy(const void* data, size_t length, const FrameSink& sink) {
    // 3 blank frames, 1 mark, 12 a set and 153 blank must stay equal to copyFrames().
    writeBlankFrames(kLeadFrames, sink);
    writeAlignFrame(sink);
    encodeBuffer(data, length, sink);
    writeBlankFrames(kTailFrames, sink);
}

void VideoTapeCoder::normalizeFrameBuffer(uint8_t* frame) const {
    const LumaTables& t = Luma();
    const size_t step = size_t(pixel_);
    uint8_t* end = frame + frameBytes_;
    for (uint8_t* p = frame; p < end; p += step) {
        uint8_t v = (t.b0[p[0]] + t.b1[p[1]] + t.b2[p[2]]) >= 127500 ? 0xFF : 0x00;
        p[0] = p[1] = p[2] = v;
    }
}

bool VideoTapeCoder::alignFrames(const FrameSource& source) {
    failure_.clear();
    const size_t step = size_t(pixel_);
    for (int f = 0; f < searchFrames_; ++f) {
        if (!source(work_.data())) break;
        normalizeFrameBuffer(work_.data());
        for (int r = 0; r < kSearchRows; ++r)
            for (int c = 0; c < kSearchColumns; ++c) {
                size_t at = size_t(r) * lineBytes_ + size_t(c) * step;
                if (at + mark_.size() > frameBytes_) continue;
                // The match is exact: a single mark pixel on the wrong side of the threshold
                // rejects the position.
                if (std::memcmp(work_.data() + at, mark_.data(), mark_.size()) == 0) {
                    setOrigin(r, c);
                    // The source now stands just after the mark frame, at the first frame of the
                    // first set, where decodeBuffer has to start.
                    return true;
                }
            }
    }
    failure_ = "Cannot align data segment.";
    return false;
}

bool VideoTapeCoder::readFrameBuffers(const FrameSource& source) {
    // Captured frames go straight into the bit buffers; each pixel is taken as black or white
    // where it is read, with the same threshold as normalizeFrameBuffer.
    bitsClean_ = false;
    for (auto& b : bits_)
        if (!source(b.data())) {
            failure_ = "Data segment ends before its last set.";
            return false;
        }
    return true;
}

void VideoTapeCoder::readWords() {
    const LumaTables& t = Luma();
    const size_t step = size_t(pixel_), columns = size_t(width_ - 20);
    const size_t rows = size_t(height_ - 26);
    // The loop below only ORs bits in, so words of an earlier set would otherwise show through.
    std::fill(words_.begin(), words_.end(), uint16_t(0));
    for (int k = 0; k < kBits; ++k) {
        // Frame k supplies bit k, the same order in which writeFrameBuffers hands the frames out.
        const uint8_t* row = bits_[k].data() + originOffset();
        uint16_t* w = words_.data();
        for (size_t r = 0; r < rows; ++r, row += lineBytes_, w += columns) {
            const uint8_t* p = row;
            for (size_t x = 0; x < columns; ++x, p += step)
                w[x] |= uint16_t(((t.b0[p[0]] + t.b1[p[1]] + t.b2[p[2]]) >= 127500) << k);
        }
    }
}

bool VideoTapeCoder::decodeBuffer(void* data, size_t length, const FrameSource& source) {
    failure_.clear();
    failedSet_ = -1;
    auto* out = static_cast<uint8_t*>(data);
    const uint8_t* table = Tables().decode;
    const long sets = setsFor(length);
    for (long s = 0; s < sets; ++s) {
        if (!readFrameBuffers(source)) return false;
        readWords();
        const size_t first = size_t(s) * setBytes_;
        const size_t n = std::min(setBytes_, length - std::min(length, first));
        uint32_t sum = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t byte = table[words_[i]];
            // Bytes are stored before the sum is checked, so after a failure the caller's buffer
            // may already hold data from this set and the ones before it.
            out[first + i] = byte;
            sum += byte;
        }
        uint32_t stored = 0;
        for (int i = 0; i < 4; ++i)
            stored = stored << 8 | table[words_[setBytes_ + size_t(i)]];
        // Only the n data bytes are summed, so damage in the padding of a short set does not
        // reject it.
        if (stored != sum) {
            failure_ = "Invalid data segment checksum.";
            // Counted from 0. A source that ends early leaves it at -1, which tells the two
            // failures apart.
            failedSet_ = s;
            return false;
        }
    }
    return true;
}

bool VideoTapeCoder::readCopy(void* data, size_t length, const FrameSource& source) {
    // Decoding starts only once the mark is found. After a failure the source stays where reading
    // stopped, and a further call searches on from there.
    return alignFrames(source) && decodeBuffer(data, length, source);
}
