// The grain-removal node: construction, binding, change tracking, the kernel spectrum and the
// blend tables, and the render that runs the kernels over the area.
#include "grain/degrain.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "base/error.h"
#include "dsp/rgbfft.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "grain/degrainkernels.h"
#include "menu/cursor.h"

namespace {

// A depth other than 12 gets 8-bit tables here, so a new node has tables of a valid size;
// degrainSetBuffers tests the program's real depth and refuses the others.
int DeGrainDepth() {
    return ClrGetBitPerChnl() == 12 ? 12 : 8;
}

// Rows are padded to a multiple of 4 bytes: 5 pixels at 8 bits need 15 bytes and get 16.
int RowBytes(int width, int depth) {
    return (width * (depth == 12 ? 6 : 3) + 3) & ~3;
}

// One zeroed block holds the three channels' tables, 3 * 256 or 3 * 4096 entries; null on failure.
unsigned* AllocLuts(int depth) {
    return new (std::nothrow) unsigned[3 * ((size_t)1 << depth)]();
}

} // namespace

DeGrainNode::DeGrainNode() {
    frameWidth = FrameWidth;
    frameHeight = FrameHeight;
    lutDepth = DeGrainDepth();
    rowBytes = RowBytes(frameWidth, lutDepth);
    unsigned* block = AllocLuts(lutDepth);
    if (!block) Error(80);
    const size_t n = (size_t)1 << lutDepth;
    redLut = block;
    greenLut = block + n;
    blueLut = block + 2 * n;
    // The reset takes the crop and area limits from frameWidth and frameHeight, so these are set
    // first. The flush then marks gains, radii and area as changed, and the first render fills the
    // tables.
    resetAll(1);
    flush(0x27);
}

DeGrainNode::~DeGrainNode() {
    delete[] redLut; // the start of the one table block
}

void degrainSetCallbacks(DeGrainNode* n, DeGrainFrameFn readFrame, void* readData,
                         DeGrainFrameFn writeFrame, void* writeData, DeGrainExitFn exitPage) {
    if (!n) return;
    n->readFrame = readFrame;
    n->readData = readData;
    n->writeFrame = writeFrame;
    n->writeData = writeData;
    n->exitPage = exitPage;
}

int degrainSetBuffers(DeGrainNode* n, int width, int height, unsigned char* front,
                      unsigned char* smooth, unsigned char* edges, unsigned char* spare,
                      unsigned char* output, size_t bytes) {
    const int depth = ClrGetBitPerChnl();
    if (!n || (depth != 8 && depth != 12) || width < 17 || height < 17 || !front || !smooth ||
        !edges || !output)
        return 0;
    const size_t rb = (size_t)RowBytes(width, depth);
    if (bytes < rb * (size_t)height) return 0;
    if (depth != n->lutDepth) {
        unsigned* block = AllocLuts(depth);
        if (!block) Error(80);
        delete[] n->redLut;
        const size_t count = (size_t)1 << depth;
        n->redLut = block;
        n->greenLut = block + count;
        n->blueLut = block + 2 * count;
        n->lutDepth = depth;
        // The new tables hold zeros; marking the gains as changed makes the next render fill them.
        n->flush(0x20);
    }
    n->frontBuffer = front;
    n->smoothBuffer = smooth;
    n->edgeBuffer = edges;
    n->spareBuffer = spare;
    n->outputBuffer = output;
    n->bufferBytes = bytes;
    n->rowBytes = (int)rb;
    if (width != n->frameWidth || height != n->frameHeight) {
        n->frameWidth = width;
        n->frameHeight = height;
        NodeIntParam* boxes[8] = {&n->cropX1, &n->cropY1, &n->cropX2, &n->cropY2,
                                  &n->areaX1, &n->areaY1, &n->areaX2, &n->areaY2};
        GrainResetBoxes(boxes, width, height);
        n->renderedFrame = -1;
    }
    return 1;
}

int DeGrainNode::loadFrames(long f) {
    if (!readFrame || !frontBuffer) return 0;
    return readFrame(this, f, frontBuffer);
}

