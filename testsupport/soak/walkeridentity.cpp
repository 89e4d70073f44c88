// The random-press soak's identity check: on a fresh home the Colour page holds no correction, so
// a clip it processes must give back its source's pixels byte for byte; see walker.h.
#include "testsupport/soak/walker.h"

#include "testsupport/soak/walkerparts.h"
#include "testsupport/testsupport.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace soak {

// Presses the first picture of the clip on the reel (brought into view first).
bool Walker::PickOnReel(int reel, int clip, const std::string& why) {
    if (!ShowReel(reel, why + " (its reel shown)")) return false;
    for (const DrawnPicture& p : list_.pictures)
        if (p.reel == reel && p.clip == clip) {
            Perform({Action::Press, p.x, p.y, 0, 0, 120, "", why});
            Observe(5 * config_.slow);
            return true;
        }
    return false;
}

// Set-up: the first clip (reel 1) through the Colour page as it starts, into a new clip at the
// end of the same reel; every frame of the result against the source frame it was made from.
void Walker::CheckIdentity() {
    const auto skip = [&](const std::string& why) {
        std::printf("soak: set-up: the identity check did not run: %s\n", why.c_str());
        GoToMain(10, "set-up: identity: back to Main");
    };
    if (!GoToMain(10, "set-up: identity: to Main")) return skip("Main not reached");
    if (!PressItem("Box", "Effects", "set-up: identity: the Effects page"))
        return skip("no Effects");
    if (!PressItem("Box", "Colour", "set-up: identity: the Colour page")) return skip("no Colour");
    ReadList();
    if (list_.page != "Colour") return skip("the Colour page did not open");
    if (!PressItem("ColourSelect", "", "set-up: identity: select")) return skip("no Select");
    const ClipPlan& source = kClips[0];
    if (!PickOnReel(source.reel, 0, "set-up: identity: the front"))
        return skip("the front clip is not shown");
    ReadList();
    if (list_.message.find("destination") == std::string::npos)
        return skip("no destination asked for (\"" + list_.message + "\")");
    const DrawnReel* reel = list_.ReelShown(source.reel);
    if (!reel) return skip("the destination reel is not shown");
    // Past the reel's last clip, clear of its scroll arrows.
    Perform({Action::Press, reel->x + reel->width - kReelArrowWidth - 8, reel->y + reel->height / 2,
             0, 0, 120, "", "set-up: identity: the destination at the end of the reel"});
    Observe(5 * config_.slow);
    ReadList();
    if (list_.message.find("Pick the ") != std::string::npos)
        return skip("the destination was not taken (\"" + list_.message + "\")");
    const size_t before = announced_.size();
    if (!PressItem("ColourProcess", "", "set-up: identity: process")) return skip("no Process");
    // The log names the clip made (read as the walk watches it, maybe during the press).
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(30 * config_.slow);
    while (announced_.size() <= before && program_->Running() &&
           std::chrono::steady_clock::now() < until) {
        ReadLog();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (announced_.size() <= before) return skip("no clip was announced");
    Observe(5 * config_.slow);
    ReadList();
    const ClipAnnounced made = announced_.back();
    const DrawnClip *result = nullptr, *from = nullptr;
    for (const DrawnClip& c : list_.clips) {
        if (c.reel == made.reel && c.name == made.name) result = &c;
        if (c.reel == source.reel && c.index == 0) from = &c;
    }
    if (!result || !from || result->frameNumbers.empty() ||
        result->frameNumbers.size() > from->frameNumbers.size())
        return skip("the clips are not on the desktop as announced");
    ++identityChecks_;
    // The process runs from the current frame to the last: the result is the source's end.
    const size_t offset = from->frameNumbers.size() - result->frameNumbers.size();
    const std::string bin =
        config_.binDir.empty() ? testsupport::BinDir().string() : config_.binDir;
    const auto read = [&](int frame, std::string* bytes) {
        const std::string file = dir_ + "/tmp/identity.raw";
        std::string out;
        const int status =
            testsupport::RunProgram({"/usr/bin/env", "ZINTH_HOME=" + home_, "HOME=" + home_,
                                     "ZINTH_RUN_DIR=" + home_ + "/run", bin + "/fsvol", "read",
                                     home_ + "/framestore.vol", "0", std::to_string(frame), file},
                                    &out);
        *bytes = testsupport::ReadFile(file);
        std::error_code ec;
        fs::remove(file, ec);
        return status == 0 && !bytes->empty();
    };
    for (size_t i = 0; i < result->frameNumbers.size(); ++i) {
        std::string made_, original;
        if (!read(result->frameNumbers[i], &made_) ||
            !read(from->frameNumbers[offset + i], &original))
            return skip("fsvol could not read the frames");
        if (auto differ = CompareFrames(made_, original)) {
            Report({"identity", "the Colour page with no correction made frame " +
                                    std::to_string(i + 1) + " of clip \"" + result->name +
                                    "\" unlike frame " + std::to_string(offset + i + 1) +
                                    " of its source \"" + from->name + "\": " + *differ});
            break;
        }
    }
    GoToMain(10, "set-up: identity: back to Main");
}

} // namespace soak
