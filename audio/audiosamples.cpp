/*
 * Moves 16-bit samples between a caller's buffer and the framestore data frames listed in a clip's
 * core record, and fills the playback buffer from a clip's track. Reading and writing both turn a
 * sample position into a byte position, then into a table index and an offset in that frame, and
 * convert between native and big-endian order. Writing grows the table through AudioAllocDataFrame
 * and then copies the frame numbers back to a recorded clip. AudioLoadTrack computes a tone itself
 * and takes a stored track through the same read path, leaving its result in AudioState and
 * AudioSlip.
 */
#include "audio/audiosamples.h"

#include "audio/audioarchive.h"
#include "audio/audioconfig.h"
#include "audio/audioplay.h"
#include "clip/MoAudio.h"
#include "clip/cliphooks.h"
#include "clip/softclip.h"
#include "framestore/framerefs.h"
#include "platform/byteorder.h"
#include "reels/reels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

int (*AudioAllocDataFrame)() = allocFreeFrame;

namespace {

ClipRecord* CoreRecord(MoClip* audio) {
    if (!audio || !ClipHooks.clipStruct) return nullptr;
    short reel = 0, pos = 0;
    return ClipHooks.clipStruct(audio, &reel, &pos);
}

void KeepRecordedListInStep(MoClip* audio, const ClipRecord* rec) {
    if (auto* r = dynamic_cast<MoARecord*>(audio)) {
        r->dataFrames.resize(size_t(rec->Frames));
        for (int i = 0; i < rec->Frames; ++i)
            r->dataFrames[size_t(i)] = rec->table[i].No;
    }
}

} // namespace

int AudioClipReadSamples(MoClip* audio, int64_t position, void* buffer, int samples) {
    ClipRecord* rec = CoreRecord(audio);
    const size_t d = AudioDataFrames.payload();
    if (!rec || !buffer || samples < 0 || position < 0 || d < 2) return -1;
    auto* out = static_cast<int16_t*>(buffer);
    std::vector<uint8_t> work(d);
    int done = 0;
    int loaded = -1;
    while (done < samples) {
        // With a payload of 64, sample 40 starts at byte 80: index 1 of the table, offset 16.
        const int64_t byte = (position + done) * 2;
        const int64_t index = byte / int64_t(d);
        if (index >= rec->Frames) break;
        // The frame in work is kept between passes, so a run of samples inside it costs one read.
        if (index != loaded) {
            if (AudioDataFrames.read(work.data(), rec->table[index].No) != 0)
                return done ? done : -1;
            loaded = int(index);
        }
        // A sample may straddle two frames when the payload is odd.
        const size_t at = size_t(byte % int64_t(d));
        uint8_t bytes[2];
        bytes[0] = work[at];
        if (at + 1 < d) {
            bytes[1] = work[at + 1];
        } else {
            if (index + 1 >= rec->Frames ||
                AudioDataFrames.read(work.data(), rec->table[index + 1].No) != 0)
                break;
            loaded = int(index + 1);
            bytes[1] = work[0];
        }
        out[done++] = int16_t(platform::GetBE16(bytes));
    }
    return done;
}

