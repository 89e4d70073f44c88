// Test pieces of clip management: the reels with their clip hooks and a clip server, and video
// clips made for a test (kept until the desk goes, put on a reel with given frames); the texts
// a message function was given.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "clip/MoClip.h"
#include "clip/cliphooks.h"
#include "clipmgt/archiveentry.h"
#include "reels/reels.h"

namespace clipmgttest {

// The texts given to Message, a manager's or context's message function, in order.
inline std::vector<std::string>& Messages() {
    static std::vector<std::string> list;
    return list;
}

inline void Message(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void Message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Messages().push_back(text);
}

class Desk {
public:
    Desk() {
        clipMgtRegisterClasses();
        ReelInit();
        ReelInstallClipHooks();
        MoClip::setServer(&server_);
        MoClipPointer::setServer(&server_);
    }
    ~Desk() {
        for (int r = 0; r < REEL_MAX; ++r)
            ReelErase(r);
        for (MoClip* c : clips_)
            c->unref();
        MoClip::setServer(nullptr);
        MoClipPointer::setServer(nullptr);
        ClipHooks = ClipHookTable{};
    }
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    // A video clip named so and created then; on the reel with the frames unless reel is -1.
    MoClip* Clip(const char* name, int reel, std::vector<int> frames, long created) {
        auto* c = new MoVideo;
        c->ref();
        c->rename(name, 0);
        c->setCreationTime(int32_t(created));
        server_.registerObject(c);
        clips_.push_back(c);
        if (reel >= 0) {
            EXPECT_EQ(c->restoreFromSavedFrames(short(reel), -1, frames.data(), int(frames.size())),
                      0);
        }
        return c;
    }

private:
    MoClipServer server_;
    std::vector<MoClip*> clips_;
};

} // namespace clipmgttest
