// Shared by the chanedit screen tests: the graphics up once per process and a cleared back
// buffer to draw on and read from.
#pragma once

#include "display/displaytest.h"

#include <GL/gl.h>

#include <array>
#include <vector>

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

// One primitive a draw fed back in 2D window coordinates: lines and polygons with their
// vertices, bitmaps and pixel rectangles with their raster position.
struct Prim2D {
    GLenum token;
    std::vector<std::array<float, 2>> v;
};

template <typename F>
std::vector<Prim2D> Feedback2D(F draw) {
    static std::vector<GLfloat> buffer(1 << 18);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    int n = glRenderMode(GL_RENDER);
    std::vector<Prim2D> out;
    for (int i = 0; i < n;) {
        auto token = static_cast<GLenum>(buffer[static_cast<size_t>(i++)]);
        int count = 1;
        if (token == GL_PASS_THROUGH_TOKEN) {
            ++i;
            continue;
        }
        if (token == GL_LINE_RESET_TOKEN) token = GL_LINE_TOKEN;
        if (token == GL_LINE_TOKEN) count = 2;
        if (token == GL_POLYGON_TOKEN) count = static_cast<int>(buffer[static_cast<size_t>(i++)]);
        Prim2D p{token, {}};
        for (int k = 0; k < count; ++k, i += 2)
            p.v.push_back({buffer[static_cast<size_t>(i)], buffer[static_cast<size_t>(i + 1)]});
        out.push_back(std::move(p));
    }
    return out;
}

} // namespace chanedittest
