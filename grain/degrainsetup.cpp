// The grain-removal setup file: the six gains and radii with the frame size they were made at,
// in the token format, and their rescaling to the current frame width.
#include <algorithm>

#include "channel/token.h"
#include "edit/syspage.h"
#include "frames/framesinit.h"
#include "grain/degrain.h"
#include "grain/grainsetupio.h"

namespace {

const char* const kDeGrainKeywords[] = {"FrameWidth", "FrameHeight", "RedGain",     "GreenGain",
                                        "BlueGain",   "RedRadius",   "GreenRadius", "BlueRadius",
                                        "End",        nullptr};
enum { kDeGrainEnd = 8 };
constexpr float kRadiusMax = 100.0f; // the radii's range at the size a setup was made at

NodeFloatParam* DeGrainSetupCell(DeGrainNode& n, int index) {
    NodeFloatParam* cells[] = {&n.redGain,   &n.greenGain,   &n.blueGain,
                               &n.redRadius, &n.greenRadius, &n.blueRadius};
    return index >= 2 && index <= 7 ? cells[index - 2] : nullptr;
}

} // namespace

void DeGrainNode::saveASCII(FILE* file) {
    ChPutFileHeader(file, "DeGrainFileVersion", "1.0");
    ChPutCR(file);
    ChPutIntToken(file, "FrameWidth", frameWidth);
    ChPutIntToken(file, "FrameHeight", frameHeight);
    for (int i = 2; i <= 7; i++)
        ChPutFloatToken(file, kDeGrainKeywords[i], DeGrainSetupCell(*this, i)->value);
    ChPutString(file, "End");
}

int DeGrainNode::handleToken(FILE* file, int index) {
    if (index == kDeGrainEnd) return 1;
    if (index == 0 || index == 1) {
        int v;
        if (!GrainReadInt(file, &v)) return 0;
        (index == 0 ? setupWidth : setupHeight) = std::max(v, 0);
        return 1;
    }
    NodeFloatParam* c = DeGrainSetupCell(*this, index);
    float v;
    if (!c || !GrainReadFloat(file, &v)) return 0;
    c->value = GrainClamp(*c, v);
    return 1;
}

int DeGrainNode::loadASCIIToken(FILE* file) {
    ChTokenBegin(file);
    float version;
    if (!GrainReadVersion(file, "DeGrainFileVersion", &version)) return 0;
    resetAll(0);
    // The radii take the range of the size the setup was made at; scaleSetup moves it.
    for (NodeFloatParam* c : {&redRadius, &greenRadius, &blueRadius}) {
        c->min = 0;
        c->max = kRadiusMax;
        c->defaultValue = 0;
        c->value = GrainClamp(*c, c->value);
    }
    setupWidth = setupHeight = 0;
    if (version < 1.0f) return 0;
    ChGetLine(file);
    ChGetLine(file);
    char word[CH_WORD_SIZE];
    while (ChGetString(file, word)) {
        const int index = ChTokenParse(kDeGrainKeywords, word);
        if (index < 0) continue;
        if (index == kDeGrainEnd) return 1;
        if (!handleToken(file, index)) return 0;
    }
    return 0;
}

int DeGrainNode::loadASCII(FILE* file) {
    if (!loadASCIIToken(file)) return 0;
    if (SystemScaleSetups) scaleSetup();
    return 1;
}

void DeGrainNode::scaleSetup() {
    const int W = FrameWidth > 0 ? FrameWidth : frameWidth;
    if (setupWidth <= 0 || W <= 0) return;
    const float f = (float)W / (float)setupWidth;
    for (NodeFloatParam* c : {&redRadius, &greenRadius, &blueRadius}) {
        c->defaultValue *= f;
        c->value *= f;
        c->min = 0;
        c->max = kRadiusMax * f;
    }
}
