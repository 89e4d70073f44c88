// The controller interface of the outside disk recorders: the record behind every recorder (its
// machine name, its line, its version and standard, and the 25 operation slots that a family's
// controller fills), the openers of the families that the recorder table calls by protocol, and
// the serial-line and record helpers every controller uses.
//
// Each family has one opener, declared here; ddr.cpp calls it when a recorder of that protocol
// is opened. The packet recorder's opener is in ddrpacket.cpp. The openers of the families not
// built yet are defined in ddrfamilies_stub.cpp: they report on the console that the family has
// no controller and leave the recorder with the empty controller. A family's own file replaces
// its definition there (remove the stub's one when adding the real one).
#pragma once

#include <cstddef>
#include <cstdint>

struct DdrController;

// Every operation takes its controller first and returns 0 when done; an empty slot makes the
// transport do nothing and answer 0.
struct DdrController {
    char* name;      // the machine's name, a copy the controller owns (network families: the host)
    int handle;      // the serial line's descriptor; -1 for network and SCSI families and closed
    int versionCode; // software version x 100 for families that need it, else 0
    int standard;    // video standard at opening: 0 PAL, 1 NTSC; -1 in templates
    int vlanNode;    // -1 each time the port is opened
    int reserved[2];

    int (*UnInit)(DdrController*);                                 // releases the port
    int (*Stop)(DdrController*);                                   // stops the transport
    int (*Play)(DdrController*, float speed);                      // 1 forward, -1 reverse, 0 still
    int (*Record)(DdrController*, int count);                      // count frames from the input
    int (*Jog)(DdrController*, int steps);                         // moves by steps frames
    int (*GoTo)(DdrController*, int frame);                        // moves to the frame
    int (*VideoIn)(DdrController*, int input);                     // 0 disk, 1 input 1, 2 input 2
    int (*VideoRef)(DdrController*, int reference);                // 0 free, 1 ref 1, 2 ref 2
    int (*Loop)(DdrController*, int first, int last, float speed); // inclusive range
    int (*LoopOn)(DdrController*);
    int (*LoopOff)(DdrController*);
    int (*DefineSegment)(DdrController*, int first, int last, float speed); // segment 1
    int (*ClearSegment)(DdrController*, int segment);
    int (*GoSegment)(DdrController*, int segment);
    int (*LocationRequest)(DdrController*, int* where); // unchanged when there is no answer
    int (*Frames)(DdrController*, int* where);          // frames the recorder holds
    int (*PreRecordFrames)(DdrController*, int count);  // all of a recording but its start
    int (*PostRecordFrames)(DdrController*);            // starts it
    int (*PrePlay)(DdrController*);                     // all of a play but its start
    int (*PostPlay)(DdrController*);                    // starts it
    int (*SetRecordLength)(DdrController*, int count);
    int (*SetTcTrigger)(DdrController*, int hours, int minutes, int seconds, int frames);
    int (*ResetInOut)(DdrController*);
    int (*SetIn)(DdrController*, int frame);
    int (*SetOut)(DdrController*, int frame);

    // The family's own state for this recorder (a connection, a parser), owned by the family and
    // released by its UnInit; null when it keeps none.
    void* family;
};

// The empty controller: every slot empty, the VLAN word -1; the no-recorder entry's and the
// network-node recorders'. Never freed.
extern DdrController DdrEmptyController;

// A new controller, a copy of the template with its own copy of name, the handle and the
// standard; the VLAN word -1. Released with DdrFreeController (which closes nothing).
DdrController* DdrNewController(const DdrController& templ, const char* name, int handle,
                                int standard);
void DdrFreeController(DdrController* c); // the empty controller and null are left alone

// The openers, one per family, called with the recorder's port text, its version, the video
// standard (0 PAL, 1 NTSC) and the place of the record's controller, which each fills with a
// new controller (or leaves empty when the family cannot be driven). A failure to open the port
// raises the family's error, leaving nothing open and the place untouched.
void A60Init(const char* port, float version, int standard, DdrController** place);
void A65Init(const char* port, float version, int standard, DdrController** place, int baud);
void A66Init(const char* port, float version, int standard, DdrController** place, int baud);
void AccomInit(const char* port, float version, int standard, DdrController** place);
void WsdInit(const char* port, float version, int standard, DdrController** place);
void QfInit(const char* port, float version, int standard, DdrController** place);
void pvInit(const char* port, float version, int standard, DdrController** place);

// Serial lines of the serial families.
struct DdrSerialSettings {
    unsigned baud = 9600;
    int parity = 0; // 0 none, 1 even, 2 odd
    int stopBits = 1;
};
// Opens port raw at the settings, never as the controlling terminal, reads returning after one
// byte: the descriptor. A port that cannot be opened or set raises the system's error with the
// port, leaving nothing open.
int DdrSerialOpen(const char* port, const DdrSerialSettings& settings);
void DdrSerialClose(int fd); // puts the line's settings back and closes it; -1 is left alone
// Writes all n bytes: 0, or -1 with errno (a line that went away).
int DdrSerialWrite(int fd, const void* data, size_t n);
// Reads what arrives within timeoutMs of the call, at most n bytes, returning as soon as one
// read brought something: the count, 0 after the time-out with nothing, -1 with errno when the
// line went away (an empty read of a line opened without blocking counts as nothing yet).
long DdrSerialRead(int fd, void* buffer, size_t n, int timeoutMs);
// Reads exactly n bytes or until timeoutMs passes without a byte: the count read.
long DdrSerialReadFull(int fd, void* buffer, size_t n, int timeoutMs);
// The port text of the recorder whose line is fd (for errors that name the port), else "".
const char* DdrPortOfHandle(int fd);

// The packet recorder's module values: one packet buffer for all such recorders.
struct DdrPacketState {
    int handle = -1;       // the line in use: every operation copies its controller's here
    uint8_t buffer[256]{}; // byte 0 the packet's length, then the queued commands
    int pointer = 1;       // next free byte; 1 when empty
    int position = 0;      // last position (fields) the recorder reported
    int secondValue = 0;   // last value of a record 0C
};
extern DdrPacketState DdrPacket;
extern const DdrController A60Functions;
