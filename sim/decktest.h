// Tests' handle on the simulated deck: the probe handle (its own process, its line linked in a
// scratch directory, ended with the handle) with the deck's control socket beside the link, and
// a VTR defined on it and made current for the test's life.
#pragma once

#include "base/videostandard.h"
#include "sim/probeline.h"
#include "sim/simtest.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrcapture.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace simtest {

class Deck : public Probe {
public:
    explicit Deck(const std::vector<std::string>& options) : Probe("sim-deck", options) {}

    // One control request ("local 1", "nak 2", "position" ...): the deck's answer line.
    std::string Control(const std::string& request) const {
        const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, (link() + ".ctl").c_str(), sizeof a.sun_path - 1);
        if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            if (s >= 0) close(s);
            return "error no control socket";
        }
        const std::string line = request + "\n";
        std::string answer;
        if (write(s, line.data(), line.size()) == long(line.size())) {
            char c;
            while (read(s, &c, 1) == 1 && c != '\n')
                answer += c;
        }
        close(s);
        return answer;
    }
    // The deck's trace once it holds what (the deck traces a reply after its last byte, which
    // can be after the program has read it); waits at most 5 s.
    std::string TraceWith(const std::string& what) const {
        for (int i = 0; i < 1000; ++i) {
            const std::string t = trace();
            if (t.find(what) != std::string::npos) return t;
            usleep(5000);
        }
        return trace();
    }
    // The deck's head: its timecode count and field.
    int Position(int* field = nullptr) const {
        std::istringstream in(Control("position"));
        std::string ok;
        int count = -1, f = 0;
        in >> ok >> count >> f;
        if (field) *field = f;
        return count;
    }
};

// A VTR defined on the deck with the timecode word, made current and opened as the VTR page
// opens it (the definition's console lines kept out of the test's output): its driver, or null.
// The same on the port at link (a fault injector's in front of the deck).
inline VtrDriver* OpenVtrAt(const std::string& link, const std::string& timecode) {
    testing::internal::CaptureStdout();
    const std::string line = "Vtr SONY, DeckA, , , , , \"" + link + "\", " + timecode;
    const int defined = VtrConfig(line.c_str());
    VtrInit();
    testing::internal::GetCapturedStdout();
    if (defined != 1) return nullptr;
    VtrOpenCurrent();
    return Vtr[VtrCurrent].driver;
}
inline VtrDriver* OpenVtrOn(const Deck& deck, const std::string& timecode) {
    return OpenVtrAt(deck.link(), timecode);
}

// A capture's settings on the opened VTR as the capture tests take them: a second of preroll
// unless told, the deck's picture two frames early, no post-roll, three attempts, board 0.
inline void CaptureSettings(int preroll = 25) {
    // The preroll the deck is sent is the page's item, the record's copy what the capture counts
    // with: both, or the deck prerolls the default six seconds.
    Vtr[VtrCurrent].preroll = preroll;
    VtrPreRollNumeric.value = preroll;
    Vtr[VtrCurrent].playDelay = -2;
    VtrPostRollNumeric.value = 0;
    VtrOutputRetryNumeric.value = 3;
    VideoDevice = VIDEO_BOARD_0;
}

// The VTR closed and forgotten, and the video module's frame clock, frame path and standard put
// back as a test found them.
inline void CloseCaptureVtr() {
    VtrLocationProcess(2);
    VtrCloseCurrent();
    VtrResetDefinitions();
    VideoDisplay = {};
    VtrFrameHooks = {};
    VideoStandard = VIDEO_STANDARD_NTSC;
}

// Bytes written as hexadecimal pairs ("44 14 04") in the trace's form.
inline std::string Wire(const std::string& hex) {
    std::string bytes;
    std::istringstream in(hex);
    for (std::string pair; in >> pair;)
        bytes.push_back(char(std::stoi(pair, nullptr, 16)));
    return sim::TraceForm(bytes);
}

} // namespace simtest
