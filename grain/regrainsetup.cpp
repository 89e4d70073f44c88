// The grain-synthesis setup file: the grain type (stock, f-stop, gains, radii) and the custom
// curves as a channel group, in the token format, and its rescaling to the current frame size
// and depth.
#include <algorithm>

#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/token.h"
#include "edit/syspage.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "grain/grainsetupio.h"
#include "grain/regrain.h"

namespace {

// The position of a word is the index handleToken switches on, and 3 to 12 must follow the order
// of the cells in FloatCell; kEnd is the place of "End".
const char* const kKeywords[] = {
    "FrameWidth",  "FrameHeight", "FilmStock",    "FStop",       "RedGain",    "GreenGain",
    "BlueGain",    "RedRadiusX",  "GreenRadiusX", "BlueRadiusX", "RedRadiusY", "GreenRadiusY",
    "BlueRadiusY", "Bits",        "Curves",       "End",         nullptr};
enum { kEnd = 15 };

// Index 8, "GreenRadiusX", gives cells[5], greenRadiusX; an index outside 3 to 12 gives null,
// which handleToken turns into a failed load.
NodeFloatParam* FloatCell(ReGrainNode& n, int index) {
    NodeFloatParam* cells[] = {&n.fStop,        &n.redGain,      &n.greenGain,   &n.blueGain,
                               &n.redRadiusX,   &n.greenRadiusX, &n.blueRadiusX, &n.redRadiusY,
                               &n.greenRadiusY, &n.blueRadiusY};
    return index >= 3 && index <= 12 ? cells[index - 3] : nullptr;
}

} // namespace

// The frame size and Bits are saved with the values because scaleSetup needs them to convert radii
// and curves on loading. "End" must close the file, or the loader rejects it.
void ReGrainNode::saveASCII(FILE* file) {
    ChPutFileHeader(file, "ReGrainFileVersion", "1.0");
    ChPutCR(file);
    ChPutIntToken(file, "FrameWidth", frameWidth);
    ChPutIntToken(file, "FrameHeight", frameHeight);
    ChPutIntToken(file, "FilmStock", filmStock.value);
    for (int i = 3; i <= 12; i++)
        ChPutFloatToken(file, kKeywords[i], FloatCell(*this, i)->value);
    ChPutIntToken(file, "Bits", bits);
    ChPutString(file, "Curves");
    ChSaveGroupAscii(file, curves);
    ChPutString(file, "End");
}

// Stores one entry, held to its range; 0 stops the load. A negative size becomes 0, which leaves
// that axis unscaled.
int ReGrainNode::handleToken(FILE* file, int index) {
    switch (index) {
    case 0:
    case 1: {
        int v;
        if (!GrainReadInt(file, &v)) return 0;
        (index == 0 ? setupWidth : setupHeight) = std::max(v, 0);
        return 1;
    }
    case 2: {
        int v;
        if (!GrainReadInt(file, &v)) return 0;
        filmStock.value = std::clamp(v, 0, 8);
        return 1;
    }
    case 13: {
        int v;
        if (!GrainReadInt(file, &v)) return 0;
        // Anything but 12 counts as 8, so scaleSetup has only two depths to convert between.
        bits = v == 12 ? 12 : 8;
        return 1;
    }
    case 14:
        return ChReadGroupAscii(file, curves) ? 1 : 0;
    case kEnd:
        return 1;
    default: {
        NodeFloatParam* c = FloatCell(*this, index);
        float v;
        if (!c || !GrainReadFloat(file, &v)) return 0;
        c->value = GrainClamp(*c, v);
        return 1;
    }
    }
}

int ReGrainNode::loadASCIIToken(FILE* file) {
    ChTokenBegin(file);
    float version;
    // Checked before resetAll, so a file without the right header leaves the node's values as they
    // were.
    if (!GrainReadVersion(file, "ReGrainFileVersion", &version)) return 0;
    resetAll(0);
    // Cleared so that a file without sizes is not scaled by those of an earlier one.
    setupWidth = setupHeight = 0;
    ChGetLine(file);
    ChGetLine(file);
    char word[CH_WORD_SIZE];
    while (ChGetString(file, word)) {
        const int index = ChTokenParse(kKeywords, word);
        // Unknown words are passed over, one word at a time.
        if (index < 0) continue;
        if (index == kEnd) return 1;
        if (!handleToken(file, index)) return 0;
    }
    // The words ran out before "End": a cut file counts as failed.
    return 0;
}

int ReGrainNode::loadASCII(FILE* file) {
    if (!loadASCIIToken(file)) return 0;
    if (SystemScaleSetups) scaleSetup();
    return 1;
}

// Runs once per load: setupWidth and setupHeight stay set, so a second call would scale the radii
// again. A setup from 1440 wide in a 720 frame has factor 0.5, and an X radius of 4 becomes 2
// before the clamp.
void ReGrainNode::scaleSetup() {
    // A size of 0 (or none in the file) leaves that axis unscaled.
    const int W = FrameWidth > 0 ? FrameWidth : frameWidth;
    const int H = FrameHeight > 0 ? FrameHeight : frameHeight;
    if (setupWidth > 0 && W > 0) {
        const float f = (float)W / (float)setupWidth;
        for (NodeFloatParam* c : {&redRadiusX, &greenRadiusX, &blueRadiusX}) {
            c->value = GrainClamp(*c, c->value * f);
            c->changed = 0;
            c->auxFloat = 0;
            c->auxInt = 0;
        }
    }
    if (setupHeight > 0 && H > 0) {
        const float f = (float)H / (float)setupHeight;
        for (NodeFloatParam* c : {&redRadiusY, &greenRadiusY, &blueRadiusY}) {
            c->value = GrainClamp(*c, c->value * f);
            c->changed = 0;
            c->auxFloat = 0;
            c->auxInt = 0;
        }
    }
    const int depth = ClrGetBitPerChnl() == 12 ? 12 : 8;
    if (depth != bits) {
        // Full scale maps to full scale: from 8 to 12 bits the factor is about 16.06, so 255
        // becomes 4095.
        const float factor = bits == 8 ? 4095.0f / 255.0f : 255.0f / 4095.0f;
        const float limit = depth == 12 ? 4095.0f : 255.0f;
        ChSetFrameClipping(curves, 1, 0, limit);
        ChScaleFrames(curves, 0, factor);
        // Marks the curves as changed, so render rebuilds the custom tables once a custom stock is
        // in use.
        for (NodeFlagParam* c : {&redCurveChanged, &greenCurveChanged, &blueCurveChanged})
            c->changed = -1;
        // From here bits matches the curves again, for the next save and so that they are not
        // scaled twice.
        bits = depth;
    }
}
