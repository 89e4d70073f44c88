// The simulated deck's sound: its two audio tracks (A1 and A2, 48 kHz, 16 bits) kept beside the
// tape's frames on the deck's own frame clock, and the audio cables it records from and plays
// into. A sound is locked to the frame the head is on when its samples arrive (or, playing, when
// they are heard): tape frame k's sound is the pairs from k x 48000 / rate on, and a stream's
// pieces follow one another without a gap as long as they keep within a few milliseconds of
// the head, as a deck's audio locked to its video reference does.
//
// Cables: "alsa:PCM" is an ALSA PCM (a private sound server's null sink or its monitor through
// the pulse plug-in; 48 kHz stereo), "file:PATH" a raw stream of 16-bit big-endian samples in a
// file that grows in real time, read from its end as it grows (an input of CHANNELS channels,
// "file:PATH,CHANNELS", the first two taken) or appended at the pace of the clock (an output,
// stereo).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

constexpr int kDeckAudioRate = 48000;

// The pair of the tracks at a tape position (frames from the tape's first frame, fractional).
int64_t DeckAudioPair(double frames, bool pal);

class DeckAudioTracks {
public:
    // n pairs (left A1, right A2) from pair `at`, onto the tracks of mask (1 A1, 2 A2).
    void Put(int64_t at, const int16_t* pairs, int64_t n, int mask);
    // n pairs from `at`; what was never recorded is silence.
    void Get(int64_t at, int16_t* pairs, int64_t n) const;
    // Pairs ever recorded (either track).
    int64_t Recorded() const;
    // The tracks kept in a file beside the tape's frames: raw 16-bit little-endian pairs from
    // the tape's first frame on (sparse where nothing was recorded). Load answers false when the
    // file is there but cannot be read; a missing file is empty tracks.
    bool Load(const std::string& path);
    bool Save(const std::string& path) const;

private:
    static constexpr int64_t kBlock = 48000; // pairs a block
    std::map<int64_t, std::vector<int16_t>> blocks_;
    int64_t recorded_ = 0;
    mutable std::mutex lock_;
};

// Where each piece of a stream goes on the tracks: at the head's pair for its first sample when
// the stream starts or has strayed more than `tolerance` pairs from it, else straight after the
// piece before.
class DeckAudioLock {
public:
    explicit DeckAudioLock(int64_t tolerance) : tolerance_(tolerance) {}
    int64_t Place(int64_t head, int64_t n) {
        if (next_ == kNone || next_ - head > tolerance_ || head - next_ > tolerance_) next_ = head;
        const int64_t at = next_;
        next_ += n;
        return at;
    }
    void Break() { next_ = kNone; }

private:
    static constexpr int64_t kNone = INT64_MIN;
    int64_t next_ = kNone, tolerance_;
};

// What reaches the deck's audio input.
class DeckAudioIn {
public:
    virtual ~DeckAudioIn() = default;
    // Up to `most` pairs into `pairs` (waiting at most a tenth of a second for some):
    // how many, and the monotonic time at which the first of them arrived.
    virtual int Read(int16_t* pairs, int most, double* firstAt) = 0;
};

// What the deck's audio output carries.
class DeckAudioOut {
public:
    virtual ~DeckAudioOut() = default;
    // Waits until the output takes more (a tenth of a second at most: 0), then: how many pairs
    // it takes now and the monotonic time at which the first of them will be heard.
    virtual int Room(double* heardAt) = 0;
    // n pairs, as Room allowed; silent: the cable carries nothing for them (a file stream gets
    // no bytes, a sound card sends zeros).
    virtual void Write(const int16_t* pairs, int n, bool silent) = 0;
};

// The cables named as the deck's options take them; null with the reason when one cannot be
// opened.
std::unique_ptr<DeckAudioIn> OpenDeckAudioIn(const std::string& cable, std::string* why);
std::unique_ptr<DeckAudioOut> OpenDeckAudioOut(const std::string& cable, std::string* why);

} // namespace sim
