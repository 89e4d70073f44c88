// Board 0's stand-in on the GL window: cable frames converted between UYVY and RGB, drawn with
// glDrawPixels and read with glReadPixels, bottom line first as GL keeps them.
// glWindowPos places the frame at window coordinates whatever the projection.
#define GL_GLEXT_PROTOTYPES 1
#include "platform/x11/board0.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/frameclock.h"
#include "platform/shared_arena_file.h"
#include "platform/videocable.h"

namespace x11shim {
namespace {

struct Board0 {
    int x = 0, y = 0, xx = -1, yy = -1;
    int width = 0, height = 0;
    platform::VideoCable in, out;
    // The run directory the cables were opened in: one named afresh (another volume's run, a
    // test's own) opens them again there rather than going on with the old ones.
    std::string runDir;
    bool tried = false;
    // uyvy: the frame received; sent: the one sent; flipped: either in GL's row order.
    std::vector<unsigned char> uyvy, sent, flipped;
    // The frame last drawn and when: a still picture is drawn again only now and then (so that
    // what a page drew over the area is mended soon), not at every frame, which would keep a
    // software renderer busy with a picture that the hardware showed for nothing.
    std::vector<unsigned char> shown;
    uint64_t shownAt = 0;
    int shownCode = -1; // the timecode the frame shown came with
    // When a frame was last drawn, in real time (Board0LiveRefreshAsMonitor).
    std::chrono::steady_clock::time_point drawnAt;
    // The area last read for the output, in GL's rows: an area read again unchanged (a still
    // picture, the black runs of a tape recording) goes out as the frame converted then.
    std::vector<unsigned char> sentRgb;
};

constexpr uint64_t kStillRedrawFrames = 12;

Board0& Board() {
    static Board0 b;
    return b;
}

std::string CablePath(const char* name) {
    std::string why;
    const std::string dir = platform::PrivateRunDirectory(&why);
    return dir.empty() ? std::string() : dir + "/" + name;
}

// Opens the cables once per frame size and run directory; a refusal is said once on the console.
bool Cables() {
    Board0& b = Board();
    if (b.width <= 0 || b.height <= 0) return false;
    if (b.tried) return b.in.IsOpen() && b.out.IsOpen();
    b.tried = true;
    std::string why;
    if (b.runDir.empty()) platform::PrivateRunDirectory(&why); // says why there is none
    if (b.runDir.empty() || !b.in.Open(b.runDir + "/board0.in", b.width, b.height, &why) ||
        !b.out.Open(b.runDir + "/board0.out", b.width, b.height, &why)) {
        std::fprintf(stderr, "board 0: video cable %s\n", why.c_str());
        return false;
    }
    const size_t pixels = size_t(b.width) * size_t(b.height);
    b.uyvy.resize(pixels * 2);
    b.sent.resize(pixels * 2);
    b.flipped.resize(pixels * 3);
    return true;
}

// The cables' frames run top line first, GL's rows bottom line first: each line converted
// straight into its place in the other order (no flip of a whole frame in between).
void UyvyToGlRows(const unsigned char* uyvy, int width, int height, unsigned char* rgb) {
    const size_t in = size_t(width) * 2, out = size_t(width) * 3;
    for (int j = 0; j < height; j++)
        platform::UyvyToRgb(uyvy + size_t(j) * in, width, 1, rgb + size_t(height - 1 - j) * out);
}

void GlRowsToUyvy(const unsigned char* rgb, int width, int height, unsigned char* uyvy) {
    const size_t in = size_t(width) * 3, out = size_t(width) * 2;
    for (int j = 0; j < height; j++)
        platform::RgbToUyvy(rgb + size_t(height - 1 - j) * in, width, 1, uyvy + size_t(j) * out);
}

} // namespace

std::string Board0InputPath() {
    return CablePath("board0.in");
}

std::string Board0OutputPath() {
    return CablePath("board0.out");
}

void Board0SetArea(int x, int y, int xx, int yy, int frameWidth, int frameHeight) {
    Board0& b = Board();
    b.x = x;
    b.y = y;
    b.xx = xx;
    b.yy = yy;
    std::string why;
    std::string dir = platform::PrivateRunDirectory(&why);
    if ((frameWidth & ~1) != b.width || frameHeight != b.height || dir != b.runDir) {
        b.in.Close();
        b.out.Close();
        b.shown.clear();
        b.sentRgb.clear();
        b.shownCode = -1;
        b.tried = false;
        b.width = frameWidth & ~1;
        b.height = frameHeight;
        b.runDir = std::move(dir);
    }
}

uint64_t Board0LiveRefresh() {
    return Board0LiveShow(platform::ProgramFrameClock().WaitNext());
}

uint64_t Board0LiveShow(uint64_t count) {
    if (!Cables()) return count;
    Board0& b = Board();
    // The area shows at this retrace the frame the cable brought at the one before, as the
    // board's input stage holds a frame for one retrace: that frame has surely arrived, where
    // the one stamped now races the sender's own wake-up at the same tick. A sender that is late
    // for it is waited for a little (a fifth of a frame at 25 a second) before what came last
    // is shown.
    // On a stepped clock the sender deals with every count, so it is waited for (a second at
    // most): a frame it sends late is then never a frame missed.
    const uint64_t want = count > 0 ? count - 1 : 0;
    b.in.WaitForStamp(want, platform::ProgramFrameClock().Stepped() ? 1.0 : 0.008);
    uint64_t stamp = 0;
    int code = -1;
    if (!b.in.ReceiveAtOrBefore(want, b.uyvy.data(), &stamp, &code)) return count;
    b.shownCode = code;
    if (b.shown == b.uyvy && count < b.shownAt + kStillRedrawFrames) return count;
    // The frame received becomes the one shown; the next is received into the other buffer.
    if (b.shown.size() == b.uyvy.size())
        b.shown.swap(b.uyvy);
    else
        b.shown = b.uyvy;
    b.shownAt = count;
    b.drawnAt = std::chrono::steady_clock::now();
    UyvyToGlRows(b.shown.data(), b.width, b.height, b.flipped.data());
    // The frame fills the area from its lower left corner; a smaller area shows its lower left.
    const int w = std::min(b.width, b.xx - b.x + 1), h = std::min(b.height, b.yy - b.y + 1);
    if (w <= 0 || h <= 0) return count;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, b.width);
    // The board wrote the picture into the frame buffer itself: both buffers get it, so the
    // page's swaps never show an area without it.
    GLint drawBuffer = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glDrawBuffer(GL_FRONT_AND_BACK);
    glWindowPos2i(b.x, b.y);
    glDrawPixels(w, h, GL_RGB, GL_UNSIGNED_BYTE, b.flipped.data());
    glDrawBuffer(GLenum(drawBuffer));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glFlush();
    return count;
}

