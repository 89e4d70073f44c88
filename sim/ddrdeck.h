// sim-recorder's deck side (ddrdeck.cpp): the transport every recorder family shares. The
// recorder plays the frame of its store at its position on its output cable, at the frame
// clock, and records its input cable into the store when told to record; loops and numbered
// segments bound its play. The families' command languages (ddrtextline.cpp, ddrkeypanel.cpp,
// ddrlogin.cpp, ddrfield.cpp) act on it; the control socket reads its state and arms the faults
// of its command lines.
#pragma once

#include <functional>
#include <string>
#include <termios.h>

namespace ddrdeck {

struct Setup {
    int frames = 100;
    int frameBytes = 720 * 576 * 2;
    int width = 720, height = 576;
    int storeFd = -1;
    std::string dir;   // without a store: the frame directory, one file a frame named by its number
    std::string clock; // the frame clock file (empty: real time, 25 frames a second)
    std::string videoOut; // the output cable (empty: none)
    std::string videoIn;  // the input cable recorded from (empty: black frames)
    void (*log)(int connection, const char* text) = nullptr;
};
// Starts the transport's clock thread; false with *why.
bool Start(const Setup& setup, std::string* why);

// Transport commands; a frame outside the store is refused (false), nothing done.
bool GoTo(int frame);
void Play(double speed); // 0 still, negative reverse
void Stop();
bool Jog(int steps);
// count frames from the position on, one a clock frame, from the first frame after the
// command; the recorder then stands on the frame after the last one recorded. Refused at the
// disk's end once its last frame is recorded.
bool Record(int count);
bool Loop(int first, int last);
void LoopOn(bool on);
bool DefineSegment(int number, int first, int last, double speed);
bool ClearSegment(int number);
bool HasSegment(int number);
bool GoSegment(int number); // plays the segment from its first frame, stopping at its last
void SegmentsOn(bool on);
int Segment(); // the segment chosen (0: none)
void Input(int input);
void Reference(int reference);
int Position();
int Frames();

// A fault due on the command line about to be answered, counted once a command line: "" none,
// "mute" (no reply at all), "cut" (half the reply), "long" (the reply and more than asked),
// "hangup" (the line or connection dropped in the middle of the command).
std::string NextCommandFault();
// The text the next "where" is to be answered with instead of the position ("" none), taken
// once.
std::string TakeSaid();

// A control line meant for the deck: its answer ("" when it is not one of these).
//   state               "ok position P speed S loop F L on|off segment N input I ref R
//                        recorded N" (recorded: frames recorded since the start)
//   mute|cut|long|hangup AT   that fault on the AT-th command line from now
//   say TEXT            the next "where" answered with TEXT
//   clear               every command-line fault off (answered "" so that the others clear too)
std::string Control(const std::string& line);

// A serial face: the pseudo-terminal whose slave is linked at link. Every byte the program sends
// goes to take, which answers with the bytes to send back; bytes are taken and sent no faster
// than the line carries them, byteSeconds apart (a pseudo-terminal has no wire); while
// lineOk says the line is not set as the recorder needs, the bytes are dropped unheard, as a
// recorder on a wrongly set line hears only noise. Runs on a thread of its own.
using LineCheck = std::function<bool(const termios&)>;
using ByteTaker = std::function<std::string(unsigned char)>;
bool StartSerial(const std::string& link, double byteSeconds, LineCheck lineOk, ByteTaker take,
                 std::string* why);
// Drops the serial line now (the cable pulled: both ends closed, the link gone); it comes back
// at the same link 300 ms later.
void HangupSerial();

// Bytes in the log's form: printable as they are, others as \xNN.
std::string Escape(const std::string& bytes);
void Log(const std::string& text); // a log line "L <text>"

} // namespace ddrdeck
