// The SCSI transfer page on the screen against the raw-window recorder's device file: Main ->
// Transfer, the method button to the SCSI page with the configured recorder selected; Frames
// 10, Load and a press on the third reel load the recorder's first ten frames through the
// device file into a new clip there.
#include "app/screentest.h"
#include "sim/recordertest.h"

#include <set>

namespace scsitransferscreen {

using namespace screentest;

constexpr int MainTransferX = 460, MainTransferY = 792; // the Main page's Transfer button
constexpr int MethodX = 1185, MethodY = 930;            // the method button, top right

class ScsiTransferOnScreen : public ProgramOnScreen {};

TEST_F(ScsiTransferOnScreen, TheScsiPageLoadsTenFramesThroughTheDeviceFile) {
    simtest::Faces faces;
    faces.window = true;
    simtest::Recorder rec("wsd", 50, 20, faces);
    ASSERT_TRUE(rec.ready());
    testsupport::WriteFile(home / "cfg/default.cfg",
                           testsupport::ReadFile(home / "cfg/default.cfg") +
                               "\nScsi \"WSD\", \"Studio WSD|" + rec.window() + "\", 1.0, 50, 0\n");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EXPECT_NE(z.out().find("SCSI       : Protocol WSD Device Studio WSD|"), std::string::npos)
        << z.out();

    ASSERT_TRUE(Drawn(400, 770, 120, 44)) << "the Transfer button";
    PressLogged(MainTransferX, MainTransferY, "[Transfer]");
    ASSERT_TRUE(Drawn(1110, 910, 150, 40)) << "the method button";
    const size_t pages = Count("LibraryScsi");
    PressLogged(MethodX, MethodY, "[SCSI]");
    ASSERT_TRUE(WaitUntil([&] { return Count("LibraryScsi") > pages; })) << Log();
    Settle();
    ASSERT_TRUE(Drawn(10, 860, 500, 40)) << "the device's name";
    ASSERT_TRUE(Drawn(270, 810, 250, 40)) << "the frame count";
    TypeValue(395, 830, "[Frames 1]", "10");
    ASSERT_TRUE(Drawn(10, 750, 180, 44)) << "Load";
    PressLogged(100, 772, "[Load]");
    ASSERT_TRUE(Drawn(10, 40, 1260, 170)) << "the third reel";
    Press(400, 125);
    // Frame 0 from the data slot, the next ones from the slot after it; no eleventh frame.
    const std::string last = "read 664791552 829952";
    const std::string log = rec.LogWhen(" closed");
    EXPECT_NE(log.find("write 0 512 goto 0"), std::string::npos) << log;
    size_t reads = 0;
    for (size_t at = 0; (at = log.find(" 829952\n", at)) != std::string::npos; ++at)
        ++reads;
    EXPECT_EQ(reads, 10u) << log;
    Settle();
    ExpectPage("app", "transferscsi.png");
    // The framestore holds the ten frames, each once, each its own picture (the recorder's
    // frames carry their number as a bar).
    std::set<std::string> numbers, pictures;
    for (const auto& [entry, sum] : HeldFrames()) {
        EXPECT_EQ(entry.substr(entry.find(':')), ":1") << entry;
        numbers.insert(entry.substr(0, entry.find(':')));
        pictures.insert(sum);
    }
    EXPECT_EQ(numbers.size(), 10u);
    EXPECT_EQ(pictures.size(), 10u);
}

} // namespace scsitransferscreen
