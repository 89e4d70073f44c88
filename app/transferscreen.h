// The transfer pages' screen tests: where the Main page's Transfer button and the pages' method
// button are, and the presses that load the device's first ten frames onto the third reel.
#pragma once

#include "app/screentest.h"

namespace transferscreen {

constexpr int MainTransferX = 460, MainTransferY = 792; // the Main page's Transfer button
constexpr int MethodX = 1185, MethodY = 930;            // the method button, top right

class TransferPageOnScreen : public screentest::ProgramOnScreen {
protected:
    // Main, Transfer: the page of the method configured first.
    void PressTransfer() {
        ASSERT_TRUE(Drawn(400, 770, 120, 44)) << "the Transfer button";
        PressLogged(MainTransferX, MainTransferY, "[Transfer]");
    }
    // On a transfer page: Frames 10, Load, a press on the third reel.
    void LoadTenOntoTheThirdReel() {
        ASSERT_TRUE(Drawn(10, 860, 500, 40)) << "the device's name";
        ASSERT_TRUE(Drawn(270, 810, 250, 40)) << "the frame count";
        TypeValue(395, 830, "[Frames 1]", "10");
        ASSERT_TRUE(Drawn(10, 750, 180, 44)) << "Load";
        PressLogged(100, 772, "[Load]");
        ASSERT_TRUE(Drawn(10, 60, 1260, 170)) << "the third reel";
        Press(400, 125);
    }
};

} // namespace transferscreen