int AudioClipWriteSamples(MoClip* audio, int64_t position, const void* buffer, int samples) {
    ClipRecord* rec = CoreRecord(audio);
    const size_t d = AudioDataFrames.payload();
    if (!rec || !buffer || samples < 0 || position < 0 || d < 2) return -1;
    const auto* in = static_cast<const int16_t*>(buffer);
    std::vector<uint8_t> work(d);
    int done = 0;
    while (done < samples) {
        const int64_t byte = (position + done) * 2;
        const int64_t index = byte / int64_t(d);
        const size_t at = size_t(byte % int64_t(d));
        if (index >= rec->Frames) {
            const int f = AudioAllocDataFrame();
            if (f < 0) break;
            ClipAllocateFrames(rec, 1);
            ClipFramePtr->No = f;
            // work still holds the frame of the pass before; without the clearing, its bytes would
            // stay behind the last sample of the new frame.
            std::fill(work.begin(), work.end(), 0);
        } else if (AudioDataFrames.read(work.data(), rec->table[index].No) != 0) {
            break;
        }
        // Whole samples of this frame; one straddling its end is written on the next pass.
        int k = 0;
        size_t p = at;
        // With a payload of 63, samples 0 to 30 fill bytes 0 to 61. Sample 31 then finds one byte
        // left: its high byte goes to offset 62, its low byte to offset 0 of the next frame.
        while (done + k < samples && p + 2 <= d) {
            platform::PutBE16(work.data() + p, uint16_t(in[done + k]));
            p += 2;
            ++k;
        }
        if (k == 0 && p + 1 == d) {
            uint8_t bytes[2];
            platform::PutBE16(bytes, uint16_t(in[done]));
            work[p] = bytes[0];
            if (AudioDataFrames.write(work.data(), rec->table[index].No) != 0) break;
            std::vector<uint8_t> next(d, 0);
            if (index + 1 >= rec->Frames) {
                const int f = AudioAllocDataFrame();
                if (f < 0) break;
                ClipAllocateFrames(rec, 1);
                ClipFramePtr->No = f;
            } else if (AudioDataFrames.read(next.data(), rec->table[index + 1].No) != 0) {
                break;
            }
            next[0] = bytes[1];
            if (AudioDataFrames.write(next.data(), rec->table[index + 1].No) != 0) break;
            // Counted once both halves are written, so a failure between them leaves the sample
            // out of the answer.
            ++done;
            continue;
        }
        if (AudioDataFrames.write(work.data(), rec->table[index].No) != 0) break;
        done += k;
    }
    // Reached after a break too, since a write cut short may already have added frames to the
    // table.
    KeepRecordedListInStep(audio, rec);
    return done;
}

int64_t AudioLoadTrack(MoClip* clip) {
    // Cleared before any return, so a failed load leaves no count or slip of an earlier clip.
    AudioState.AudioNumSamples = 0;
    AudioSlip = 0;
    MoClip* track = clip ? getSoftAudioClip(clip) : nullptr;
    if (!AudioState.AudioBuffer) return 0;
    if (auto* tone = dynamic_cast<MoATone*>(track)) {
        // A tone's samples are made from the start, whatever was read of it before.
        const AudioParams& p = tone->getParams();
        const int64_t n = std::min<int64_t>(tone->getSamples(), AudioState.AudioBufferSize / 2);
        if (p.inputRate <= 0 || p.channels < 1 || n <= 0) return 0;
        const double amplitude = std::clamp(tone->level, 0.0, 1.0) * 32767.0;
        const double step = 2.0 * M_PI * tone->frequency / p.inputRate;
        // The whole-number division i / channels gives the channels of one moment the same value.
        // At 48000 Hz stereo, a 1000 Hz tone of level 0.5 first peaks at i = 24: 16383.5, rounded
        // to 16384.
        for (int64_t i = 0; i < n; ++i)
            AudioState.AudioBuffer[i] =
                int16_t(std::lround(amplitude * std::sin(step * double(i / p.channels))));
        AudioState.AudioNumSamples = n;
        AudioSlip = getSoftAudioSlip(clip);
        return n;
    }
    auto* source = dynamic_cast<MoASource*>(track);
    if (!source) return 0;
    const int64_t room = AudioState.AudioBufferSize / 2;
    const int64_t want = std::min<int64_t>(source->getSamples(), room);
    int64_t held = 0;
    while (held < want) {
        // The read takes an int count, so a long track goes in pieces of at most 1048576 samples.
        const int piece = int(std::min<int64_t>(want - held, 1 << 20));
        const int got = AudioClipReadSamples(track, held, AudioState.AudioBuffer + held, piece);
        if (got <= 0) break;
        held += got;
    }
    if (held < want) return 0;
    AudioState.AudioNumSamples = held;
    AudioSlip = getSoftAudioSlip(clip);
    return held;
}