int Board0ShownCode() {
    return Board().shownCode;
}

uint64_t Board0LiveRefreshAsMonitor() {
    platform::FrameClock& clock = platform::ProgramFrameClock();
    const uint64_t count = clock.WaitNext();
    if (!clock.Stepped() || !Cables()) return Board0LiveShow(count);
    Board0& b = Board();
    // A monitor refreshes twice a frame of real time (50 or 59.94 times a second).
    using namespace std::chrono;
    const auto refresh =
        duration_cast<steady_clock::duration>(duration<double>(0.5 / clock.Rate()));
    if (b.shown.empty() || steady_clock::now() - b.drawnAt >= refresh) return Board0LiveShow(count);
    // Not drawn, but in step with the sender as a frame drawn would be.
    b.in.WaitForStamp(count > 0 ? count - 1 : 0, 1.0);
    return count;
}

namespace {

// On a stepped clock a deck on the input has dealt with the count before this one (and taken
// the frame sent then) before another is sent: the program never runs more frames ahead of it
// than the cable's ring holds.
void AwaitInputBefore(uint64_t count) {
    Board0& b = Board();
    if (platform::ProgramFrameClock().Stepped() && count > 0 && b.in.LastStamp(nullptr))
        b.in.WaitForStamp(count - 1, 1.0);
}

// Sends the video area of buffer (GL_FRONT or GL_BACK) on the output cable stamped with count.
void SendArea(GLenum buffer, uint64_t count) {
    if (!Cables()) return;
    Board0& b = Board();
    AwaitInputBefore(count);
    const int w = std::min(b.width, b.xx - b.x + 1), h = std::min(b.height, b.yy - b.y + 1);
    if (w <= 0 || h <= 0) return;
    // Beyond a smaller area the frame is black.
    if (w < b.width || h < b.height) std::fill(b.flipped.begin(), b.flipped.end(), 0);
    GLint readBuffer = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glReadBuffer(buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, b.width);
    glReadPixels(b.x, b.y, w, h, GL_RGB, GL_UNSIGNED_BYTE, b.flipped.data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadBuffer(GLenum(readBuffer));
    if (b.sentRgb != b.flipped) {
        GlRowsToUyvy(b.flipped.data(), b.width, b.height, b.sent.data());
        b.sentRgb = b.flipped;
    }
    b.out.Send(count, b.sent.data());
}

} // namespace

void Board0SendFront(uint64_t count) {
    SendArea(GL_FRONT, count);
}

void Board0SendBack(uint64_t count) {
    SendArea(GL_BACK, count);
}

void Board0SendAgain(uint64_t count) {
    if (!Cables()) return;
    Board0& b = Board();
    if (b.sentRgb.empty()) return SendArea(GL_BACK, count);
    AwaitInputBefore(count);
    b.out.Send(count, b.sent.data());
}

} // namespace x11shim