// Marks results as stale and computes nothing. The crop corners are left out, because render
// refuses a crop while one of them has changed at -1. fieldMode needs no mark, as a renderedFrame
// of -1 brings in the same bits.
void DeGrainNode::flush(int mask) {
    if (mask & 0x01) loadedFrame = -1;
    if (mask & 0x20) {
        renderedFrame = -1;
        for (NodeIntParam* c : {&areaX1, &areaY1, &areaX2, &areaY2})
            c->changed = -1;
        for (NodeFlagParam* c : {&showRed, &showGreen, &showBlue, &exclusive})
            c->changed = -1;
        for (NodeFloatParam* c :
             {&redGain, &greenGain, &blueGain, &redRadius, &greenRadius, &blueRadius})
            c->changed = -1;
    }
}

void DeGrainNode::resetAll(int hard) {
    if (hard) {
        GrainHardReset(fieldMode, 0);
        GrainHardReset(crop, 0);
        GrainHardReset(exclusive, 0);
        GrainHardReset(showRed, 1);
        GrainHardReset(showGreen, 1);
        GrainHardReset(showBlue, 1);
        GrainHardReset(cropX1, 0, 0, frameWidth - 1, 1);
        GrainHardReset(cropY1, 0, 0, frameHeight - 1, 1);
        GrainHardReset(cropX2, frameWidth - 1, 0, frameWidth - 1, 1);
        GrainHardReset(cropY2, frameHeight - 1, 0, frameHeight - 1, 1);
        GrainHardReset(areaX1, 0, 0, frameWidth - 1, 1);
        GrainHardReset(areaY1, 0, 0, frameHeight - 1, 1);
        GrainHardReset(areaX2, frameWidth - 1, 0, frameWidth - 1, 1);
        GrainHardReset(areaY2, frameHeight - 1, 0, frameHeight - 1, 1);
    } else {
        GrainSoftReset(crop);
        GrainSoftReset(fieldMode);
        for (NodeIntParam* c : {&areaX1, &areaY1, &areaX2, &areaY2})
            GrainSoftReset(*c);
    }
    resetParams(hard);
}

void DeGrainNode::resetParams(int hard) {
    for (NodeFloatParam* c :
         {&redGain, &greenGain, &blueGain, &redRadius, &greenRadius, &blueRadius}) {
        if (hard)
            GrainHardReset(*c, 0, 0, 100, 1);
        else
            GrainSoftReset(*c);
    }
}

void DeGrainNode::undo() {
    for (NodeFloatParam* c :
         {&redGain, &greenGain, &blueGain, &redRadius, &greenRadius, &blueRadius})
        GrainUndo(*c);
}

int DeGrainNode::backup(int flag) {
    return flag == 0 ? 1 : 0;
}

// Fills one channel's weights, indexed by smoothed edge level. render passes 10 - 0.1 * gain, so c
// is a tenth of the gain: at gain 40 and 8 bits, level 50 gives 200 and level 64 gives 256, held
// at 255. Gain 0 makes all weights 0, which leaves the smoothed front alone.
int DeGrainNode::buildLut(unsigned* table, float arg) {
    const double c = 10.0 - arg;
    const long maximum = lutDepth == 12 ? 4095 : 255;
    const int n = 1 << lutDepth;
    for (int i = 0; i < n; i++) {
        const double v = std::trunc(i * c);
        table[i] = v < 0 ? 0 : v > maximum ? (unsigned)maximum : (unsigned)v;
    }
    return 1;
}

// Tap i is the exponential of -(i - 8)^2 / x^2, so the peak is at index 8 and for x = 8 the outer
// taps are about 0.37. An x of 0 has its own branch, as the formula would divide by zero. The
// stride counts floats: 6 steps over the three re and im pairs of one element.
float degrainGaussianTaps(float x, float* re, int stride) {
    float sum = 0;
    for (int i = 0; i < 17; i++) {
        float t;
        if (x == 0)
            t = i == 8 ? 1.0f : 0.0f;
        else
            t = (float)std::exp((double)((float)(-(i - 8) * (i - 8)) / (x * x)));
        re[(size_t)i * stride] = t;
        sum += t;
    }
    return sum;
}

