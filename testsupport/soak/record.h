// The soak's actions and the file that records them, one a line, so that a walk can be played
// back (scripts/soak --replay FILE). Coordinates are the program's (origin bottom left); what the
// walker aimed at follows a "#" as a note for the reader.
//
//   press X Y MS          the pen down at (X, Y) for MS milliseconds
//   drag X Y X2 Y2 MS     down at (X, Y), along to (X2, Y2) in a few steps, up after MS
//   key NAME [MS]         a key or chord in xdotool's words (Return, BackSpace, ctrl+z),
//                         held for MS milliseconds when given
//   type TEXT             characters typed (letters, digits and _ only)
//   move X Y              the pen moved without a press (a swipe to a screen edge)
//   restart               the program, ended by Exit and Confirm, started again on its home
//   fault DEVICE KIND SEED  the next reply of the device's fault injector spoiled (--devices)
//   kill                  the program killed (SIGKILL) and started again on its home
#pragma once

#include <string>
#include <vector>

namespace soak {

struct Action {
    enum Kind { Press, Drag, Key, Type, Move, Restart, Fault, Kill } kind = Press;
    int x = 0, y = 0, x2 = 0, y2 = 0, ms = 0;
    std::string text; // the key or the characters; a fault's device and kind
    std::string note; // what was aimed at
};

std::string FormatAction(const Action& a);
// False for a line that is no action (a comment, the header, a blank line).
bool ParseAction(const std::string& line, Action* a);

// A record's header lines: the walk's seed and screen size; read back by ReadRecord.
struct RecordHeader {
    unsigned long long seed = 1;
    std::string size = "1280x1024";
};
std::string FormatHeader(const RecordHeader& h);
bool ReadRecord(const std::string& text, RecordHeader* header, std::vector<Action>* actions);

// A seeded generator of the walker's choices (SplitMix64): the same seed gives the same walk on
// every machine and compiler.
class Random {
public:
    explicit Random(unsigned long long seed) : state_(seed) {}
    unsigned long long Next();
    int Index(int n) { return n <= 0 ? 0 : int(Next() % (unsigned long long)n); }
    int Between(int lo, int hi) { return lo + Index(hi - lo + 1); }
    bool Chance(double p) { return double(Next() >> 11) * (1.0 / 9007199254740992.0) < p; }

private:
    unsigned long long state_;
};

} // namespace soak
