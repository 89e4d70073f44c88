// Helpers shared by the clip model's tests.
#pragma once

#include <string>
#include <vector>

#include "persist/PoMessage.h"

namespace cliptest {

// Collects the persistent store's error texts while it lives.
class StoreErrors {
public:
    StoreErrors() {
        texts().clear();
        old_ = poSetErrorHandler([](const char* t) {
            texts().emplace_back(t);
            return 0;
        });
    }
    ~StoreErrors() { poSetErrorHandler(old_); }
    StoreErrors(const StoreErrors&) = delete;
    StoreErrors& operator=(const StoreErrors&) = delete;

    static std::vector<std::string>& texts() {
        static std::vector<std::string> t;
        return t;
    }
    // True when a text holding part was reported.
    static bool saw(const char* part) {
        for (auto& t : texts())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    static std::string first() { return texts().empty() ? "" : texts()[0]; }

private:
    PoMessageHandler old_;
};

} // namespace cliptest
