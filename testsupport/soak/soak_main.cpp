// zinth-soak: the random-press soak of the whole program (see walker.h), as scripts/soak and the
// suite run it.
//   zinth-soak [--seed N] [--minutes M | --seconds S] [--actions N] [--replay FILE]
//              [--size WxH] [--dir DIR] [--faults DIR] [--record FILE] [--keep-going] [--keep]
//              [--slow F] [--hang-seconds S] [--verbose] [--no-sandbox] [--recorder]
//              [--deck] [--sound] [--devices] [--favour LABEL,...] [--stay PAGE]
//              [--pages PAGE,...]
// --recorder configures board 2 with a simulated packet recorder (the Disk recorder page needs
// both; --stay DiskRecorder implies it) and the login-service recorder's raw SCSI window and page
// bus for the SCSI and GIO transfer pages; --deck board 0 with a simulated serial deck as a VTR
// (the VTR page and the Clip library's video tape archives; not with --recorder); --sound
// plays into a file and records from a tone (--stay Audio implies it); --devices the recorder,
// a deck, the SCSI tape drive and the audio server, each behind a fault injector, with kills
// now and then (not with --deck). --pages keeps the walk to the pages named, the pages they open,
// and Main and Effects on the way to them (see walker.h). --dir is kept at the end;
// without it the soak's directory is removed unless a fault was found or --keep is given.
#include "testsupport/soak/program.h"
#include "testsupport/soak/walker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
    std::fputs("usage: zinth-soak [--seed N] [--minutes M | --seconds S] [--actions N]\n"
               "                  [--replay FILE] [--size WxH] [--dir DIR] [--faults DIR]\n"
               "                  [--record FILE] [--keep-going] [--keep] [--slow F]\n"
               "                  [--hang-seconds S] [--verbose] [--no-sandbox]\n"
               "                  [--favour LABEL,LABEL...] [--stay PAGE] [--pages PAGE,PAGE...]\n"
               "                  [--recorder] [--deck] [--sound] [--devices]\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Line by line: a soak stopped from outside still leaves what it saw.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    soak::EndRunningProgramOnSignal();
    soak::Config c;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--keep-going") {
            c.keepGoing = true;
        } else if (a == "--keep") {
            c.keep = true;
        } else if (a == "--verbose") {
            c.verbose = true;
        } else if (a == "--no-sandbox") {
            c.sandbox = false;
        } else if (a == "--recorder") {
            c.recorder = true;
        } else if (a == "--deck") {
            c.deck = true;
        } else if (a == "--sound") {
            c.sound = true;
        } else if (a == "--devices") {
            c.devices = true;
        } else if (!(v = value())) {
            return Usage();
        } else if (a == "--seed") {
            c.seed = std::strtoull(v, nullptr, 10);
        } else if (a == "--minutes") {
            c.minutes = std::atof(v);
        } else if (a == "--seconds") {
            c.minutes = std::atof(v) / 60;
        } else if (a == "--actions") {
            c.actions = std::atol(v);
        } else if (a == "--replay") {
            c.replay = v;
        } else if (a == "--size") {
            c.size = v;
        } else if (a == "--dir") {
            c.dir = v;
        } else if (a == "--record") {
            c.record = v;
        } else if (a == "--faults") {
            c.faults = v;
        } else if (a == "--slow") {
            c.slow = std::max(1.0, std::atof(v));
        } else if (a == "--hang-seconds") {
            c.hangSeconds = std::atof(v);
        } else if (a == "--favour") {
            for (std::string rest = v; !rest.empty();) {
                const size_t comma = rest.find(',');
                if (comma) c.favour.push_back(rest.substr(0, comma));
                rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
            }
        } else if (a == "--pages") {
            for (std::string rest = v; !rest.empty();) {
                const size_t comma = rest.find(',');
                if (comma) c.pages.push_back(rest.substr(0, comma));
                rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
            }
        } else if (a == "--stay") {
            c.stay = v;
        } else if (a == "--bin") {
            c.binDir = v;
        } else {
            return Usage();
        }
    }
    // The Disk recorder page opens only with a board that shows a recorder's video.
    if (c.stay.rfind("DiskRecorder", 0) == 0) c.recorder = true;
    if (c.stay.rfind("Audio", 0) == 0) c.sound = true;
    // One video board: the recorder's (board 2) or the deck's (board 0); the devices' deck
    // shares the recorder's board.
    if (c.recorder && c.deck) return Usage();
    if (c.devices && c.deck) return Usage();
    if (c.devices) c.recorder = true;
    int w = 0, h = 0;
    if (std::sscanf(c.size.c_str(), "%dx%d", &w, &h) != 2 || w < 640 || h < 480) return Usage();
    soak::Walker walker(c);
    return walker.Run();
}
