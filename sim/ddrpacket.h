// sim-recorder's deck side of the packet recorder (ddrpacket.cpp): on a pseudo-terminal whose
// slave is linked at the path the program's configuration names, it reads packets by their
// length byte and acts on each command as the recorder does (positions in fields, doubled frame
// numbers, loop points, record counts, input selection), replying with length-prefixed records
// ending in a carriage return. Its output cable carries the disk's frame at its position (a
// go-to or a step puts the new frame there before the reply), or with an input selected that
// input passed through; a recording of one frame takes the input's frame at the command, a
// longer one each next frame of the input as it comes, the position moving on a frame each
// (logged "recorded N frames from input frame S"); a stop or a go-to ends it.
// It answers only while the line is set to 9600 baud, 8 data bits,
// even parity and two stop bits. A packet whose length is not 4n + 1, or that holds an opcode it
// does not know, is not acted on and gets an empty reply.
#pragma once

#include <atomic>
#include <string>

namespace deckside {

// What a deck side shares with the rest of sim-recorder.
struct Recorder {
    std::atomic<int>* position = nullptr; // frames
    int frames = 0;
    int width = 720, height = 576;
    // The frame store: frame n as UYVY (empty when it has none), and written.
    std::string (*load)(int n) = nullptr;
    void (*store)(int n, const std::string& uyvy) = nullptr;
    void (*log)(int connection, const char* text) = nullptr;
    std::string videoOut, videoIn; // cable paths; empty: none
    // The frame clock file the disk is locked to (its output's stamps, where a recording
    // starts); empty: a count of its own at 25 frames a second.
    std::string clock;
};

// Starts the packet recorder on a pseudo-terminal linked at link; false with a message.
bool StartPacket(const Recorder& r, const std::string& link);

// A control-socket line meant for the deck side: its answer (without the newline), or "" when
// the line was not one of these:
//   state                 "ok POSITION PLAYING SPEED LOOP FIRST LAST INPUT RECORDED"
//   line-silence N        no reply to the N-th packet from now
//   line-no-cr N          the N-th reply from now without its carriage return
//   line-long N           the N-th reply from now followed by stray bytes
//   line-short N          the N-th reply from now cut short after half its bytes
//   line-drop N           the line hung up in the middle of the N-th packet from now
//   line-refuse N         the N-th packet from now answered as one the recorder does not
//                         know: an empty reply, nothing done (the recorder's only refusal)
//   clear                 every fault off (also passed on to the other faces)
std::string Control(const std::string& line);

} // namespace deckside
