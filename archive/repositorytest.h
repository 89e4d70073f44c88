// Tests' tape data repository: the simulated card's library directory laid out in a scratch
// installation (BaseDirectory's "dataarchive"), the card lock in the scratch run directory,
// and the card started on a tape image beginning at the configured start timecode.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/settings.h"
#include "devices/cardtest.h"

namespace repositorytest {

class Repository {
public:
    explicit Repository(const std::string& config = cardtest::Config({})) : saved_(BaseDirectory) {
        use(config);
    }
    ~Repository() {
        card_.reset();
        lib_.reset();
        unsetenv("ZINTH_RUN_DIR");
        std::snprintf(BaseDirectory, sizeof BaseDirectory, "%s", saved_.c_str());
    }
    // A fresh library directory with this configuration (the card is stopped).
    void use(const std::string& config) {
        card_.reset();
        lib_ = std::make_unique<cardtest::Library>(config);
        std::filesystem::create_directory_symlink(lib_->home(), lib_->dir() / "dataarchive");
        std::snprintf(BaseDirectory, sizeof BaseDirectory, "%s", lib_->dir().path().c_str());
        setenv("ZINTH_RUN_DIR", (lib_->dir() / "run").c_str(), 1);
    }
    bool start(std::vector<std::string> options = {}) {
        options.insert(options.end(), {"--tape-start", "01:00:00:00"});
        card_ = std::make_unique<cardtest::Card>(*lib_, options);
        return card_->ready();
    }
    const cardtest::Library& lib() const { return *lib_; }
    cardtest::Card& card() { return *card_; }

private:
    std::string saved_;
    std::unique_ptr<cardtest::Library> lib_;
    std::unique_ptr<cardtest::Card> card_;
};

} // namespace repositorytest
