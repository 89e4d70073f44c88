// The simulated deck's machine: a tape of frames with timecodes under a transport that moves in
// real time, and the device side of the serial deck protocol. Each command block is answered
// strictly: a block is taken by the length in its first byte's low nibble, a wrong checksum or
// an unknown command gets the refusal (11 12 and the error bits), never an action. Faults a
// test asks for (refusals, stray bytes, silence, cut and malformed replies) apply to the next
// replies. The pseudo-terminal, the control socket and the clock are the program's
// (deck_main.cpp); this part is plain, so that new commands, faults and tapes are easy to add.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

class DeckMachine {
public:
    // pal: 25 frames a second, else NTSC at 30 drop-frame labels; the tape holds length frames
    // from the timecode count start.
    DeckMachine(bool pal, int start, int length);

    // What the deck answers to one whole block (its checksum last) at time now (seconds); empty
    // for no answer.
    std::string Handle(const std::string& block, double now);
    // The transport's progress up to now.
    void Advance(double now);
    // Locks the transport to house sync: ticks at origin + k / rate seconds. Play then starts
    // with the head's frame changing at the ticks, as a deck locked to reference does, so that a
    // time reply anywhere between two ticks names the frame sent at the first of them.
    void LockTo(double origin, double rate) {
        syncOrigin_ = origin;
        syncRate_ = rate;
    }
    // The transport's time starts again at now (a clock that changed mode): the head stays
    // where it is, a cue under way arrives at once.
    void Rebase(double now);
    // The head's timecode count at the moment t, which may be a little before the last advance
    // (a tick the video side wakes late for); the machine is not moved.
    int PositionAt(double t) const;
    // The same with the fraction of the frame the head is into at t: where a sound heard at t
    // lies on the tape.
    double ExactAt(double t) const;
    // The audio tracks an edit records (1 A1, 2 A2), from the edit preset.
    int AudioTracksArmed() const { return editPreset_ & 0x03; }
    // Whether the transport plays forward at play speed, the tape's sound then playing out.
    bool PlayingAtSpeed() const { return cassette_ && mode_ == PLAYING && speed_ == 1; }

    // The status data bytes D0..D12 as the deck reports them now.
    void StatusBytes(uint8_t d[13]) const;
    // The timecode count at the head now, and the field (0 or 1).
    int Position() const;
    int Field() const;
    // The head's count with its fraction: where a test locks its frame clock to the transport.
    double Exact() const { return start_ + position_; }
    // The time reply's four BCD bytes of a count (frames, seconds, minutes, hours) with the
    // drop-frame bit (NTSC) and the field bit.
    void TimeBytes(int count, int field, uint8_t out[4]) const;

    // The control socket's requests.
    void SetCassette(bool in);
    void SetLocal(bool on) { local_ = on; }
    void SetRecordInhibit(bool on) { inhibit_ = on; }
    void CueNow(int count); // at count, still, cue complete
    // REFUSE: a negative acknowledgement to commands only, the sense requests answered.
    enum Fault { NONE, NAK, STRAY, SILENCE, SHORT, MALFORMED, REFUSE };
    void InjectFault(Fault f, int count) {
        fault_ = f;
        faultCount_ = count;
    }
    double Speed() const { return speed_; }
    // What the output cable carries: the input in EE, else the tape frame at the head.
    bool Ee() const { return ee_; }
    bool CassetteIn() const { return cassette_; }
    int Start() const { return start_; }
    int Length() const { return length_; }
    // True while the head records its input: edit on and playing, inside the in and out points
    // that are set.
    bool Recording() const { return RecordingAt(Position()); }
    // Whether the tape frame count is recorded now: edit on and playing, count inside the in
    // and out points (the out point's frame is not). A frame recorded a tick late is judged at
    // its own count, so that neither the frame before the in point nor the last one is wrong.
    bool RecordingAt(int count) const;
    bool Pal() const { return pal_; }

private:
    std::string Reply(const std::string& block, double now);
    std::string Fault(const std::string& reply);
    void SetSpeed(double speed, double now, int mode);
    int Count(const uint8_t* bcd) const; // four BCD bytes, frames first

    bool pal_;
    int start_, length_;
    double position_;  // frames from the tape's start, fractional
    double speed_ = 0; // play speeds a second
    double last_ = -1; // time of the last advance
    enum Mode {
        STOPPED,
        PLAYING,
        STILL,
        FAST,
        JOGGING,
        VARIABLE,
        SHUTTLING,
        CUEING
    } mode_ = STOPPED;
    bool forward_ = true;
    bool cassette_ = true, local_ = false, inhibit_ = false;
    bool standby_ = true, ee_ = false, autoMode_ = false, edit_ = false, cueComplete_ = false;
    uint8_t editPreset_ = 0;
    // An auto edit records between the in and out points on its own, edit mode or not, until
    // the transport is stopped, stilled or cued.
    bool autoEditing_ = false;
    int in_ = -1, out_ = -1, preroll_ = 0, cueTarget_ = 0;
    double cueArrives_ = 0;
    double syncOrigin_ = 0, syncRate_ = 0;
    // The last change of speed: when, the position then and the speed before, so that the head
    // can be placed at a moment just before the change.
    double changedAt_ = -1, positionBefore_ = 0, speedBefore_ = 0;
    enum Fault fault_ = NONE;
    int faultCount_ = 0;
};

// The refusal of a block: 11 12, the error bits, the checksum.
std::string DeckNak(uint8_t errorBits);

} // namespace sim
