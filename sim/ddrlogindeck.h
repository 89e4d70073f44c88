// sim-recorder's login-service recorder with a deck of its own (ddrlogindeck.cpp): the tape of
// sim-deck's tape model (each frame generated with its timecode count as a pixel code, sim/
// tapecode.h, unless something was laid there), kept in a file of UYVY frames of the standard's
// size from the tape's first frame, where a frame never written reads as zeros and is the
// generated one. The recorder's "edit" lines move frames between that tape and its disk (the
// store its login, SCSI raw-window and page-bus faces read and write):
//   edit HH:MM:SS:FF START COUNT 780   the tape from the timecode onto the disk from START
//   edit START HH:MM:SS:FF COUNT 780   the disk from START onto the tape from the timecode
// A recorder with an edit offset of N (the frames its edits run late by, which the program's
// edit block names as its third word and adds to the timecodes it sends) records onto the disk
// from START the tape from N frames before the timecode, and lays onto the tape at the timecode
// the disk from N frames after START: the tape's frame T and the disk's frame D meet where
// D - START = T - (TC - N) either way. A lay of one frame is not late: it lays the disk's
// frame START at the timecode.
// and act on the deck: "edit play", "edit stop", "edit jog +|-", "edit shuttle +|-",
// "edit bypass" (a toggle), "edit rewind", "edit fstfwd", "edit record". An edit it cannot carry
// out (a range outside its disk or its tape, a timecode before the tape's start, no frames, a
// malformed line) is answered "ERROR" and a reason, and changes nothing; others "OK".
#pragma once

#include <string>

namespace logindeck {

struct Setup {
    std::string tape; // the tape's file
    int start = 0;    // the timecode count of the tape's first frame
    int length = 0;   // frames on the tape
    bool pal = true;
    int storeFd = -1; // the recorder's disk: UYVY frames
    int storeFrames = 0;
    int frameBytes = 0;
    int editOffset = 0; // frames (see above)
};
// False with *why when the tape's file cannot be made.
bool Start(const Setup& setup, std::string* why);
bool Active();

// The reply to a command line of the login face, "" when it is not one of the deck's.
std::string Command(const std::string& line);

// The control socket's "tape" line: "ok position P speed S bypass 0|1 recorded N laid N"
// (recorded: frames edited onto the disk, laid: onto the tape, since the start); "" for other
// lines.
std::string Control(const std::string& line);

} // namespace logindeck
