// Tests' handle on the simulated tape drive: sim-tapedrive started on a tape image in a scratch
// directory with the options given, waited for until it is ready, ended with the handle. The
// test reads the drive's log, the image and its index from outside. Protocol waits (time-outs,
// back-offs) run a thousand times faster in these tests, on the device clock.
#pragma once

#include "devices/tapescsi.h"
#include "platform/devclock.h"
#include "platform/scsipass.h"
#include "testsupport/peerprocess.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tapetest {

class Drive {
public:
    explicit Drive(const std::vector<std::string>& options = {}) {
        DevClockSetSpeed(1000);
        link_ = (dir_ / "tape.link").string();
        control_ = (dir_ / "tape.control").string();
        image_ = (dir_ / "tape.img").string();
        std::vector<std::string> args = {(testsupport::BinDir() / "sim-tapedrive").string(),
                                         "--link",
                                         link_,
                                         "--image",
                                         image_,
                                         "--trace",
                                         (dir_ / "drive.log").string(),
                                         "--control",
                                         control_};
        args.insert(args.end(), options.begin(), options.end());
        peer_ = std::make_unique<testsupport::PeerProcess>(args);
    }
    Drive(const Drive&) = delete;
    Drive& operator=(const Drive&) = delete;

    bool ready() const { return peer_ && peer_->ready(); }
    const std::string& link() const { return link_; }
    const std::string& image() const { return image_; }
    const testsupport::TempDir& dir() const { return dir_; }

    // The drive's log, one line a command: "CDB BYTES | DIR LENGTH | OUTCOME".
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        std::istringstream in(testsupport::ReadFile(dir_ / "drive.log"));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    // The log lines of commands with this operation code.
    std::vector<std::string> Commands(uint8_t opcode) const {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x ", opcode);
        std::vector<std::string> out;
        for (const std::string& l : Log())
            if (l.compare(0, 3, hex) == 0) out.push_back(l);
        return out;
    }
    // The tape's index: "block OFFSET LENGTH" or "filemark", one object a line.
    std::vector<std::string> Index() const {
        std::vector<std::string> lines;
        std::istringstream in(testsupport::ReadFile(image_ + ".index"));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    std::string ImageBytes() const { return testsupport::ReadFile(image_); }
    // The tape's files, each the bytes of its blocks end to end, split at the file marks.
    std::vector<std::string> Files() const {
        std::vector<std::string> files(1);
        const std::string image = ImageBytes();
        for (const std::string& l : Index()) {
            unsigned long long off = 0;
            unsigned len = 0;
            if (std::sscanf(l.c_str(), "block %llu %u", &off, &len) == 2)
                files.back() += image.substr(off, len);
            else
                files.emplace_back();
        }
        return files;
    }
    // Asks for a fault while the drive runs (the drive's fault syntax); true once taken.
    bool Fault(const std::string& rule) const {
        return testsupport::PeerControlLine(control_, "fault " + rule);
    }

private:
    testsupport::TempDir dir_;
    std::string link_, control_, image_;
    std::unique_ptr<testsupport::PeerProcess> peer_; // ended before the directory goes
};

// A handle opened on the drive through the tape interface, in fixed-block mode with
// blockLength-byte blocks set by MODE SELECT.
inline uint32_t OpenFixed(ScsiDevice* d, const Drive& drive, int blockLength = 8192) {
    uint32_t code = ScsiIfOpen(d, drive.link().c_str(), 2, nullptr);
    if (code) return code;
    uint8_t list[12] = {0,
                        0,
                        0x10,
                        8,
                        0x80,
                        0,
                        0,
                        0,
                        0,
                        uint8_t(blockLength >> 16),
                        uint8_t(blockLength >> 8),
                        uint8_t(blockLength)};
    code = ScsiLibModeSelect(d, list, sizeof list);
    if (!code) code = ScsiLibModeSense(d, 0, 0, 0);
    return code;
}

// The log lines' third field: the outcome ("good 8192", "check 3/11/00 0", "busy", ...).
inline std::string Outcome(const std::string& line) {
    const size_t at = line.rfind("| ");
    return at == std::string::npos ? "" : line.substr(at + 2);
}

} // namespace tapetest
