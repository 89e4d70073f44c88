// Shared by the chanedit screen tests: the graphics up once per process and a cleared back
// buffer to draw on and read from.
#pragma once

#include "display/displaytest.h"

namespace chanedittest {

inline void ClearScreen() {
    displaytest::StartGraphics();
    GraphicsScreen();
    glDisable(GL_SCISSOR_TEST);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace chanedittest
