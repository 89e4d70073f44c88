// The login-service recorder's and the field recorder's controllers: plain text commands, the
// first's over its login command connection (netdrivers.h), the second's through the field
// recorder's SCSI command channel (scsidrivers.h). Neither opens anything when initialised: the
// connections open at the first command. Only the login-service recorder keeps numbered
// segments and reads its position back ("Frame #" and the number).
#include "video/ddrcontrollers.h"
#include "video/netdrivers.h"
#include "video/scsidrivers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace loginrec {

// ---- The login-service recorder ----

int Wsd(const char* format, int a = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a);
    EthernetWsdSCommand(text);
    return 0;
}
int WsdSpeed(const char* format, float speed) {
    char text[96];
    std::snprintf(text, sizeof text, format, double(speed));
    EthernetWsdSCommand(text);
    return 0;
}
int WsdUnInit(DdrController*) {
    EthernetWsdSClose();
    return 0;
}
int WsdStop(DdrController*) {
    return Wsd("stop\n");
}
int WsdPlay(DdrController*, float speed) {
    return WsdSpeed("play %.3f\n", speed);
}
int WsdPrePlay(DdrController*) {
    return Wsd("play");
}
int WsdPostPlay(DdrController*) {
    return Wsd("\n");
}
int WsdRecord(DdrController*, int n) {
    return Wsd("recrel %d\n", n);
}
int WsdJog(DdrController*, int n) {
    return Wsd("jog %d\n", n);
}
int WsdGoTo(DdrController*, int frame) {
    return Wsd("goto %d\n", frame);
}
// The loop's end goes exclusive, the segment's inclusive and marked with "+".
int WsdLoop(DdrController*, int first, int last, float speed) {
    char text[96];
    std::snprintf(text, sizeof text, "loop %d %d %f\n", first, last + 1, double(speed));
    EthernetWsdSCommand(text);
    return 0;
}
int WsdLoopOn(DdrController*) {
    return Wsd("loop on\n");
}
int WsdLoopOff(DdrController*) {
    return Wsd("loop off\n");
}
int WsdDefineSegment(DdrController*, int first, int last, float speed) {
    char text[96];
    std::snprintf(text, sizeof text, "defseg %d %d+ %f\n", first, last, double(speed));
    EthernetWsdSCommand(text);
    return 0;
}
int WsdClearSegment(DdrController*, int n) {
    return Wsd("clearseg %d\n", n);
}
int WsdGoSegment(DdrController*, int n) {
    return Wsd("goseg %d\n", n);
}
int WsdLocationRequest(DdrController*, int* where) {
    const char* answer = EthernetWsdSCommandReply("where\n");
    const char* at = answer ? std::strstr(answer, "Frame #") : nullptr;
    if (!at) return 0; // no answer, or not a position: the location stays
    char* end = nullptr;
    const long v = std::strtol(at + 7, &end, 10);
    if (end != at + 7) *where = int(v);
    return 0;
}
int Frames960(DdrController*, int* where) {
    *where = 960;
    return 0;
}

DdrController WsdTemplate() {
    DdrController t = DdrTemplateBase();
    t.UnInit = WsdUnInit;
    t.Stop = WsdStop;
    t.Play = WsdPlay;
    t.Record = WsdRecord;
    t.Jog = WsdJog;
    t.GoTo = WsdGoTo;
    t.Loop = WsdLoop;
    t.LoopOn = WsdLoopOn;
    t.LoopOff = WsdLoopOff;
    t.DefineSegment = WsdDefineSegment;
    t.ClearSegment = WsdClearSegment;
    t.GoSegment = WsdGoSegment;
    t.LocationRequest = WsdLocationRequest;
    t.Frames = Frames960;
    t.PrePlay = WsdPrePlay;
    t.PostPlay = WsdPostPlay;
    return t;
}

// ---- The field recorder: texts without line ends ----

int Qf(const char* format, int a = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a);
    qfScsiWrCmd(text);
    return 0;
}
int qfUnInit(DdrController*) {
    qfScsiCloseDdr();
    return 0;
}
int qfStop(DdrController*) {
    return Qf("stop");
}
int qfPlay(DdrController*, float speed) {
    char text[64];
    std::snprintf(text, sizeof text, "play %.3f", double(speed));
    qfScsiWrCmd(text);
    return 0;
}
// Its play starts at once: the recorder has no prepared play to start.
int qfPrePlay(DdrController*) {
    return Qf("play");
}
int qfRecord(DdrController*, int n) {
    return Qf("recrel %d", n);
}
int qfJog(DdrController*, int n) {
    return Qf("jog %d", n);
}
int qfGoTo(DdrController*, int frame) {
    return Qf("goto %d", frame);
}
int qfFrames(DdrController*, int* where) {
    *where = 5700;
    return 0;
}

DdrController QfTemplate() {
    DdrController t = DdrTemplateBase();
    t.UnInit = qfUnInit;
    t.Stop = qfStop;
    t.Play = qfPlay;
    t.PrePlay = qfPrePlay;
    t.Record = qfRecord;
    t.Jog = qfJog;
    t.GoTo = qfGoTo;
    t.Frames = qfFrames;
    return t;
}

} // namespace loginrec

const DdrController WsdFunctions = loginrec::WsdTemplate();
const DdrController qfFunctions = loginrec::QfTemplate();

void WsdInit(const char* port, float, int standard, DdrController** place) {
    *place = DdrNewController(WsdFunctions, port, -1, standard);
    // The connection's own copy of the host: the record's port text may go before it does.
    static char* host = nullptr;
    std::free(host);
    host = strdup(port ? port : "");
    EthernetWsdSHostName(host);
}

void QfInit(const char*, float, int standard, DdrController** place) {
    *place = DdrNewController(qfFunctions, "Sierra QF", -1, standard);
}
