// The video-tape coder: Hamming words spread over 12 frames, the set's sum, the marks and the
// search for them. See videotapecode.h.
#include "archive/videotapecode.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int kBits = 12;
constexpr int kSearchRows = 27, kSearchColumns = 21;

// Runs of white then black pixels, 1 to `runs` long, three bytes a pixel.
std::vector<uint8_t> MarkBytes(int runs) {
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
            encode[d] = uint16_t(p1 << 11 | p2 << 10 | d7 << 9 | p4 << 8 | d6 << 7 | d5 << 6 |
                                 d4 << 5 | p8 << 4 | d3 << 3 | d2 << 2 | d1 << 1 | d0);
        }
        for (unsigned w = 0; w < 4096; ++w) {
            int s1 = Bit(w, 11) ^ Bit(w, 9) ^ Bit(w, 7) ^ Bit(w, 5) ^ Bit(w, 3) ^ Bit(w, 1);
            int s2 = Bit(w, 10) ^ Bit(w, 9) ^ Bit(w, 6) ^ Bit(w, 5) ^ Bit(w, 2) ^ Bit(w, 1);
            int s4 = Bit(w, 8) ^ Bit(w, 7) ^ Bit(w, 6) ^ Bit(w, 5) ^ Bit(w, 0);
            int s8 = Bit(w, 4) ^ Bit(w, 3) ^ Bit(w, 2) ^ Bit(w, 1) ^ Bit(w, 0);
            int s = s1 + 2 * s2 + 4 * s4 + 8 * s8;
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
    setBytes_ = size_t(width - 20) * size_t(height - 26) - 4;
    lineBytes_ = size_t(width) * size_t(pixel_);
    dataLineBytes_ = size_t(width - 20) * size_t(pixel_);
    checksumOffset_ = (size_t(height - 26) * size_t(width) - 24) * size_t(pixel_);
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
    for (long i = 0; i < count; ++i)
        sink(work_.data());
}

void VideoTapeCoder::writeAlignFrame(const FrameSink& sink) {
    std::memset(work_.data(), 0, frameBytes_);
    std::memcpy(work_.data() + originOffset(), mark_.data(), mark_.size());
    sink(work_.data());
}

void VideoTapeCoder::blankFrameBuffers() {
    for (auto& b : bits_)
        std::memset(b.data(), 0, frameBytes_);
    pos_ = originOffset();
    lineEnd_ = pos_ + dataLineBytes_;
    dataEnd_ = pos_ + checksumOffset_;
    checksum_ = 0;
}

void VideoTapeCoder::encodeChecksum() {
    size_t at = originOffset() + checksumOffset_;
    for (int i = 3; i >= 0; --i, at += size_t(pixel_)) {
        uint16_t word = encodeHamming(uint8_t(checksum_ >> (8 * i)));
        for (int k = 0; k < kBits; ++k)
            if (word >> k & 1) std::memset(bits_[k].data() + at, 0xFF, 3);
    }
}

void VideoTapeCoder::writeFrameBuffers(const FrameSink& sink) {
    encodeChecksum();
    for (auto& b : bits_)
        sink(b.data());
}

void VideoTapeCoder::encodeBuffer(const void* data, size_t length, const FrameSink& sink) {
    const auto* in = static_cast<const uint8_t*>(data);
    const uint16_t* table = Tables().encode;
    blankFrameBuffers();
    uint8_t* bit[kBits];
    for (int k = 0; k < kBits; ++k)
        bit[k] = bits_[k].data();
    const size_t step = size_t(pixel_), skip = 20 * step;
    for (size_t i = 0; i < length; ++i) {
        if (pos_ == dataEnd_) {
            writeFrameBuffers(sink);
            blankFrameBuffers();
        } else if (pos_ == lineEnd_) {
            pos_ += skip;
            lineEnd_ = pos_ + dataLineBytes_;
        }
        unsigned word = table[in[i]];
        while (word) {
            int k = __builtin_ctz(word);
            uint8_t* p = bit[k] + pos_;
            p[0] = p[1] = p[2] = 0xFF;
            word &= word - 1;
        }
        pos_ += step;
        checksum_ += in[i];
    }
    writeFrameBuffers(sink);
}

void VideoTapeCoder::writeCopy(const void* data, size_t length, const FrameSink& sink) {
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
                if (std::memcmp(work_.data() + at, mark_.data(), mark_.size()) == 0) {
                    setOrigin(r, c);
                    return true;
                }
            }
    }
    failure_ = "Cannot align data segment.";
    return false;
}

bool VideoTapeCoder::readFrameBuffers(const FrameSource& source) {
    for (auto& b : bits_) {
        if (!source(b.data())) {
            failure_ = "Data segment ends before its last set.";
            return false;
        }
        normalizeFrameBuffer(b.data());
    }
    pos_ = originOffset();
    lineEnd_ = pos_ + dataLineBytes_;
    dataEnd_ = pos_ + checksumOffset_;
    checksum_ = 0;
    return true;
}

bool VideoTapeCoder::decodeChecksum() {
    size_t at = originOffset() + checksumOffset_;
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i, at += size_t(pixel_)) {
        unsigned word = 0;
        for (int k = 0; k < kBits; ++k)
            word |= unsigned(bits_[k][at] != 0) << k;
        stored = stored << 8 | decodeHamming(uint16_t(word));
    }
    if (stored == checksum_) return true;
    failure_ = "Invalid data segment checksum.";
    return false;
}

bool VideoTapeCoder::decodeBuffer(void* data, size_t length, const FrameSource& source) {
    failure_.clear();
    auto* out = static_cast<uint8_t*>(data);
    const uint8_t* table = Tables().decode;
    if (!readFrameBuffers(source)) return false;
    const uint8_t* bit[kBits];
    for (int k = 0; k < kBits; ++k)
        bit[k] = bits_[k].data();
    const size_t step = size_t(pixel_), skip = 20 * step;
    for (size_t i = 0; i < length; ++i) {
        if (pos_ == dataEnd_) {
            if (!decodeChecksum() || !readFrameBuffers(source)) return false;
        } else if (pos_ == lineEnd_) {
            pos_ += skip;
            lineEnd_ = pos_ + dataLineBytes_;
        }
        unsigned word = 0;
        for (int k = 0; k < kBits; ++k)
            word |= unsigned(bit[k][pos_] != 0) << k;
        uint8_t byte = table[word];
        out[i] = byte;
        checksum_ += byte;
        pos_ += step;
    }
    return decodeChecksum();
}

bool VideoTapeCoder::readCopy(void* data, size_t length, const FrameSource& source) {
    return alignFrames(source) && decodeBuffer(data, length, source);
}
