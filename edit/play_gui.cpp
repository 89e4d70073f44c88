// Real-time play on the screen: 250 frames, each a colour that names its index, played from the
// read-ahead ring on a simulated 50 Hz display at 25 frames a second. After every swap the front
// buffer is read back: every frame appears once, in order, and the rate holds over ten seconds.
#include "display/displaytest.h"

#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "edit/play.h"
#include "edit/readahead.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "reels/roles.h"
#include "tasks/mptest.h"

#include <GL/gl.h>
#include <time.h>

#include <vector>

namespace {

// A frame's index travels in one colour byte, so Frames must not pass 256.
constexpr int W = 64, H = 48, Frames = 250;

double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Frame i: red i, green 255 - i, blue 77.
int Decode(const unsigned char* p) {
    // The sum ties green to red: frame 10 is (10, 245, 77). Black, which a failed read leaves,
    // fails on blue and gives -1, matching no frame.
    if (p[2] != 77 || p[0] + p[1] != 255) return -1;
    return p[0];
}

int PaintFrames(FrameRing* ring, int) {
    for (int j = 0; j < ring->count; ++j) {
        // Slot j starts j * bytes into the ring's memory. Rows are written without padding, which
        // suits the 4-byte unpack alignment only because 3 * 64 = 192 divides by four.
        auto* b = static_cast<unsigned char*>(ring->first) + size_t(j) * size_t(ring->bytes);
        ring->entries[j].buffer = b;
        const int i = ring->entries[j].frame;
        for (int k = 0; k < W * H; ++k) {
            b[3 * k] = static_cast<unsigned char>(i);
            b[3 * k + 1] = static_cast<unsigned char>(255 - i);
            b[3 * k + 2] = 77;
        }
    }
    return 0;
}

struct Seen {
    int frame;
    double at;
};
std::vector<Seen> seen;
// Set by show and cleared by swap, so a swap with no new picture is not recorded.
bool drawn = false;
void (*realSwap)() = nullptr;

TEST(PlayScreen, TwoHundredFiftyFramesAt25OnA50HzDisplay) {
    displaytest::StartGraphics();
    TestHome home;
    ErrorInit();
    MessageInit();
    MpSession mp(2);

    std::vector<char> pool(size_t(4) << 20);
    MemoryTotalBuffers = 4;
    FramePageSize = 1 << 20;
    FrameA = pool.data();
    // Rows round up to four bytes: (192 + 3) / 4 * 4 = 192, times 48 rows is 9216 bytes a frame.
    FrameByteSize = FrameByteSizeIO = (3 * W + 3) / 4 * 4 * H;
    Proxys = 0;
    PlayReadRing = PaintFrames;

    std::vector<ClipFrameRecord> table(Frames);
    for (int i = 0; i < Frames; ++i)
        table[size_t(i)].No = i;
    int32_t count = Frames;
    ViewFrames = &count;
    ViewFramePtr = table.data();
    PlayFrameNumeric = {0, 0, Frames - 1, 1.0f};

    PlayChooseTable(3, 0); // a 50 Hz display
    ASSERT_EQ(PlayRefreshRate, 50);
    FramesPerSecondNumeric.value = 25;
    PlayFramesPerSecondNumeric.value = 25;
    PlayRepeat = 0;
    PlayFromMemory = 0;

    GraphicsScreen();
    glDisable(GL_SCISSOR_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Saved before the hook is replaced; afterwards the lambda would call itself without end.
    realSwap = PlayDevice.swap;
    PlayDevice.penDown = [] { return 0; };
    PlayDevice.updateFrame = [] {};
    PlayDevice.show = [](void* buffer) {
        glRasterPos2i(10, 10);
        glDrawPixels(W, H, GL_RGB, GL_UNSIGNED_BYTE, buffer);
        drawn = true;
    };
    PlayDevice.swap = [] {
        realSwap();
        if (!drawn) return;
        drawn = false;
        // What the window shows, as the X server has it.
        glFinish();
        Display* d = XGraphicsGetDisplay();
        Window win = XGraphicsTopWindow();
        XWindowAttributes a;
        XGetWindowAttributes(d, win, &a);
        // X counts rows from the top, OpenGL from the bottom: the picture's centre is column 10 +
        // 32 = 42 and row 34 from the bottom, hence height - 1 - 34.
        XImage* im = XGetImage(d, win, 10 + W / 2, a.height - 1 - (10 + H / 2), 1, 1, AllPlanes,
                               ZPixmap);
        unsigned char p[3] = {0, 0, 0};
        if (im) {
            // The shifts need a visual with red in bits 16 to 23, green below it and blue lowest.
            const unsigned long px = XGetPixel(im, 0, 0);
            p[0] = static_cast<unsigned char>(px >> 16);
            p[1] = static_cast<unsigned char>(px >> 8);
            p[2] = static_cast<unsigned char>(px);
            XDestroyImage(im);
        }
        seen.push_back({Decode(p), Now()});
    };

    StartPlayReadAhead(1);
    PlayForwards();
    PlayFreeReadAhead();
    PlayDeviceDefaults();
    PlayReadRing = nullptr;
    // These globals point at locals of this test, so they are cleared before the locals go.
    ViewFrames = nullptr;
    ViewFramePtr = nullptr;
    MemoryTotalBuffers = 0;
    FrameA = nullptr;

    ASSERT_EQ(seen.size(), size_t(Frames));
    for (int i = 0; i < Frames; ++i)
        ASSERT_EQ(seen[size_t(i)].frame, i) << "swap " << i;
    // 250 pictures span 249 intervals, so at 25 a second the first and last lie 9.96 s apart.
    const double fps = (Frames - 1) / (seen.back().at - seen.front().at);
    EXPECT_NEAR(fps, 25.0, 0.3);
    std::printf("played at %.3f frames a second\n", fps);
}

} // namespace