void degrainBuildKernel(rgbcomplex_t* spectrum, float xr, float xg, float xb, int depth) {
    // The taps fill the first 17 of 32 elements; the other 15 and the imaginary parts must be zero
    // before the transform.
    cvclear(&spectrum[0].r, 1, 32 * 3);
    const float full = depth == 12 ? 65535.0f : 255.0f;
    const float xs[3] = {xr, xg, xb};
    for (int c = 0; c < 3; c++) {
        float* re = &spectrum[0].r.re + 2 * c;
        const float sum = degrainGaussianTaps(xs[c], re, 6);
        // Dividing by the sum keeps flat areas at their level whatever the radius. The taps then
        // add up to full / 32, at 8 bits about 7.97.
        vts(re, 6, full / (32.0f * sum), re, 6, 17);
    }
    rgbfft(spectrum, 1, 32);
}

// Calls nest: the cursor changes at the outermost busyOn and again at the busyOff that matches it.
void DeGrainNode::busyOn() {
    if (busy++ == 0) CursorChange(0);
}

void DeGrainNode::busyOff() {
    if (--busy == 0) CursorChange(1);
}

// Collects what has changed since the last render, redoes the steps those bits ask for and returns
// the bits; 0 means that nothing was done. The refusals come before the first GrainConsume, so
// pending changes are kept for a later render.
int DeGrainNode::render(long f, int flags) {
    if (crop.value != 0 && (cropX1.changed == -1 || cropY1.changed == -1 || cropX2.changed == -1 ||
                            cropY2.changed == -1))
        return 0;
    if (!frontBuffer || !smoothBuffer || !edgeBuffer || !outputBuffer) return 0;
    // The tables have 1 << lutDepth entries, so deeper samples would index past them;
    // degrainSetBuffers has to rebind first.
    if (lutDepth != ClrGetBitPerChnl()) return 0;
    frame = (int)f;
    int bits = flags & 0x1F8;
    // A new frame needs its edge map and smoothing again, which renderArea ties to the kernel
    // bits, so 0x1C7 includes 0x07. The blend tables do not depend on the frame.
    if (f != renderedFrame) bits |= 0x1C7;
    bits |= GrainConsume(fieldMode, 0x1C7);
    // A gain costs its own table and the blend: 0x48 is 0x08 + 0x40. A radius, as in 0x1C1,
    // repeats the smoothing and the blend for all channels.
    bits |= GrainConsume(redGain, 0x48);
    bits |= GrainConsume(greenGain, 0x90);
    bits |= GrainConsume(blueGain, 0x120);
    bits |= GrainConsume(redRadius, 0x1C1);
    bits |= GrainConsume(greenRadius, 0x1C2);
    bits |= GrainConsume(blueRadius, 0x1C4);
    if (bits & 0x07) {
        // Radius 100 becomes x = 8, and 50 becomes 4.
        auto x = [](const NodeFloatParam& r) { return (float)(0.01 * r.value * 8); };
        degrainBuildKernel(kernelSpectrum, x(redRadius), x(greenRadius), x(blueRadius), lutDepth);
    }
    auto arg = [](const NodeFloatParam& g) { return (float)(10 - 0.1 * g.value); };
    if (bits & 0x08) buildLut(redLut, arg(redGain));
    if (bits & 0x10) buildLut(greenLut, arg(greenGain));
    if (bits & 0x20) buildLut(blueLut, arg(blueGain));
    if (crop.value != 0) {
        areaX1.value = std::min(cropX1.value, cropX2.value);
        areaY1.value = std::min(cropY1.value, cropY2.value);
        areaX2.value = std::max(cropX1.value, cropX2.value);
        areaY2.value = std::max(cropY1.value, cropY2.value);
    } else {
        areaX1.value = 0;
        areaY1.value = 0;
        areaX2.value = frameWidth - 1;
        areaY2.value = frameHeight - 1;
    }
    // Within the bound frame, and at least 2 x 2 pixels (the edge map's differences).
    areaX1.value = std::clamp(areaX1.value, 0, frameWidth - 2);
    areaY1.value = std::clamp(areaY1.value, 0, frameHeight - 2);
    // The right edge is bounded by the left one already clamped: at width 40, a box with both
    // corners at column 39 becomes 38 to 39.
    areaX2.value = std::clamp(areaX2.value, areaX1.value + 1, frameWidth - 1);
    areaY2.value = std::clamp(areaY2.value, areaY1.value + 1, frameHeight - 1);
    // Consumed after clamping, so that the area about to be rendered is what counts as changed or
    // not.
    for (NodeIntParam* c : {&areaX1, &areaY1, &areaX2, &areaY2})
        bits |= GrainConsume(*c, 0x1C7);
    if (bits) {
        busyOn();
        renderArea(areaX1.value, areaY1.value, areaX2.value, areaY2.value, bits);
        busyOff();
    }
    renderedFrame = frame;
    return bits;
}

