// The SCSI transfer page on the screen against the raw-window recorder's device file: Main ->
// Transfer, the method button to the SCSI page with the configured recorder selected; Frames
// 10, Load and a press on the third reel load the recorder's first ten frames through the
// device file into a new clip there.
#include "app/transferscreen.h"
#include "sim/recordertest.h"

#include <set>

namespace scsitransferscreen {

using namespace screentest;
using namespace transferscreen;

class ScsiTransferOnScreen : public TransferPageOnScreen {};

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

    ASSERT_NO_FATAL_FAILURE(PressTransfer());
    ASSERT_TRUE(Drawn(1110, 910, 150, 40)) << "the method button";
    const size_t pages = Count("LibraryScsi");
    PressLogged(MethodX, MethodY, "[SCSI]");
    ASSERT_TRUE(WaitUntil([&] { return Count("LibraryScsi") > pages; })) << Log();
    Settle();
    ASSERT_NO_FATAL_FAILURE(LoadTenOntoTheThirdReel());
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
        // One clip holds it, and the reels kept once the load was told done shield it.
        EXPECT_EQ(entry.substr(entry.find(':')), ":1s") << entry;
        numbers.insert(entry.substr(0, entry.find(':')));
        pictures.insert(sum);
    }
    EXPECT_EQ(numbers.size(), 10u);
    EXPECT_EQ(pictures.size(), 10u);
}

} // namespace scsitransferscreen
