// The clip-management contexts and message lines: a file context without a path becomes ready
// without a device, a desktop file made by opening is formatted exactly once, a file archive
// stays open across resetFastDevice while a library is written back and closed, an unopenable
// device is error 710 naming it, a catalogue that cannot be written back on closing is
// reported; and the message buffer's null formats.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/filedevice.h"
#include "base/settings.h"
#include "clipmgt/cliplibraries.h"
#include "clipmgt/clipmgtcontext.h"
#include "clipmgt/clipmgtmsg.h"
#include "clipmgt/clipmgttest.h"
#include "clipmgt/clipmgtvolume.h"

namespace {

class Contexts : public clipmgttest::VolumeDesk {
protected:
    static inline int formats = 0;
    static inline std::string path;
    static const char* Path(ClipMgtContext&, int, int) { return path.c_str(); }
    static void Formatted(ClipMgtContext& c) {
        ++formats;
        ASSERT_TRUE(c.manager->format("Desktop", "Current Desktop", "", 0).ok());
        ASSERT_TRUE(c.manager->updateCatalog().ok());
    }
};

TEST_F(Contexts, OpeningClosingAndFailures) {
    // No path: ready, nothing opened.
    path = "";
    ClipMgtContext file;
    file.deviceKind = CLIPMGT_DEVICE_FILE;
    file.getPath = Path;
    EXPECT_EQ(checkDevice(file, 0, 34), 0);
    EXPECT_EQ(file.ready, 1);
    EXPECT_EQ(file.device, nullptr);
    resetDevice(file);

    // A desktop file that does not exist is made and formatted once.
    formats = 0;
    path = InClipDirectory(".desktop");
    ClipMgtContext desk;
    desk.deviceKind = CLIPMGT_DEVICE_DESKTOP;
    desk.getPath = Path;
    desk.onNewFile = Formatted;
    EXPECT_EQ(checkCatalog(desk), 0);
    resetFastDevice(desk);
    EXPECT_EQ(desk.device, nullptr); // a desktop file is closed after every operation
    EXPECT_EQ(checkCatalog(desk), 0);
    EXPECT_EQ(formats, 1);
    resetDevice(desk);

    // A file archive stays open across resetFastDevice.
    path = InClipDirectory("archive.arc");
    ClipMgtContext arc;
    arc.deviceKind = CLIPMGT_DEVICE_FILE;
    arc.getPath = Path;
    checkDevice(arc, 1, 0);
    ASSERT_TRUE(arc.manager->format("arc", "Archive", "", 0).ok());
    resetFastDevice(arc);
    EXPECT_NE(arc.device, nullptr);
    resetDevice(arc);
    EXPECT_EQ(arc.ready, 0);

    // A device that cannot be opened, and the devices this program does not have.
    path = partitionDir_ + "/no/such/dir/lib.library";
    ClipMgtContext lib;
    lib.deviceKind = CLIPMGT_DEVICE_LIBRARY;
    lib.getPath = Path;
    EXPECT_EQ(Raised([&] { checkDevice(lib, 0, 34); }), CLIPMGT_ERROR);
    EXPECT_NE(std::string(ClipMgtMsgArea).find("CANNOT OPEN " + path), std::string::npos)
        << ClipMgtMsgArea;
    ClipMgtContext vtr;
    vtr.deviceKind = CLIPMGT_DEVICE_VTR;
    EXPECT_EQ(Raised([&] { checkDevice(vtr, 0, 34); }), CLIPMGT_ERROR);
    EXPECT_STREQ(ClipMgtMsgArea, "CANNOT OPEN VTR.");
}

// Closing a file archive writes its catalogue back; when that cannot be done (here its
// directory is gone), the operator is told instead of the close passing for a save.
TEST_F(Contexts, ACatalogueThatCannotBeWrittenBackOnCloseIsReported) {
    std::vector<std::string>& shown = clipmgttest::Messages();
    shown.clear();
    const std::string dir = InClipDirectory("gone");
    std::filesystem::create_directories(dir);
    path = dir + "/reels";
    ClipMgtContext arc;
    arc.deviceKind = CLIPMGT_DEVICE_FILE;
    arc.getPath = Path;
    arc.message = clipmgttest::Message;
    checkDevice(arc, 1, 0);
    ASSERT_TRUE(arc.manager->format("reels", "Archive", "", 0).ok());
    ASSERT_TRUE(arc.manager->updateCatalog().ok());
    shown.clear();
    resetDevice(arc); // clean: nothing to write, nothing to say
    EXPECT_TRUE(shown.empty());

    checkCatalog(arc);
    arc.manager->getCatalog()->touch();
    std::filesystem::remove_all(dir);
    resetDevice(arc);
    EXPECT_EQ(arc.manager, nullptr);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().rfind("COULD NOT UPDATE TABLE OF CONTENTS OF reels: ", 0), 0u)
        << shown.back();
    EXPECT_NE(shown.back().find("CANNOT CREATE " + path + ".new"), std::string::npos)
        << shown.back();
}

TEST(ClipMgtMessages, NullFormatsEmptyOrKeepTheBuffer) {
    testing::internal::CaptureStdout();
    formatMsg("kept %d", 7);
    EXPECT_STREQ(formatMsg(nullptr), "kept 7");
    displayMsg(nullptr);
    EXPECT_STREQ(formatMsg(nullptr), "");
    displayMsg("shown %s", "now");
    EXPECT_STREQ(ClipMgtMsgArea, ""); // shown, then emptied
    const int debug = Debug;
    Debug = 0;
    debugMsg("quiet");
    Debug = 1;
    debugMsg("loud");
    Debug = debug;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("quiet"), std::string::npos);
    EXPECT_NE(out.find("loud"), std::string::npos);
    // A text too long for the buffer is cut to fit.
    formatMsg("%s", std::string(3 * CLIPMGT_MSG_SIZE, 'x').c_str());
    EXPECT_EQ(std::string(formatMsg(nullptr)).size(), size_t(CLIPMGT_MSG_SIZE - 1));
}

} // namespace
