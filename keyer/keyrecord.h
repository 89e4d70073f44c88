// The keyer record: one complete keyer setup (key method and colour space, the animated channel
// tree "Keyer", plain switches, comp colour, crop and mask lassos, front correction, spill and
// matte curves, histogram, the path last saved). One record is current (KeyCurrent): the
// kernels, the pipeline, the processing interface and the setup files act on it. Records are made
// with KeyOpen and freed with KeyClose; batch nodes and 3D layers own theirs.
#pragma once

#include <cstdint>

#include "keyer/lasso.h"

struct Channel;
struct ChannelEditorRecord;
struct CorrRecord;
struct HistRecord;

constexpr int KEY_NAME_SIZE = 1024;

enum { KEY_RGB = 0, KEY_YUV = 1, KEY_HLS = 2, KEY_CHANNEL = 3 };
enum {
    KEY_SHOW_FRONT = 0,
    KEY_SHOW_BACK = 1,
    KEY_SHOW_KEYIN = 2,
    KEY_SHOW_RESULT = 3,
    KEY_SHOW_KEY = 4,
    KEY_SHOW_COMP = 5,
    KEY_SHOW_BACKKEY = 6,
};

// The channels of one colour space: for each of its three letters (R G B, Y U V, H L S) the key
// colour, low and high tolerance, low and high softness.
struct KeySpaceChannels {
    Channel* key[3];
    Channel* lowTol[3];
    Channel* highTol[3];
    Channel* lowSoft[3];
    Channel* highSoft[3];
    Channel* spaceGroup;
    Channel* letterGroup[3];
};

// Plain flags of one colour space, kept together: the undo restores them as one group.
struct KeySpaceFlags {
    int32_t flag[3]; // the letters take part in the key
    int32_t keySet;  // a key colour was picked
    int32_t plotOn;
    int32_t plot[3];
};

struct KeyRecord {
    int32_t setMenu;
    int32_t matteMenu;
    int32_t keyRange;
    int32_t chanChannel;
    int32_t chanMore;
    int32_t punch;
    int32_t displayMode;
    int32_t keyInFilter;
    int32_t frontSlip, backSlip, keyInSlip;
    int32_t displayProcess;
    uint16_t compColor[4];
    float compColorRead[4];
    LassoRecord* cropLasso;
    int32_t cropOn;
    int32_t cropX1, cropY1, cropX2, cropY2;
    ChannelEditorRecord* channelEditor;
    int32_t interpType;
    int32_t extrapType;
    int32_t updateMode;
    int32_t autoKey;
    Channel* keyerRoot;
    Channel* keyRangeGroup;
    Channel* setupGroup;
    Channel* keyMatteGroup;
    Channel* keyMaskGroup;
    KeySpaceChannels hls, yuv, rgb;
    Channel* chanGroup;
    Channel* chanSoftness;
    Channel *gain, *lift;
    Channel *erodeWidth, *shrinkWidth;
    Channel *histoMinIn, *histoMaxIn, *histoMinOut, *histoMaxOut;
    Channel *matteBlurWidth, *matteBlurHeight;
    Channel* shapes;
    Channel *maskBlurWidth, *maskBlurHeight;
    Channel *keyInBlurWidth, *keyInBlurHeight;
    int32_t chMode;
    KeySpaceFlags rgbFlags, yuvFlags, hlsFlags; // rgbRFlag .. rgbPlot, and so on
    int32_t erodeOn;
    int32_t shrinkOn;
    int32_t invertOn;
    HistRecord* hist;
    float histZoom;
    int32_t matteFilter;
    CorrRecord* frontCorr;
    int32_t ccFrontOn;
    LassoRecord* maskLasso;
    int32_t maskOn;
    int32_t maskMode;
    int32_t maskInterp;
    int32_t featherOn;
    int32_t featherWidth;
    int32_t maskFilter;
    int32_t curvesOn;
    int32_t curvesEditMode;
    int32_t curvesSetMenu;
    Channel* suppCurves[7]; // Suppress, Saturation, Red, Green, Blue, Lum, then the group Adjust
    ChannelEditorRecord* suppEditor;
    int32_t curvesSupp;
    int32_t suppPlotOn, suppPlot[2];
    int32_t matteCurvesEditMode;
    int32_t matteCurvesSetMenu;
    Channel* matteCurves[3]; // Front, Back, then the group MatteCurves
    ChannelEditorRecord* matteCurvesEditor;
    int32_t matteCurvesPlotOn, matteCurvesPlot[2];
    int32_t frontCurveIdentity;
    int32_t backCurveIdentity;
    char libraryName[KEY_NAME_SIZE];
    uint32_t curveChanges; // counts edits of the matte curves (see KeyMatteCurvesChanged)
};

extern KeyRecord* KeyCurrent; // the current record

// The colour space of a key method, and its flags.
KeySpaceChannels* KeySpace(KeyRecord* record, int range);
KeySpaceFlags* KeyFlags(KeyRecord* record, int range);

// A new record, cleared and current; null (nothing allocated, nothing current changed) when
// memory runs out.
KeyRecord* KeyOpen();
// Frees the record and sets *record to null. Closing the current record leaves no current record
// (and forgets it wherever the module remembered it).
void KeyClose(KeyRecord** record);
void KeyClear(KeyRecord* record);
void KeyStructSetSlip(KeyRecord* record, int32_t front, int32_t back, int32_t keyIn);
void KeyStructGetSlip(KeyRecord* record, int32_t* front, int32_t* back, int32_t* keyIn);
void KeyMaskClear(KeyRecord* record);

// The partial resets of the current record (the page asks for confirmation first).
void KeyResetRGB();
void KeyResetYUV();
void KeyResetHLS();
void KeyResetChannelKey();
void KeyResetMatte();

// A channel of the record by its path under "Keyer" ("Key_Matte/Gain").
Channel* KeyChannel(KeyRecord* record, const char* path);

// Test hook: the n-th allocation step of the next KeyOpen calls fail (0: none).
void KeyOpenFailAtStep(int step);
