// Shared by the geometry drawing tests: a GL context on the test run's private X server, a
// window-sized orthographic view (object x and y are window pixels), and GL's feedback mode,
// which reports what reaches the rasteriser: primitives with their window positions, lit
// colours and texture coordinates.
#pragma once

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace geometrytest {

class GLContext {
public:
    GLContext(int width = 256, int height = 256) {
        // One connection for the process, kept to its end: closing it unloads Mesa's driver,
        // and what the driver keeps could no longer be told from a leak of ours.
        static Display* shared = testsupport::OpenTestDisplay();
        dpy_ = shared;
        if (!dpy_) return;
        int attrs[] = {
            GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8,   GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE,
            8,        GLX_DEPTH_SIZE,   16,           None};
        vi_ = glXChooseVisual(dpy_, DefaultScreen(dpy_), attrs);
        if (!vi_) return;
        Window root = RootWindow(dpy_, vi_->screen);
        XSetWindowAttributes swa{};
        swa.colormap = XCreateColormap(dpy_, root, vi_->visual, AllocNone);
        win_ = XCreateWindow(dpy_, root, 0, 0, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 0, vi_->depth, InputOutput, vi_->visual,
                             CWColormap, &swa);
        XMapWindow(dpy_, win_);
        ctx_ = glXCreateContext(dpy_, vi_, nullptr, True);
        if (!ctx_ || !glXMakeCurrent(dpy_, win_, ctx_)) return;
        glViewport(0, 0, width, height);
        Ortho(width, height);
        width_ = width;
        height_ = height;
        ok_ = true;
    }
    ~GLContext() {
        if (!dpy_) return;
        glXMakeCurrent(dpy_, None, nullptr);
        if (ctx_) glXDestroyContext(dpy_, ctx_);
        if (win_) XDestroyWindow(dpy_, win_);
        if (vi_) XFree(vi_);
    }
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;
    bool ok() const { return ok_; }
    Display* display() const { return dpy_; }
    Window window() const { return win_; }
    void Swap() { glXSwapBuffers(dpy_, win_); }

    // The back buffer read back as a binary PPM, rows from the top.
    std::string Picture() const {
        glFinish();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        std::vector<unsigned char> p(size_t(width_) * height_ * 3);
        glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, p.data());
        std::string out =
            "P6\n" + std::to_string(width_) + " " + std::to_string(height_) + "\n255\n";
        for (int y = height_ - 1; y >= 0; --y)
            out.append(reinterpret_cast<const char*>(&p[size_t(y) * width_ * 3]),
                       size_t(width_) * 3);
        return out;
    }

    // The picture drawn matches geometry/testdata/<name> (written first with
    // ZINTH_WRITE_GOLDEN=1): at most 0.5 % of its pixels off by more than 8 in a channel. The
    // picture is shown in the test window too.
    void ExpectGolden(const char* name) {
        std::string picture = Picture();
        Swap();
        auto golden = testsupport::SourceDir() / "geometry/testdata" / name;
        if (std::getenv("ZINTH_WRITE_GOLDEN")) testsupport::WriteFile(golden, picture);
        std::string expected = testsupport::ReadFile(golden);
        ASSERT_EQ(expected.size(), picture.size()) << name;
        size_t header = picture.size() - size_t(width_) * height_ * 3, differing = 0;
        for (size_t i = header; i < picture.size(); i += 3)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(uint8_t(picture[i + c])) - int(uint8_t(expected[i + c]))) > 8) {
                    ++differing;
                    break;
                }
        EXPECT_LE(differing, size_t(width_) * height_ / 200)
            << name << ": " << differing << " differ";
    }

    static void Ortho(int width, int height) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, 0, height, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

private:
    Display* dpy_ = nullptr;
    XVisualInfo* vi_ = nullptr;
    Window win_ = 0;
    GLXContext ctx_ = nullptr;
    int width_ = 0, height_ = 0;
    bool ok_ = false;
};

struct FbVertex {
    float x, y, z;
    float rgba[4];
    float st[2];
};

struct FbPrim {
    GLenum token; // GL_POLYGON_TOKEN, GL_LINE_TOKEN, GL_LINE_RESET_TOKEN, GL_POINT_TOKEN
    std::vector<FbVertex> v;
};

// What a draw sent to the rasteriser, in order.
inline std::vector<FbPrim> Feedback(const std::function<void()>& draw) {
    static std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    int n = glRenderMode(GL_RENDER);
    std::vector<FbPrim> out;
    auto vertex = [&](int& i) {
        FbVertex v{};
        const GLfloat* b = &buffer[static_cast<size_t>(i)];
        v.x = b[0], v.y = b[1], v.z = b[2];
        for (int c = 0; c < 4; ++c)
            v.rgba[c] = b[3 + c];
        v.st[0] = b[7] / (b[10] != 0 ? b[10] : 1);
        v.st[1] = b[8] / (b[10] != 0 ? b[10] : 1);
        i += 11;
        return v;
    };
    for (int i = 0; i < n;) {
        auto token = static_cast<GLenum>(buffer[static_cast<size_t>(i++)]);
        int count = 0;
        if (token == GL_PASS_THROUGH_TOKEN) {
            ++i;
            continue;
        }
        if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
            token == GL_COPY_PIXEL_TOKEN)
            count = 1;
        else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN)
            count = 2;
        else if (token == GL_POLYGON_TOKEN)
            count = static_cast<int>(buffer[static_cast<size_t>(i++)]);
        FbPrim p{token, {}};
        for (int k = 0; k < count; ++k)
            p.v.push_back(vertex(i));
        out.push_back(std::move(p));
    }
    return out;
}

} // namespace geometrytest
