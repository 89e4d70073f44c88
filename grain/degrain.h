// The grain-removal node: per colour channel an edge map of the front, smoothed with the front
// by a Gaussian of the channel's radius, then a blend that keeps the front where the smoothed
// edges are strong and takes the smoothed front where they are weak, the channel's gain setting
// how quickly edge strength pulls towards the front. Whole frames or a crop box, whole frames
// or the two fields apart, at 8 bits or 12 bits in 16-bit words. The node renders into buffers
// its page owns and reads frames through the page's callback.
#pragma once

#include <cstddef>
#include <cstdio>

#include "dsp/rgbcomplex.h"
#include "grain/grainparam.h"

struct ViewingRecord;
struct DeGrainNode;

using DeGrainFrameFn = int (*)(DeGrainNode* node, long frame, unsigned char* buffer);
using DeGrainExitFn = void (*)(DeGrainNode* node);

enum DeGrainDirtyBits {
    DEGRAIN_KERNEL_RED = 0x01,
    DEGRAIN_KERNEL_GREEN = 0x02,
    DEGRAIN_KERNEL_BLUE = 0x04,
    DEGRAIN_LUT_RED = 0x08,
    DEGRAIN_LUT_GREEN = 0x10,
    DEGRAIN_LUT_BLUE = 0x20,
    DEGRAIN_OUT_RED = 0x40,
    DEGRAIN_OUT_GREEN = 0x80,
    DEGRAIN_OUT_BLUE = 0x100,
};

struct DeGrainNode {
    DeGrainNode();
    ~DeGrainNode();
    DeGrainNode(const DeGrainNode&) = delete;
    DeGrainNode& operator=(const DeGrainNode&) = delete;

    int entered = 0;
    int viewMode = 0;
    int frameWidth = 0, frameHeight = 0;
    int rowBytes = 0;
    int frameCount = 0;
    int frame = 0;
    int loadedFrame = -1;
    int renderedFrame = -1;
    ViewingRecord* viewer = nullptr;
    unsigned char* frontBuffer = nullptr;
    unsigned char* smoothBuffer = nullptr;
    unsigned char* edgeBuffer = nullptr;
    unsigned char* spareBuffer = nullptr;
    unsigned char* outputBuffer = nullptr;
    DeGrainFrameFn readFrame = nullptr;
    void* readData = nullptr;
    DeGrainFrameFn writeFrame = nullptr;
    void* writeData = nullptr;
    DeGrainExitFn exitPage = nullptr;
    NodeFloatParam redGain{}, greenGain{}, blueGain{};
    NodeFloatParam redRadius{}, greenRadius{}, blueRadius{};
    NodeFlagParam fieldMode{};
    NodeFlagParam crop{};
    NodeIntParam cropX1{}, cropY1{}, cropX2{}, cropY2{};
    NodeFlagParam showRed{}, showGreen{}, showBlue{};
    NodeFlagParam exclusive{};
    NodeIntParam areaX1{}, areaY1{}, areaX2{}, areaY2{};
    rgbcomplex_t kernelSpectrum[32] = {};
    unsigned* redLut = nullptr;
    unsigned* greenLut = nullptr;
    unsigned* blueLut = nullptr;
    int busy = 0;
    // The depth the tables were built for, the bytes of each bound buffer, and the frame size a
    // loaded setup was made at (0 when unknown: the reference of scaleSetup only).
    int lutDepth = 8;
    size_t bufferBytes = 0;
    int setupWidth = 0, setupHeight = 0;

    int loadFrames(long frame);
    int render(long frame, int flags);
    void renderArea(int x1, int y1, int x2, int y2, int bits);
    void flush(int mask);
    void resetAll(int hard);
    void resetParams(int hard);
    void undo();
    int backup(int flag);
    int buildLut(unsigned* table, float arg);

    void saveASCII(FILE* file);
    int loadASCIIToken(FILE* file);
    int handleToken(FILE* file, int index);
    int loadASCII(FILE* file);
    void scaleSetup();

private:
    void busyOn();
    void busyOff();
};

void degrainSetCallbacks(DeGrainNode* node, DeGrainFrameFn readFrame, void* readData,
                         DeGrainFrameFn writeFrame, void* writeData, DeGrainExitFn exitPage);
// Binds the five frame buffers of bufferBytes each for frames of width x height at the program
// depth. Returns 0 and changes nothing when the frame is under the kernels' 17 pixels, a working
// buffer is missing or too small, or the depth is neither 8 nor 12; raises error 80 (the node
// unchanged) when the tables for a new depth cannot be allocated.
int degrainSetBuffers(DeGrainNode* node, int width, int height, unsigned char* front,
                      unsigned char* smooth, unsigned char* edges, unsigned char* spare,
                      unsigned char* output, size_t bufferBytes);

// The 17 Gaussian taps of x (a unit impulse at 0) into the real parts at a stride of complex
// values; returns their sum.
float degrainGaussianTaps(float x, float* re, int stride);
// The kernel spectrum of the three channels' x values at a depth (8 or 12).
void degrainBuildKernel(rgbcomplex_t* spectrum, float xr, float xg, float xb, int depth);
