// The grain-synthesis node: every parameter of the effect in parameter cells, the tables derived
// from them (per-channel grain lookup tables from a film stock's granularity or from custom
// curves, per-channel and per-direction 17-tap filters), the noise seeds of the job, and the
// buffers and frame readers its page binds. A render recomputes only what the changed cells
// affect, then applies the filtered noise to the front over the whole frame or a crop box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "grain/grainparam.h"

struct Channel;
class FilmStock;
struct ViewingRecord;
struct ReGrainNode;

using ReGrainReader = int (*)(ReGrainNode* node, int frame, unsigned char* buffer);
using ReGrainWriter = int (*)(ReGrainNode* node, int frame, unsigned char* buffer);
using ReGrainFinish = void (*)(ReGrainNode* node);

// The bits a render collects: filters, noise planes, grain tables, and a new application.
enum GrainDirtyBits {
    GRAIN_FILTER_X_RED = 0x001,
    GRAIN_FILTER_X_GREEN = 0x002,
    GRAIN_FILTER_X_BLUE = 0x004,
    GRAIN_FILTER_Y_RED = 0x008,
    GRAIN_FILTER_Y_GREEN = 0x010,
    GRAIN_FILTER_Y_BLUE = 0x020,
    GRAIN_NOISE_RED = 0x040,
    GRAIN_NOISE_GREEN = 0x080,
    GRAIN_NOISE_BLUE = 0x100,
    GRAIN_LUT_RED = 0x200,
    GRAIN_LUT_GREEN = 0x400,
    GRAIN_LUT_BLUE = 0x800,
    GRAIN_MODE = 0x1000,
};

constexpr int GRAIN_STOCK_CUSTOM = 7;      // custom colour curves
constexpr int GRAIN_STOCK_CUSTOM_MONO = 8; // one custom monochrome curve

// The filter of one channel and direction: the packed tables of the 17-tap convolution.
struct GrainFilter {
    int bias;
    int* a;
    int* b;
    int* c;
};

// The minimal-standard "random" generator the node draws its per-frame seeds from: the additive
// feedback generator behind the C library's rand() on this system, held privately, so no other
// caller of rand() disturbs the grain and a seed gives the same grain on every machine.
class GrainRandom {
public:
    void seed(unsigned int s);
    int next(); // 0 .. 2^31 - 1
private:
    int32_t r_[34];
    int i_ = 0;
};

struct ReGrainNode {
    ReGrainNode();
    ~ReGrainNode();
    ReGrainNode(const ReGrainNode&) = delete;
    ReGrainNode& operator=(const ReGrainNode&) = delete;

    int state = 0;
    int frameWidth = 0, frameHeight = 0;
    int rowBytes = 0;
    int frameCount = 0;
    int frame = 0;
    int frontLoaded = -1, backLoaded = -1, matteLoaded = -1;
    int readerFrame = -1, compositeFrame = -1, compositeMatteMode = -1;
    int renderedFrame = -1;
    ViewingRecord* viewer = nullptr;
    unsigned char* front = nullptr;
    unsigned char* back = nullptr;
    unsigned char* matte = nullptr;
    unsigned char* grain = nullptr;
    unsigned char* spare = nullptr;
    unsigned char* work = nullptr;
    NodeIntParam backMode{};
    NodeIntParam matteMode{};
    ReGrainReader frontReader = nullptr;
    void* frontData = nullptr;
    ReGrainReader backReader = nullptr;
    void* backData = nullptr;
    ReGrainReader matteReader = nullptr;
    void* matteData = nullptr;
    ReGrainWriter writer = nullptr;
    void* writerData = nullptr;
    ReGrainFinish finish = nullptr;
    NodeFloatParam redGain{}, greenGain{}, blueGain{};
    NodeFlagParam redCurveChanged{}, greenCurveChanged{}, blueCurveChanged{};
    NodeFloatParam redRadiusX{}, greenRadiusX{}, blueRadiusX{};
    NodeFloatParam redRadiusY{}, greenRadiusY{}, blueRadiusY{};
    NodeIntParam filmStock{};
    NodeFloatParam fStop{};
    NodeFlagParam crop{};
    NodeIntParam cropX1{}, cropY1{}, cropX2{}, cropY2{};
    NodeFlagParam showRed{}, showGreen{}, showBlue{};
    NodeFlagParam exclusive{};
    NodeIntParam areaX1{}, areaY1{}, areaX2{}, areaY2{};
    int plot = 0;
    int plotLevel[3] = {0, 0, 0};
    float* lutGain[3] = {nullptr, nullptr, nullptr};
    float* lutOffset[3] = {nullptr, nullptr, nullptr};
    GrainFilter filterX[3] = {};
    GrainFilter filterY[3] = {};
    int bits = 8;
    unsigned int redSeed = 0, greenSeed = 0, blueSeed = 0;
    int busy = 0;
    Channel* curves = nullptr;
    Channel* redCurve = nullptr;
    Channel* greenCurve = nullptr;
    Channel* blueCurve = nullptr;
    Channel* curveBackup = nullptr; // the copy of "curves" that a custom undo exchanges
    // What the node was built for: the depth of its tables and the bytes of each bound buffer.
    int lutDepth = 0;
    float* lutBlock = nullptr;  // 6 x (limit + 1): gain tables red, green, blue, then offsets
    int* filterBlock = nullptr; // 18 x 256: x filters red, green, blue, then y filters
    size_t bufferBytes = 0;
    // The frame size a loaded setup was made at (0 when unknown): the reference of scaleSetup
    // only; rendering keeps the size of the bound buffers.
    int setupWidth = 0, setupHeight = 0;

