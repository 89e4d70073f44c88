// Timecodes: frame-code modes, the conversions between frame counts, fields and texts, and the
// persistent Timecode (a frame count with its mode).
//
// A mode is 25 (PAL), 30, 24, or -1 for 30 drop-frame, which is written with ";". Drop-frame
// skips the labels ;00 and ;01 at the start of every minute that is not a multiple of ten, so
// that a day of labels keeps pace with 29.97 frames a second. Counts never wrap; the fields a
// count is shown as do, at 24 hours (a count below 0 shows as the time that many frames before
// midnight), and texts of negative counts carry a leading "-". Counts are ints: a sum that
// would leave their range stops at its end.
//
// Texts read "hh:mm:ss:ff": up to four numbers of one or two digits, each pair separated by one
// of ":", ";", "." or ",", with an optional leading "-" and surrounding blanks; fields left out
// at the end read 0. Anything else is refused: the TC* readers raise error 339 naming the text,
// TCstringParse and Timecode::set_string answer false and change nothing.
#pragma once

#include <cstdint>

#include "clip/moclasses.h"
#include "clip/morecord.h"
#include "persist/PoBase.h"

enum FrameCodeModes : int {
    FCM_UNSET = 0, // in numeric records: not yet chosen
    FCM_24 = 24,
    FCM_25 = 25,
    FCM_30 = 30,
    FCM_30_DROP = -1,
};

// The mode for the video standard: 30 under NTSC (525 lines), else 25.
int GetDefaultFCM();
// The mode when it fits the video standard (PAL: 25, 24; NTSC: 30, -1, 24), else the default.
int ValidateFCM(int mode);
// Frames a second counted in a mode (30 for drop-frame); an unknown mode counts as the default.
int TCRate(int mode);
// Frames in 24 hours of labels in a mode.
int TCFramesPerDay(int mode);

// The count of a label. In drop-frame a dropped label (;00 or ;01 of a minute that is not a
// multiple of ten) counts as the next label that exists (;02).
int TCIntsToFrames(int hours, int minutes, int seconds, int frames, int mode);
// The label of a count, hours wrapped at 24.
void TCFramesToInts(int count, int* hours, int* minutes, int* seconds, int* frames, int mode);
// Adds n frames to a label in place; answers the new count (not wrapped).
int TCIntsAddDuration(int* hours, int* minutes, int* seconds, int* frames, int mode, int n);

// Reads a text strictly (rules above). *fields gets the four numbers, *negative the sign and
// *dropSeparator whether any separator was ";". False for a text that is not a timecode.
bool TCstringParse(const char* text, int fields[4], bool* negative, bool* dropSeparator);

// The count of a text in a mode; raises error 339 for a text that is not a timecode.
int TCstringFrames(const char* text, int mode);
// Writes the text of a count: "%.2d:%.2d:%.2d:%.2d" (";" in drop-frame), "-" first when
// negative. buffer holds at least TC_STRING_SIZE bytes. Answers the buffer.
constexpr int TC_STRING_SIZE = 16;
char* TCframesString(int count, int mode, char* buffer);
// Frames from the first text to the second, negative when the second is earlier.
int TCstringGetLength(const char* from, const char* to, int mode);
// Adds n frames to the text in place and writes it back normalised; answers the new count.
// text holds at least TC_STRING_SIZE bytes.
int TCstringAddLength(char* text, int n, int mode);
// Adds the count of b to the text a in place, normalised; answers the new count.
int TCstringAddTCstring(char* a, const char* b, int mode);
// Reads the two-digit fields at columns 0, 3, 6 and 9; raises error 339 when any is not two
// digits or the text is shorter.
void TCstringTCuchar(const char* text, unsigned char* hours, unsigned char* minutes,
                     unsigned char* seconds, unsigned char* frames);

// The value record of an integer item: value, range, and the step of the plus and minus
// buttons, the arrow keys and dragging (a float, also for integers). The keypad edits it.
struct NumericRecord {
    int32_t value;
    int32_t minimum;
    int32_t maximum;
    float increment;
};
static_assert(sizeof(NumericRecord) == 16, "four words, as every integer item reads them");

// The numeric entry of the frames a second used for timecodes: value 30, range 1 to 100; -1
// takes the video rate. Saved with the user state.
extern NumericRecord FramesPerSecondNumeric;

// A timecode object: a frame count and a mode. Its record (class 104), after the base record:
//   int32 version (1), int32 frames, int32 mode.
class Timecode : public PoBase {
public:
    static constexpr int kClassId = MB_CLASS_TIMECODE;
    static constexpr int kVersion = 1;

    Timecode();
    Timecode(int frames, int mode);
    Timecode(const Timecode& other);
    Timecode& operator=(const Timecode& other);

    // Reads a text in a mode (validated first); ";" makes it drop-frame, and drop-frame with
    // only ":" separators becomes 30. False, and nothing changed, for a text that does not read.
    bool set_string(const char* text, int mode);
    // The text form into buffer (TC_STRING_SIZE bytes); answers the buffer.
    char* to_string(char* buffer) const;

    int get_frames() const { return frames_; }
    void set_frames(int frames) { frames_ = frames; }
    int get_fcm() const { return mode_; }
    void set_fcm(int mode) { mode_ = mode; }

    // Sums and differences of counts, in this timecode's mode.
    Timecode operator+(const Timecode& o) const { return Timecode(frames_ + o.frames_, mode_); }
    Timecode operator-(const Timecode& o) const { return Timecode(frames_ - o.frames_, mode_); }
    Timecode operator+(int n) const { return Timecode(frames_ + n, mode_); }
    Timecode operator-(int n) const { return Timecode(frames_ - n, mode_); }

    MO_PERSISTENT_CLASS(PoBase);

private:
    int frames_ = 0;
    int mode_;
};

inline constexpr PoCreateFunction createTimecode = moCreate<Timecode>;
inline constexpr PoReadFunction readTimecode = moRead<Timecode>;