namespace {

template <class P>
P* Px(unsigned char* base, int rowBytes, int x, int y) {
    return reinterpret_cast<P*>(base + (size_t)y * rowBytes + (size_t)x * sizeof(P));
}

// The smoothing of one image (a frame area or the rows of one field) whose edge map stands in
// O: the edge map into E, the front F into S, both passes at once; all at the region's first
// pixel, all with one stride. (The output buffer takes the blend afterwards.)
template <class P>
void Smooth(P* e, P* o, P* f, P* s, int stride, const rgbcomplex_t* k, int w, int h) {
    pipSmooth(o, stride, e, stride, k, w, h);
    pipSmooth(f, stride, s, stride, k, w, h);
}

template <class P>
void Passes(DeGrainNode& n, int x1, int y1, int x2, int y2) {
    const int rb = n.rowBytes, w = x2 - x1 + 1, h = y2 - y1 + 1;
    P* front = reinterpret_cast<P*>(n.frontBuffer);
    P* E = Px<P>(n.edgeBuffer, rb, x1, y1);
    P* F = Px<P>(n.frontBuffer, rb, x1, y1);
    P* S = Px<P>(n.smoothBuffer, rb, x1, y1);
    P* O = reinterpret_cast<P*>(n.outputBuffer);
    // Over the whole frame the blend then rewrites every pixel of the output buffer, so the
    // edge map need not pass through it: it is smoothed as its rows are taken.
    const bool whole = x1 == 0 && y1 == 0 && x2 == n.frameWidth - 1 && y2 == n.frameHeight - 1 &&
                       n.frameHeight >= 4 && degrainVectorsInUse();
    if (whole) {
        const int fields = n.fieldMode.value ? 2 : 1;
        for (int i = 0; i < fields && i < h; i++) {
            // Field mode: image i holds rows i, i + 2, ... of the frame, the field of that parity.
            const int stride = fields * rb, rows = fields == 1 ? h : (h - i + 1) / 2;
            const int height = fields == 1 ? n.frameHeight
                               : i == 0    ? n.frameHeight - n.frameHeight / 2
                                           : n.frameHeight / 2;
            pipSobelSmooth(Px<P>(n.frontBuffer, rb, 0, i), stride, Px<P>(n.edgeBuffer, rb, 0, i),
                           stride, n.kernelSpectrum, 0, 0, x2, rows - 1, n.frameWidth, height);
            pipSmooth(Px<P>(n.frontBuffer, rb, 0, i), stride, Px<P>(n.smoothBuffer, rb, 0, i),
                      stride, n.kernelSpectrum, w, rows);
        }
        return;
    }
    if (!n.fieldMode.value) {
        // The edge map goes to the output buffer's origin, not to (x1, y1), and Smooth reads it
        // from there.
        pipSobel(front, rb, O, rb, x1, y1, x2, y2, n.frameWidth, n.frameHeight);
        Smooth(E, O, F, S, rb, n.kernelSpectrum, w, h);
        return;
    }
    // Fields apart: edges within each field (its own first and last rows are its borders),
    // then the area's even and odd rows smoothed as two images.
    for (int fld = 0; fld < 2; fld++) {
        const int fieldHeight = fld == 0 ? n.frameHeight - n.frameHeight / 2 : n.frameHeight / 2;
        // Rows r1 to r2 count within the field. For frame rows 5 to 30, field 0 gives 3 to 15
        // (frame rows 6 to 30) and field 1 gives 2 to 14 (frame rows 5 to 29). Field 1 then goes
        // to output row 0 and field 0 to row 1.
        const int r1 = (y1 - fld + 1) >= 0 ? (y1 - fld + 1) / 2 : 0;
        const int r2 = (y2 - fld) >= 0 ? (y2 - fld) / 2 : -1;
        if (r1 > r2 || fieldHeight < 2) continue;
        P* image = Px<P>(n.frontBuffer, rb, 0, fld);
        // Into the output buffer's row of the smoothing's images: its origin for the field of
        // the area's first row, one row on for the other.
        P* dst = Px<P>(n.outputBuffer, rb, 0, 2 * r1 + fld - y1);
        pipSobel(image, 2 * rb, dst, 2 * rb, x1, r1, x2, r2, n.frameWidth, fieldHeight);
    }
    // From here the first image is the one with the area's top row, whatever its parity, so it has
    // the extra row when h is odd.
    const int first = (h + 1) / 2, second = h / 2;
    Smooth(E, O, F, S, 2 * rb, n.kernelSpectrum, w, first);
    if (second > 0)
        Smooth(Px<P>(n.edgeBuffer, rb, x1, y1 + 1), Px<P>(n.outputBuffer, rb, 0, 1),
               Px<P>(n.frontBuffer, rb, x1, y1 + 1), Px<P>(n.smoothBuffer, rb, x1, y1 + 1), 2 * rb,
               n.kernelSpectrum, w, second);
}

} // namespace