    void flush(int mask);
    int loadFrames(int frame);
    int getRedSeed(int frame);
    int getGreenSeed(int frame);
    int getBlueSeed(int frame);

    void resetAll(int hard);
    void resetType(int hard);
    void resetCustom(int hard);
    void backupAll(int go);
    void backupType(int go);
    void backupCustom(int go);
    void undoAll();
    void undoType();
    void undoCustom();

    int render(int frame, int flags);
    void renderArea(int x1, int y1, int x2, int y2, int dirty);

    void saveASCII(FILE* file);
    int loadASCII(FILE* file);
    int loadASCIIToken(FILE* file);
    int handleToken(FILE* file, int index);
    void scaleSetup();

    // The table builders (they read only their arguments and the compensation table).
    static void buildRedLut8(const FilmStock* s, float gain, float xr, float yr, float fStop,
                             float* gainTable, float* offsetTable);
    static void buildGreenLut8(const FilmStock* s, float gain, float xr, float yr, float fStop,
                               float* gainTable, float* offsetTable);
    static void buildBlueLut8(const FilmStock* s, float gain, float xr, float yr, float fStop,
                              float* gainTable, float* offsetTable);
    static void buildRedLut12(const FilmStock* s, float gain, float xr, float yr, float fStop,
                              float* gainTable, float* offsetTable);
    static void buildGreenLut12(const FilmStock* s, float gain, float xr, float yr, float fStop,
                                float* gainTable, float* offsetTable);
    static void buildBlueLut12(const FilmStock* s, float gain, float xr, float yr, float fStop,
                               float* gainTable, float* offsetTable);
    static void buildCustomLut8(Channel* curve, float xr, float yr, float* gainTable,
                                float* offsetTable);
    static void buildCustomLut12(Channel* curve, float xr, float yr, float* gainTable,
                                 float* offsetTable);
    static int buildFilter(float radius, int* a, int* b, int* c);

private:
    GrainRandom random_;
    void busyOn();
    void busyOff();
    int channelSeed(unsigned int seed, int frame);
};

// The grain amplitude factor that makes up for the contrast the filter of a radius takes away
// (radii 0 to 100, tabulated every 5).
extern const float grainCompensation[21];
constexpr int GRAIN_COMPENSATION_INTERVALS = 20;
float GrainComp(float radius);
// The exposure position of a level on the granularity curve.
float GrainPosition(int level, int limit, float fStop);

// Binds the page's buffers: each of bufferBytes, for frames of width x height at the program
// depth (8 or 12); back and matte may be null. Returns 0 and changes nothing when the size is
// under the filter's 17 pixels, a buffer is too small or missing, or the depth is neither 8 nor
// 12; raises error 80 (the node unchanged) when the tables for a new depth cannot be allocated.
int regrainSetBuffers(ReGrainNode* node, int width, int height, size_t bufferBytes,
                      unsigned char* front, unsigned char* back, unsigned char* matte,
                      unsigned char* grain, unsigned char* spare, unsigned char* work);
// The readers, writer and finish callback; the back and matte modes' defaults follow from the
// presence of their readers.
void regrainSetCallbacks(ReGrainNode* node, ReGrainReader front, void* frontData,
                         ReGrainReader back, void* backData, ReGrainReader matte, void* matteData,
                         ReGrainWriter writer, void* writerData, ReGrainFinish finish);
int loadAndRender(ReGrainNode* node, int frame, int flags);

// Row stride of the rendered area in `work`: its width in pixels of the depth, to 4 bytes.
int regrainAreaStride(int width, int depth);

// The preview swatches of the page's gain and radius sliders: 8-bit single-channel images.
enum GrainSwatchKind {
    GRAIN_SWATCH_LOOK = 0,     // the current look
    GRAIN_SWATCH_GAIN = 1,     // no grain at the top to the grain of gain 10 at the bottom
    GRAIN_SWATCH_RADIUS_X = 2, // x radius 0 at the top to 100 at the bottom
    GRAIN_SWATCH_RADIUS_Y = 3, // y radius likewise
};
void grainSwatchNoise(unsigned char* img, int step, int stride, int width, int height,
                      unsigned int seed);
void grainSwatchFilter(unsigned char* img, int step, int stride, int width, int height,
                       float radius, int alongY);
void grainSwatchRamp(unsigned char* img, int step, int stride, int width, int height, int bands,
                     int alongY);
void grainSwatchContrast(unsigned char* img, int step, int stride, int width, int height,
                         const float* k);
// Builds one swatch kind from a seed; returns 0 (nothing drawn) when the swatch is under 2 x 2.
int previewSwatch(int kind, float gain, float xRadius, float yRadius, unsigned char* img,
                  int stride, int width, int height, unsigned int seed, int bands);
