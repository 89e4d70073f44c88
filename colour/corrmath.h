// The correction pipeline. Three pure steps: the record's channels evaluated at a frame give a
// plain parameter block (CorrEvaluate); the block and the depth give lookup tables
// (CorrBuildTables, double precision, rounded half up, the tonal tables filled over the
// processor pool); the tables are
// applied to the pixels over the processor pool (CorrApply), byte for byte the same on any
// number of processors. Samples are values 0..LMT (LMT = 255 at 8 bits, 4095 at 12 bits, where
// a sample is value x 16 in a 16-bit word). Buffers are three-channel RGB.
//
// The mathematics, x in [0, 1]:
//   f(x) = clamp01((x g + o - 0.5) k + 0.5) ^ (1 / gamma), one per tonal group and channel, with
//   g = gain_all gain_c / 10^4, o = (offset_all + offset_c) / 100, k = contrast_all contrast_c
//   / 10^4, gamma = gamma_all gamma_c (gamma above 1 brightens, contrast pivots at mid-scale).
//   Per pixel, each stage skipped while neutral (so the identity is exact):
//   P0 rewiring (output channel i reads source rewire[i]), then negative c = LMT - c;
//   P1 levels: the channel's histogram table, then the master's (CorrRenderComputeHistLut);
//   P2 tonal: M_c = f_master,c; T_k,c = f_k,c o f_master,c for shadows, midtones, highlights;
//      L = luma(c1) (the monochrome operator's integer Rec. 601 luma), w_s = 1 - smoothstep(
//      e - s, e + s, L / LMT), w_h = smoothstep(h - s, h + s, L / LMT) (scaled down together
//      when they overlap past 1), w_m = 1 - w_s - w_h; c2 = round(sum w_k T_k,c[c1]) with
//      16-bit fixed-point weights; with the three bands neutral c2 = M_c[c1];
//   P3 saturation: sigma = sat_master / 100 (w_s sat_s + w_m sat_m + w_h sat_h) / 100, times
//      1 - the largest triangular sector weight (1 at the sector's hue, 0 sixty degrees away) of
//      the enabled suppression sectors, 0 for monochrome; Y2 = luma(c2),
//      c3 = clamp(Y2 + round(sigma (c2 - Y2)));
//   P4 curves: c4 = C_master[C_c[c3]], the curve channels sampled at every level, rounded and
//      clamped;
//   P5 composite: base = the back if given, else the uncorrected source; m = matte blue / LMT
//      (inverted by invertMatte; 1 without a matte); inside the crop box (when on) out =
//      round(m c4 + (1 - m) base), outside it out = base.
//   With no tonal band, saturation or suppression in use, P0 to P4 fold into one table per
//   channel: the fast path of simple corrections.
#pragma once

#include <cstdint>
#include <vector>

#include "channel/channel.h"
#include "colour/corr.h"

// The channels of a record at one frame.
struct CorrParams {
    double tone[4][4][4]; // [group][gain, offset, contrast, gamma][all, red, green, blue]
    double saturation[4];
    int hist[4][4]; // [master, red, green, blue][min in, max in, min out, max out], truncated
    Channel* curve[4];
    CorrPlain plain;
};

// The tables of one parameter block at one depth.
struct CorrTables {
    int lmt = 0;
    CorrPlain plain{};                // rewiring, suppression and the composite
    bool identity = true;             // nothing to do but copy (composite aside)
    bool general = false;             // tonal bands, saturation or suppression in use
    bool tonal = false;               // the shadows, midtones or highlights change something
    std::vector<uint16_t> first[3];   // fast path: the whole correction; else P0..P1 (and P2 when
                                      // no band is tonal)
    std::vector<uint16_t> band[3][3]; // [shadows, midtones, highlights][channel]
    std::vector<int32_t> weightS, weightH; // by luma, x 65536
    std::vector<int32_t> sigma;            // by luma, x 65536
    bool saturate = false;                 // sigma or suppression differ from 1
    std::vector<uint16_t> curve[3];        // general path: P4
    std::vector<uint16_t> levels[3];       // P0..P1 alone, for the next build to take over
    // The fast path's tables as the pixels store them, built with the rest so a pass only reads
    // them: at 12 bits the three tables of first moved up into the top of their words, end to
    // end, with the lookup pass's padding (kCorrLookupEntries); at 8 bits the three tables of
    // first. Empty on the general path.
    std::vector<uint16_t> stored;
};

// The tables last built for a record and what they were built from.
struct CorrCache {
    CorrParams params;
    int lmt = 0;
    std::vector<ChannelKeyRecord> curveKeys[4];
    int curveInterpolation[4] = {};
    std::vector<uint16_t> curveSamples[4]; // the curves sampled at every level
    CorrTables tables;
};

// The tables of the record at the frame at the program's depth: the cached ones while the
// parameters, the curves and the depth are those they were built from.
const CorrTables& CorrTablesAt(CorrRecord* record, float frame);

// The record's channels at the frame (keyed channels interpolated, others their current
// value), clipped to their ranges; the record is not changed.
void CorrEvaluate(CorrRecord* record, float frame, CorrParams* params);
// What a build may take over from the last one: that build's parameters and tables (its parts
// whose parameters are unchanged are copied, when at the same depth), and the four curves as
// CorrSampleCurves samples them for the new parameters. Nothing given: everything is built.
struct CorrReuse {
    const CorrParams* params = nullptr;
    const CorrTables* tables = nullptr;
    const std::vector<uint16_t>* curves = nullptr;
};
void CorrBuildTables(const CorrParams& params, int lmt, CorrTables* tables,
                     const CorrReuse& reuse = {});
// The curve channels (master, red, green, blue) at every level 0..lmt, rounded and clamped.
void CorrSampleCurves(const CorrParams& params, int lmt, std::vector<uint16_t> curves[4]);

// The single tonal transform f of the header comment, x in [0, 1].
double CorrToneFunction(const double p[4][4], int channel, double x);
// The band weights of a luma (0..LMT): shadows and highlights as fractions.
void CorrBandWeights(const CorrRange& range, double l, double* ws, double* wh);
// The suppression factor (1 - largest sector weight) of a colour.
double CorrSuppressFactor(int mask, double r, double g, double b);

// Applies the tables to pixels IP_FramePixelSize RGB pixels of the program's depth (rows of
// IP_FrameWidth for the crop box). back and matte may be null; dst may not be src.
void CorrApply(const CorrTables& tables, const void* src, const void* back, const void* matte,
               void* dst, bool fork = true);

// Four-channel destination (format 6): colour from the front's first three channels (LMT
// without a front), alpha from the matte's channel (selector 1 red, 2 green, 4 blue, anything
// else blue; the only channel of a one-channel matte; LMT without a matte), inverted when asked.
void CorrRenderAddMatte(const void* front, int frontFormat, void* destination, const void* matte,
                        int matteFormat, int matteChannel, int invert);

// Remaps the limit + 1 entries of table in place: input values min in..max in spread linearly
// onto min out..max out, rounded half up, clamped outside the input range (a reversed output
// range inverts; max in <= min in is a step at min in). 1 when an entry changed.
int CorrRenderComputeHistLut(uint16_t* table, int minIn, int maxIn, int minOut, int maxOut,
                             int limit);
