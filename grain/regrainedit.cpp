// The grain-synthesis page's sliders, swatches and stock choice.
#include "grain/regrainedit.h"

#include "grain/filmstock.h"
#include "grain/regrain.h"
#include "menu/menu.h"

#include <algorithm>
#include <cmath>

// Carries a slider's value from its menu record into the node's parameter, and from there into the
// sibling channels and the preview strips. One index, 0 to 9, picks the same slider in
// regrainValues and in Cell; dividing it by 3 gives the group and the remainder gives the channel.
// The opening phase must come before any drag step, because proportional scaling works from the
// backups it takes. The swatch builders share SwatchColour, which a full rebuild sets and
// single-plane rebuilds then follow.
NumericFloatRecord regrainValues[10] = {
    {0, 0, 10, 0.01f}, {0, 0, 10, 0.01f}, {0, 0, 10, 0.01f}, {0, 0, 100, 1}, {0, 0, 100, 1},
    {0, 0, 100, 1},    {0, 0, 100, 1},    {0, 0, 100, 1},    {0, 0, 100, 1}, {0, -3, 3, 1},
};
// Indexed by slider group, i / 3; the f-stop has no entry.
int32_t regrainProp[3] = {1, 1, 1};
unsigned char regrainSwatch[5][GRAIN_SWATCH_HEIGHT * GRAIN_SWATCH_STRIDE];
long regrainSwatchPlanesBuilt = 0;

namespace {

// The order must match regrainValues: three channels per group, so c, 3 + c and 6 + c are the
// gain, radius x and radius y of channel c.
NodeFloatParam* Cell(ReGrainNode* n, int i) {
    NodeFloatParam* cells[10] = {
        &n->redGain,     &n->greenGain,  &n->blueGain,     &n->redRadiusX,  &n->greenRadiusX,
        &n->blueRadiusX, &n->redRadiusY, &n->greenRadiusY, &n->blueRadiusY, &n->fStop};
    return cells[i];
}

bool StockIsMonochrome(int stock) {
    return stock == FILM_STOCK_MONO || stock == GRAIN_STOCK_CUSTOM_MONO;
}

// The noise plane the swatches of channel c start from: the red seed's for monochrome grain.
int SwatchColour = 1;

// A seed of 0 would start every row of the noise alike (0 stays 0 under the generator): the
// swatches then take one of their own.
unsigned SwatchSeed(const ReGrainNode* n, int c) {
    // Monochrome grain gives the three channels one seed, so their noise is identical.
    if (!SwatchColour) return n->redSeed ? n->redSeed : 1u;
    const unsigned s = c == 0 ? n->redSeed : c == 1 ? n->greenSeed : n->blueSeed;
    return s ? s : 1u + unsigned(c);
}

} // namespace

void ReGrainBuildSwatchPlane(ReGrainNode* n, int image, int c) {
    static const int kinds[5] = {0, GRAIN_SWATCH_GAIN, GRAIN_SWATCH_RADIUS_X, GRAIN_SWATCH_RADIUS_Y,
                                 GRAIN_SWATCH_LOOK};
    // The noise image is refused here; only ReGrainBuildSwatches fills it.
    if (image < SWATCH_GAIN || image > SWATCH_DISPLAY || c < 0 || c > 2) return;
    unsigned char plane[GRAIN_SWATCH_WIDTH * GRAIN_SWATCH_HEIGHT];
    previewSwatch(kinds[image], Cell(n, c)->value, Cell(n, 3 + c)->value, Cell(n, 6 + c)->value,
                  plane, GRAIN_SWATCH_WIDTH, GRAIN_SWATCH_WIDTH, GRAIN_SWATCH_HEIGHT,
                  SwatchSeed(n, c), 16);
    // Channels are interleaved: starting at byte c and stepping by 3 leaves the other two
    // untouched. A row uses 35 * 3 = 105 of its 108 bytes.
    unsigned char* out = regrainSwatch[image] + c;
    for (int y = 0; y < GRAIN_SWATCH_HEIGHT; y++)
        for (int x = 0; x < GRAIN_SWATCH_WIDTH; x++)
            out[y * GRAIN_SWATCH_STRIDE + x * 3] = plane[y * GRAIN_SWATCH_WIDTH + x];
    regrainSwatchPlanesBuilt++;
}

void ReGrainBuildSwatches(ReGrainNode* n, int colour) {
    if (!n) return;
    // Must be set before the loop, since SwatchSeed reads it for both the noise and the strips.
    SwatchColour = colour;
    for (int c = 0; c < 3; c++) {
        grainSwatchNoise(regrainSwatch[SWATCH_NOISE] + c, 3, GRAIN_SWATCH_STRIDE,
                         GRAIN_SWATCH_WIDTH, GRAIN_SWATCH_HEIGHT, SwatchSeed(n, c));
        for (int image = SWATCH_GAIN; image <= SWATCH_DISPLAY; image++)
            ReGrainBuildSwatchPlane(n, image, c);
    }
}

