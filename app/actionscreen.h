// The 3D page's screen tests in the running program: the page opened on a sequence of imported
// pictures, a bilinear surface added and its attribute page opened, and the way back to the Main
// page to end the program.
#pragma once

#include "app/screentest.h"

#include <filesystem>
#include <string>

namespace actionscreen {

class ActionPageOnScreen : public screentest::ProgramOnScreen {
protected:
    // From the Main page: n frames imported (moved by moving, as ImportSequence takes it), the
    // 3D page opened from Effects and the clip picked as front, matte and back.
    void OpenOnPictures(int n, std::string (*moving)(int frame) = nullptr) {
        std::filesystem::create_directories(home / "action");
        ImportSequence(n, moving);
        PressLogged(screentest::ExitX, screentest::ButtonY, "[Return]");
        PressLogged(330, 892, "[Effects]");
        PressLogged(480, 262, "[3D]");
        Settle();
        ASSERT_TRUE(Drawn(10, 272, 100, 40)) << "the 3D page is not drawn";
        PressLogged(60, 292, "[Select]");
        for (int i = 0; i < 3; ++i)
            Press(640, 181);
        Press(1150, 181); // the destination after it
        Settle();
    }
    // A bilinear surface added from the Render page, then the surface page opened from Nodes
    // (the image's surface designated, the new one a Next node away).
    void AddBilinearAndOpenSurfaces() {
        PressLogged(195, 108, "[Render]");
        Settle();
        ASSERT_TRUE(Drawn(165, 722, 150, 40)) << "no Bilinear node type";
        PressLogged(240, 742, "[Bilinear]");
        PressLogged(1170, 742, "[Add node]");
        PressLogged(screentest::ExitX, screentest::ButtonY, "[Back]");
        Settle();
        ASSERT_TRUE(Drawn(760, 88, 120, 40)) << "no Nodes button";
        PressLogged(820, 108, "[Nodes]");
        Settle();
        PressLogged(445, 300, "[Surface]");
        Settle();
    }
    // From a page pushed backs deep on the 3D page to the Main page, and the program ended.
    void BackToMainAndExit(ZinthProcess& z, int backs) {
        for (int i = 0; i < backs; ++i)
            PressLogged(screentest::ExitX, screentest::ButtonY, "[Back]");
        PressLogged(screentest::ExitX, screentest::ButtonY, "[Return]");
        PressLogged(screentest::ExitX, screentest::ButtonY, "[Return]");
        ExitFromMain(z);
    }
};

} // namespace actionscreen
