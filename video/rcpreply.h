// The recorders' side of the rcp dialogue over the rsh service, through which the network
// recorders move frames as files (netrcp.cpp): the status byte with its refusal text, the
// source's file header, and the whole reply to a frame file asked for. Read by their framing
// alone, so that whatever a recorder sends ends in the frame or a numbered error; shared by the
// drivers and the replies' fuzz target.
#pragma once

namespace rcpreply {

// The texts that name the recorder in a failure ("host: read", "host: write", "host: rsh",
// "host: rcp"), as the driver made them.
struct Texts {
    const char* read;
    const char* write;
    const char* rsh;
    const char* rcp;
};

// A status byte and, when it is not 0, its text up to the newline, raised (EPROTO) as
// "<what>: <text>".
void CheckStatus(int fd, const char* what);
// The zero byte that acknowledges; a failed write is said as `written`.
void Ack(int fd, const char* written);
// The file header after the source's 'C' (or its error status and text): "C0666 size name\n",
// its size that of a frame of frameBytes.
void ReadHeader(int fd, int frameBytes, const char* what);
// The reply to "rcp -f <frame>" once the command is sent: the service's status, the file header,
// the frame's bytes into buffer (frameBytes, read in pieces of at most two rows) and the source's
// closing byte, each acknowledged.
void ReadFrame(int fd, int frameBytes, void* buffer, const Texts& texts);

} // namespace rcpreply