void ReGrainBindSliders(ReGrainNode* n) {
    for (int i = 0; i < 10; i++) {
        NodeFloatParam* c = Cell(n, i);
        regrainValues[i].minimum = c->min;
        regrainValues[i].maximum = c->max;
        regrainValues[i].increment = c->step;
        regrainValues[i].value = c->value;
    }
}

int ReGrainSyncSlider(ReGrainNode* n, int i, int mode) {
    NumericFloatRecord& r = regrainValues[i];
    float v = Cell(n, i)->value;
    // Only the record is rounded: with an increment of 0.01, a node value of 1.234 shows as 1.23
    // and the node keeps 1.234.
    if (r.increment > 0) v = float(std::round(double(v) / r.increment) * r.increment);
    if (v == r.value) return 0;
    r.value = v;
    if (mode >= 0) MenuUpdate(&r, mode);
    return 1;
}

void ReGrainSyncSliders(ReGrainNode* n, int mode) {
    for (int i = 0; i < 10; i++)
        ReGrainSyncSlider(n, i, mode);
}

int ReGrainSliderAction(ReGrainNode* n, int i, int phase) {
    if (!n || i < 0 || i > 9) return 0;
    NodeFloatParam* own = Cell(n, i);
    const int group = i < 9 ? i / 3 : -1;
    const bool prop = group >= 0 && regrainProp[group] != 0;
    // Does nothing for the f-stop or when the group isn't proportional. Slider 4 is in group 1, so
    // it visits 3 and 5.
    auto others = [&](auto f) {
        if (!prop) return;
        for (int k = group * 3; k < group * 3 + 3; k++)
            if (k != i) f(k, Cell(n, k));
    };
    auto take = [&] {
        own->auxFloat = 0;
        own->auxInt = 0;
        own->changed = 0;
        own->value = GrainClamp(*own, regrainValues[i].value);
    };
    // The others scale with the dragged one from their values at the start of the drag (all
    // take the dragged value when it started from 0).
    auto scale = [&](int mode) {
        others([&](int k, NodeFloatParam* o) {
            o->auxFloat = 0;
            o->auxInt = 0;
            // Scaling from the backups keeps successive drag steps from compounding, and a sibling
            // that hit its limit regains its ratio when the drag comes back. Dragging from 2 to 3
            // takes a sibling that began at 4 to 6. The dragged value is already clamped, so
            // take() has to run first.
            const float v = own->backup == 0 ? own->value : o->backup * own->value / own->backup;
            o->value = GrainClamp(*o, v);
            ReGrainSyncSlider(n, k, mode);
        });
    };
    switch (phase) {
    case NUMERIC_OPENED:
        GrainBackup(*own);
        others([](int, NodeFloatParam* o) { GrainBackup(*o); });
        return 0;
    case NUMERIC_DRAG_STEP:
        take();
        scale(1);
        return 0;
    case NUMERIC_UPDATED:
        return 0;
    default: {
        // The end of a drag, or a value typed or stepped on the keypad: applied as a drag's end.
        take();
        // The f-stop has no siblings and feeds no swatch, but the caller still has to render.
        if (group < 0) return 1;
        scale(-1);
        // The strips that show the changed parameter: not its own strip.
        auto rebuild = [&](int c) {
            // Groups 0, 1 and 2 own images 1, 2 and 3. A gain change therefore rebuilds both
            // radius strips and the display, three planes per affected channel.
            for (int image = SWATCH_GAIN; image <= SWATCH_DISPLAY; image++)
                if (image != SWATCH_GAIN + group) ReGrainBuildSwatchPlane(n, image, c);
        };
        rebuild(i % 3);
        others([&](int k, NodeFloatParam*) { rebuild(k % 3); });
        for (int k = 0; k < 10; k++)
            if (k != i) MenuUpdate(&regrainValues[k], 1);
        MenuUpdate(&regrainValues[i], 1);
        return 1;
    }
    }
}

int ReGrainSetStock(ReGrainNode* n, int stock) {
    if (!n) return 0;
    // Read before the new stock overwrites it. The stock is stored even when 0 is returned, which
    // only says that the swatches were kept.
    const bool was = StockIsMonochrome(n->filmStock.value);
    n->filmStock.value = std::clamp(stock, 0, GRAIN_STOCK_CUSTOM_MONO);
    if (was == StockIsMonochrome(n->filmStock.value)) return 0;
    ReGrainBuildSwatches(n, !StockIsMonochrome(n->filmStock.value));
    return 1;
}
