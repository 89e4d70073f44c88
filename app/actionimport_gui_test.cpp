// The 3D page's model import in the running program, driven with XTest: an OBJ model of
// assimp's test models chosen by name on the geometry page's import rows, fitted to the frame,
// stands under a new axis in the view (against a golden picture).
//
// The golden picture testdata/action_import_obj.png is this test's own capture, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/actionscreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace actionimportscreen {

namespace fs = std::filesystem;

const fs::path Model = "/usr/share/assimp/models/OBJ/spider.obj";

class ActionImportOnScreen : public actionscreen::ActionPageOnScreen {};

TEST_F(ActionImportOnScreen, AnObjModelIsFittedUnderANewAxis) {
    if (!fs::exists(Model)) GTEST_SKIP() << "assimp-testmodels is not installed";
    fs::create_directories(home / "action");
    fs::copy_file(Model, home / "action/spider.obj");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenOnPictures(2));
    ASSERT_TRUE(Drawn(760, 88, 120, 40)) << "no Nodes button";
    PressLogged(820, 108, "[Nodes]");
    Settle();
    PressLogged(820, 300, "[Geometry]");
    Settle();
    ASSERT_TRUE(Drawn(135, 100, 120, 40)) << "no Import button";
    PressLogged(195, 120, "[Import]");
    Settle();
    // The switches drawn as they start: OBJ chosen, smoothing and the fit on.
    ASSERT_TRUE(Drawn(10, 235, 370, 40)) << "no Model row";
    ASSERT_TRUE(Drawn(885, 235, 120, 40)) << "no Fit switch";
    PressLogged(195, 255, "ActionImportPoly");
    Settle();
    TypeName("spider");
    ASSERT_TRUE(screentest::WaitFor(home / ".log", "spider.obj imported as poly1", 20)) << Log();
    Settle();
    ExpectPage("app", "action_import_obj.png");
    BackToMainAndExit(z, 3);
}

} // namespace actionimportscreen