// Runs the passes if a kernel bit is set, then the blend if an output bit is set. The order
// matters, as the passes may use the output buffer as scratch space. A gain change skips the
// passes and blends from the smooth and edge buffers as they stand.
void DeGrainNode::renderArea(int x1, int y1, int x2, int y2, int bits) {
    if (x2 < x1 || y2 < y1) return;
    const int rb = rowBytes, w = x2 - x1 + 1, h = y2 - y1 + 1;
    const bool deep = lutDepth == 12;
    if (bits & 0x07) {
        if (deep)
            Passes<IpRGB16_s>(*this, x1, y1, x2, y2);
        else
            Passes<IpRGB8_s>(*this, x1, y1, x2, y2);
    }
    if (bits & 0x1C0) {
        // The output is packed to the area's own width from the buffer's origin: 17 pixels at 8
        // bits make rows of 52 bytes. The other buffers keep the frame's stride and position.
        const int outStride = RowBytes(w, lutDepth);
        if (deep)
            pipMultLut(Px<IpRGB12_s>(frontBuffer, rb, x1, y1), rb,
                       Px<IpRGB12_s>(smoothBuffer, rb, x1, y1), rb,
                       Px<IpRGB12_s>(edgeBuffer, rb, x1, y1), rb,
                       reinterpret_cast<IpRGB12_s*>(outputBuffer), outStride, redLut, greenLut,
                       blueLut, w, h);
        else
            pipMultLut(Px<IpRGB8_s>(frontBuffer, rb, x1, y1), rb,
                       Px<IpRGB8_s>(smoothBuffer, rb, x1, y1), rb,
                       Px<IpRGB8_s>(edgeBuffer, rb, x1, y1), rb,
                       reinterpret_cast<IpRGB8_s*>(outputBuffer), outStride, redLut, greenLut,
                       blueLut, w, h);
    }
}
