// The motion-JPEG recorder's controller through the client library the program puts under it,
// against the simulated recorder: the one handle the SCSI transfers use too, go to, step and
// the plays by the sign of the speed.
#include "app/scsilibraries.h"
#include "devices/mjrtest.h"
#include "platform/devclock.h"
#include "video/ddrcontrollers.h"
#include "video/scsidrivers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

TEST(DdrMotionJpeg, DrivesTheRecorderThroughItsClientLibrary) {
    mjrtest::Recorder rec;
    ASSERT_TRUE(rec.ready());
    mjrtest::EnvSetting device("SCSIVIDEO_CMD", rec.Setup().c_str());
    ScsiLibrariesInstallHooks();
    pvForget();
    DdrController* c = nullptr;
    pvInit("", 0, 0, &c);
    ASSERT_NE(c, nullptr);
    void* handle = ScsiLibraryHooks.recorderHandle();
    EXPECT_NE(handle, nullptr);
    DdrController* again = nullptr;
    pvInit("", 0, 0, &again); // a second page entry opens nothing more
    EXPECT_EQ(ScsiLibraryHooks.recorderHandle(), handle) << "the transfers' handle is the same";
    // The moves and shows the recorder took: go to (atom 22) and its displays.
    const auto steps = [&](const std::function<void()>& op) {
        const size_t mark = rec.Mark();
        op();
        std::vector<std::string> out;
        for (const std::string& l : rec.Since(mark))
            if (l.rfind("display ", 0) == 0 || l.rfind("atom 00000022 ", 0) == 0)
                out.push_back(l.substr(0, l.rfind(" 0 ")));
        return out;
    };
    using Steps = std::vector<std::string>;
    EXPECT_EQ(steps([&] { c->GoTo(c, 7); }), Steps{"atom 00000022 00000007"});
    // Forward at any speed plays from the current frame to the last.
    EXPECT_EQ(steps([&] { c->Play(c, 0.25f); }), Steps{"display 7 999"});
    EXPECT_EQ(steps([&] { c->Play(c, 3.0f); }), Steps{"display 7 999"});
    EXPECT_EQ(steps([&] { c->Stop(c); }), Steps{"display 7 7"}) << "the current frame still";
    EXPECT_EQ(steps([&] { c->Jog(c, 2); }), Steps{}) << "only the in and out points";
    EXPECT_EQ(steps([&] { c->Jog(c, 1); }), Steps{"atom 00000022 00000008"});
    EXPECT_EQ(steps([&] { c->Jog(c, -1); }), Steps{"atom 00000022 00000007"});
    c->UnInit(c);
    DdrFreeController(c);
    DdrFreeController(again);
    ScsiLibrariesCloseRecorder();
    ScsiLibraryHooks = {};
    DevClockSetSpeed(1);
}

} // namespace
