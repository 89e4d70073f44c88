// Audio parameters, tracks and audio clips.
#include "clip/MoAudio.h"
#include "clip/cliphooks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "clip/morecord.h"

namespace {
// One less than the label size, which leaves 31 characters.
constexpr unsigned kLabelMax = MO_TRACK_LABEL_SIZE - 1;
constexpr uint32_t kMaxDataFrames = 1u << 24;
// Far beyond any recording, and small enough that a byte size never overflows.
constexpr int64_t kMaxSamples = int64_t(1) << 48;
} // namespace

// MoAudio::read relies on this to refuse a record; setParams stores what it is given without
// asking.
bool audioParamsUsable(const AudioParams& p) {
    return p.channels >= 1 && p.channels <= 64 && p.width >= 1 && p.width <= 8;
}

void audioCopyAudioParams(const AudioParams* src, AudioParams* dst) {
    if (src && dst) *dst = *src;
}

AudioParams audioDefaultParams() {
    AudioParams p{};
    p.channels = 2;
    p.queueSize = 100000;
    p.sampFmt = 1;
    p.width = 2;
    p.floatMax = 1.0;
    p.inputRate = p.outputRate = 48000;
    return p;
}

// ---- MoTrack ------------------------------------------------------------------------------

MoTrack::MoTrack(MoClip* clip, const char* label, int slip_, int window_, int sync_)
    : slip(slip_), window(window_), sync(sync_), clip_(clip) {
    // Goes through setLabel so that a label given here is cut to the same limit as a later one.
    setLabel(label);
}

void MoTrack::setLabel(const char* label) {
    label_ = label ? label : "";
    if (label_.size() > kLabelMax) label_.resize(kLabelMax);
}

PbError MoTrack::write(PoOutput& out) {
    moWriteBase<PoBase>(out, *this, kVersion);
    clip_.save(out, 1);
    // read() takes these fields back in exactly this order, so a change here needs the same change
    // there and a new version.
    out << label_.c_str() << int32_t(slip) << int32_t(window) << int32_t(sync);
    return 0;
}

PbError MoTrack::read(PoInput& in) {
    MoRecordReader r(in, *this, "MoTrack", kVersion);
    if (!r.started()) return 1;
    clip_ = static_cast<MoClip*>(nullptr);
    r.pointer(clip_);
    r.text(label_, kLabelMax);
    // The fields are 32 bits wide in the stream, so they are read into variables of that width and
    // then copied to the int members.
    int32_t s = 0, w = 0, y = 0;
    r >> s >> w >> y;
    slip = s;
    window = w;
    sync = y;
    return r.finish() ? 0 : 1;
}

// ---- MoAudio ------------------------------------------------------------------------------

MoAudio::MoAudio() : params_(audioDefaultParams()) {}

PoString MoAudio::archiveAudio() {
    return PoString("");
}

int64_t MoAudio::getByteSize() {
    return 0;
}

void MoAudio::restoreAudio(const PoString&) {}

int MoAudio::readSamples(void*, int) {
    return -1;
}

int MoAudio::writeSamples(const void*, int) {
    return -1;
}

PbError MoAudio::write(PoOutput& out) {
    moWriteBase<MoClip>(out, *this, kVersion);
    const AudioParams& p = params_;
    out << p.channels << p.queueSize << p.sampFmt << p.width << p.floatMax << p.inputSource
        << p.leftInputAtten << p.rightInputAtten << p.inputRate << p.outputRate << p.leftSpeakerGain
        << p.rightSpeakerGain << p.monitorCtl << p.leftMonitorAtten << p.rightMonitorAtten;
    // int64_t is long on some platforms and long long on others; the cast picks the same stream
    // operator on both, matching the long long that read() uses.
    out << (long long)samples_;
    return 0;
}

PbError MoAudio::read(PoInput& in) {
    MoRecordReader r(in, *this, "MoAudio", kVersion);
    if (!r.started()) return 1;
    // Fields are read into a copy, so a record that is cut short or refused leaves params_ and
    // samples_ as they were.
    AudioParams p = params_;
    long long n = 0;
    r >> p.channels >> p.queueSize >> p.sampFmt >> p.width >> p.floatMax >> p.inputSource >>
        p.leftInputAtten >> p.rightInputAtten >> p.inputRate >> p.outputRate >> p.leftSpeakerGain >>
        p.rightSpeakerGain >> p.monitorCtl >> p.leftMonitorAtten >> p.rightMonitorAtten >> n;
    if (!r.finish()) return 1;
    // With at most 2^48 samples of at most 8 bytes, the byte size stays within 2^51 and fits an
    // int64_t.
    if (!audioParamsUsable(p) || n < 0 || n > kMaxSamples) {
        in.fault(false, "MoAudio record of %d channels, %d bytes a sample, %lld samples",
                 p.channels, p.width, n);
        return 1;
    }
    params_ = p;
    samples_ = n;
    return 0;
}

// ---- MoASource ----------------------------------------------------------------------------

PoString MoASource::archiveAudio() {
    // getName answers null for an unnamed clip, which becomes an empty string here.
    const char* n = getName(0);
    return PoString(n ? n : "");
}

