// Tests' handle on a data volume: the library's directory and the simulated card of
// cardtest.h, the run directory that holds the card lock in the scratch, and the mount
// parameters and frames the volume tests write.
#pragma once

#include "devices/cardtest.h"
#include "devices/dablock.h"
#include "devices/davolume.h"

#include <cstring>
#include <memory>

namespace volumetest {

constexpr int kVolumeFrameBytes = 896 * 486; // format 0, the shipped default data format

inline dvMountParams_t Params(int flags, const char* name, int length = 0, int mode = 1) {
    dvMountParams_t p{};
    p.unit = 0;
    p.flags = flags;
    p.mode = mode;
    p.tapeLength = length;
    p.format = 8;
    std::strncpy(p.volumeName, name, sizeof p.volumeName - 1);
    return p;
}

// A frame's bytes, different for every block, frame and position.
inline void Pattern(uint8_t* p, size_t n, int seed) {
    uint32_t x = 2654435761u * uint32_t(seed + 1);
    for (size_t i = 0; i < n; i += 4) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        std::memcpy(p + i, &x, std::min<size_t>(4, n - i));
    }
}

class Volume {
public:
    explicit Volume(const std::string& config = cardtest::Config({})) : lib_(config) {
        setenv("ZINTH_RUN_DIR", (lib_.dir() / "run").c_str(), 1);
    }
    ~Volume() { unsetenv("ZINTH_RUN_DIR"); }
    // Starts the card with its tape image beginning at the configured start timecode.
    bool Start(std::vector<std::string> options = {}) {
        options.insert(options.end(), {"--tape-start", "01:00:00:00"});
        card_ = std::make_unique<cardtest::Card>(lib_, options);
        return card_->ready();
    }
    const cardtest::Library& lib() const { return lib_; }
    cardtest::Card& card() { return *card_; }
    std::filesystem::path toc(const std::string& name) const {
        return lib_.home() / "repository" / name / (name + ".TOC");
    }

private:
    cardtest::Library lib_;
    std::unique_ptr<cardtest::Card> card_;
};

} // namespace volumetest
