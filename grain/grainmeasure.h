// Grain measured from the picture: the level, deviation and correlation length of the grain in
// a flat area of a frame, turned into the synthesis node's parameters, through the stock's
// granularity curve (gain and radii of each shown channel) or, with custom curves, as a key on
// each shown curve at the measured level and a running average of the radii.
#pragma once

struct ReGrainNode;

struct GrainMeasurement {
    double mean[3]; // the level, on the depth's own scale
    double sd[3];   // the deviation, as a share of the channel limit
    double rx[3], ry[3];
};

// The statistics of the inclusive area of a frame buffer of `depth` (8, or 12 in 16-bit words)
// with rows rowBytes apart. 0 when the area is under 2 x 2 pixels.
int GrainMeasureArea(const unsigned char* buffer, int rowBytes, int depth, int x1, int y1, int x2,
                     int y2, GrainMeasurement* m);

// The buffer the node's display shows: the front, the back or the matte, or with the result
// shown the back when one is bound (grain matched from a back plate), else the front.
const unsigned char* regrainMeasureSource(const ReGrainNode* node);

// Measures the area of that buffer and sets the node from it (one backup step of the type group
// with a stock, of the custom group with custom curves; hidden channels keep their values). 1
// when measured; the caller renders and shows the new values.
int regrainMeasure(ReGrainNode* node, int x1, int y1, int x2, int y2);
