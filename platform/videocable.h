// A video cable: a one-way link carrying 8-bit UYVY frames of one size, each stamped with the
// frame clock's count when it was sent. It is a small file mapped MAP_SHARED (normally in the
// private run directory) holding a few frames in a ring, so the sender never waits for the
// receiver and the receiver asks for the frame of a count, or the latest. Neither end knows what
// sits at the other: a deck's output is the program's input cable and the reverse.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct VideoCableHeader;

class VideoCable {
public:
    // Frames the ring holds: a receiver a few frames behind still finds the one it asks for.
    static constexpr int kSlots = 8;

    VideoCable() = default;
    ~VideoCable();
    VideoCable(const VideoCable&) = delete;
    VideoCable& operator=(const VideoCable&) = delete;

    // Maps the cable at path for frames of width x height (width even), creating it when it is
    // missing. Refused (false, *why set) when the file is a symbolic link, not a regular file,
    // not the user's, or a cable of another frame size.
    bool Open(const std::string& path, int width, int height, std::string* why);
    void Close();
    bool IsOpen() const { return header_ != nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    size_t FrameBytes() const { return size_t(width_) * size_t(height_) * 2; }

    // Sends one frame of UYVY (FrameBytes() bytes, top line first) stamped with count, with the
    // timecode it carries (a deck's picture comes with the tape's timecode, as VITC or ancillary
    // timecode does: a word of the sender's, 0 or more; -1 for none).
    void Send(uint64_t count, const void* uyvy, int code = -1);
    // Copies the frame stamped count into uyvy (its timecode into *code, -1 for none): true
    // when the ring still holds it whole.
    bool Receive(uint64_t count, void* uyvy, int* code = nullptr) const;
    // Copies the latest frame stamped at or below count: its stamp into *stamp (and its
    // timecode into *code); false when the cable carried nothing yet (or nothing that old is
    // left).
    bool ReceiveAtOrBefore(uint64_t count, void* uyvy, uint64_t* stamp, int* code = nullptr) const;
    // The stamp of the last frame sent, and whether any was.
    bool LastStamp(uint64_t* stamp) const;
    // Until a frame stamped stamp or later has been sent, at most timeoutSeconds: whether one
    // has. Every frame sent wakes the wait at once, so a receiver in step with its sender loses
    // no time to polling.
    bool WaitForStamp(uint64_t stamp, double timeoutSeconds) const;

    // A receiver that must see every frame holds the cable, taking frames from count on, and
    // says which it has taken; closing the cable lets go. One holder at a time: the last to
    // hold it (an earlier holder's release leaves it held). Senders never wait on their own; one
    // that keeps in step with its receiver (a simulated device on a stepped clock, whose frames of
    // a clock jump come at once) asks WaitForReceiver before each frame.
    void HoldFrom(uint64_t count);
    void Took(uint64_t count);
    void Release();
    // Until sending a frame stamped count overwrites none the holder has not taken (at once
    // when nobody holds the cable, or its holder's process is gone), at most timeoutSeconds:
    // whether it may send without losing one.
    bool WaitForReceiver(uint64_t count, double timeoutSeconds) const;

private:
    bool CopySlot(int slot, uint64_t want, void* uyvy, int* code) const;

    VideoCableHeader* header_ = nullptr;
    unsigned char* frames_ = nullptr;
    size_t mapped_ = 0;
    int width_ = 0, height_ = 0;
    uint64_t hold_ = 0; // this end's hold, while it holds the cable
};

// Rec. 601 conversions between 8-bit RGB (three bytes a pixel) and UYVY, width even: each pair
// of pixels shares the average of their colour differences.
void RgbToUyvy(const unsigned char* rgb, int width, int height, unsigned char* uyvy);
void UyvyToRgb(const unsigned char* uyvy, int width, int height, unsigned char* rgb);

} // namespace platform