int MoASource::readSamples(void* buffer, int bytes) {
    if (!buffer || bytes < 0 || !ClipHooks.audioReadSamples) return -1;
    // Can be negative when setSamples has lowered the count below the read position; that is then
    // treated as the end.
    const int64_t left = getSamples() - position_;
    // Counts two bytes a sample, so a buffer of 7 bytes asks for 3 samples.
    const int n = int(std::min<int64_t>(bytes / 2, left < 0 ? 0 : left));
    if (n == 0) return 0;
    const int got = ClipHooks.audioReadSamples(this, position_, buffer, n);
    // Moves on only by what the hook delivered, so the next call resumes after a short read; a
    // negative answer leaves the position alone.
    if (got > 0) position_ += got;
    return got;
}

int MoASource::writeSamples(const void* buffer, int samples) {
    if (!buffer || samples < 0 || !ClipHooks.audioWriteSamples) return -1;
    // Writing starts at the current sample count, that is at the end, and the count grows only by
    // what the hook accepted. The read position does not move.
    const int put = ClipHooks.audioWriteSamples(this, getSamples(), buffer, samples);
    if (put > 0) setSamples(getSamples() + put);
    return put;
}

int64_t MoASource::getByteSize() {
    // One second of the default stereo parameters is 96000 samples of 2 bytes, or 192000 bytes:
    // the channels are already in the sample count.
    return getSamples() * getParams().width;
}

void MoASource::restoreAudio(const PoString& name) {
    // Flag 0 leaves the default name for new clips unchanged.
    rename(name.text(), 0);
}

PbError MoASource::write(PoOutput& out) {
    moWriteBase<MoAudio>(out, *this, kVersion);
    return 0;
}

PbError MoASource::read(PoInput& in) {
    // There are no fields of its own to read, but the nested base record must still be consumed
    // and the end of this one checked.
    return MoRecordReader(in, *this, "MoASource", kVersion).finish() ? 0 : 1;
}

// ---- MoAFile ------------------------------------------------------------------------------

void MoAFile::setPath(const char* path) {
    path_ = path ? path : "";
    // read() applies the same limit, so a longer path must not get into a record.
    if (path_.size() > kMaxPath) path_.resize(kMaxPath);
    touch();
}

PbError MoAFile::write(PoOutput& out) {
    moWriteBase<MoASource>(out, *this, kVersion);
    out << path_.c_str();
    return 0;
}

PbError MoAFile::read(PoInput& in) {
    MoRecordReader r(in, *this, "MoAFile", kVersion);
    if (!r.started()) return 1;
    r.text(path_, kMaxPath);
    return r.finish() ? 0 : 1;
}

// ---- MoARecord ----------------------------------------------------------------------------

PbError MoARecord::write(PoOutput& out) {
    moWriteBase<MoASource>(out, *this, kVersion);
    out << uint32_t(dataFrames.size());
    for (int32_t f : dataFrames)
        out << f;
    return 0;
}

PbError MoARecord::read(PoInput& in) {
    MoRecordReader r(in, *this, "MoARecord", kVersion);
    if (!r.started()) return 1;
    uint32_t n = 0;
    // Each number takes 4 bytes, so the input's size limits the count too: 400 bytes can hold no
    // more than 100. A false count is refused before the list is allocated.
    if (!r.count(n, std::min<uint32_t>(kMaxDataFrames, uint32_t(in.size()) / 4))) return 1;
    dataFrames.assign(n, 0);
    for (uint32_t i = 0; i < n; ++i)
        r >> dataFrames[i];
    return r.finish() ? 0 : 1;
}

// ---- MoATone ------------------------------------------------------------------------------

int64_t MoATone::getByteSize() {
    return getSamples() * getParams().width;
}

int MoATone::readSamples(void* buffer, int bytes) {
    const AudioParams& p = getParams();
    // The rate and the channel count are both divisors below, so zero must be refused here.
    if (!buffer || bytes < 0 || p.inputRate <= 0 || p.channels < 1) return -1;
    int64_t left = getSamples() - position_;
    int n = int(std::min<int64_t>(bytes / 2, left < 0 ? 0 : left));
    auto* out = static_cast<int16_t*>(buffer);
    // level is a public field that can hold anything, so it is clamped to keep the peak inside 16
    // bits: 0.5 gives 16383.5.
    double amplitude = std::clamp(level, 0.0, 1.0) * 32767.0;
    for (int i = 0; i < n; ++i) {
        // Samples are interleaved, so in stereo samples 6 and 7 both belong to frame 3 and get the
        // same value. Counting from position_ keeps the wave continuous from one read to the next.
        int64_t frame = (position_ + i) / p.channels;
        double t = double(frame) / p.inputRate;
        out[i] = int16_t(std::lround(amplitude * std::sin(2.0 * M_PI * frequency * t)));
    }
    position_ += n;
    return n;
}

PbError MoATone::write(PoOutput& out) {
    moWriteBase<MoAudio>(out, *this, kVersion);
    out << frequency << level;
    return 0;
}

PbError MoATone::read(PoInput& in) {
    MoRecordReader r(in, *this, "MoATone", kVersion);
    if (!r.started()) return 1;
    double f = frequency, l = level;
    r >> f >> l;
    if (!r.finish()) return 1;
    // The finite checks are needed because NaN makes each of the range comparisons false and would
    // slip through.
    if (!std::isfinite(f) || !std::isfinite(l) || f < 0 || l < 0 || l > 1) {
        in.fault(false, "MoATone record of %g Hz at level %g", f, l);
        return 1;
    }
    // Assigned only once the whole record has passed, so a refused one leaves the tone unchanged.
    frequency = f;
    level = l;
    return 0;
}
