// The grain preview swatches of the synthesis page's sliders: small 8-bit single-channel
// images of noise, filtered with one radius or a ramp of radii down the swatch, with a contrast
// per row.
#include <algorithm>
#include <vector>

#include "grain/grainkernels.h"
#include "grain/regrain.h"

namespace {

// The three 256-entry tables and the bias that buildFilter yields for one radius.
// ipGrainFilterLine takes all four together, so they stay in one object, built once and used for a
// whole run of lines.
struct Filter {
    int bias;
    int a[256], b[256], c[256];
    explicit Filter(float radius) { bias = ReGrainNode::buildFilter(radius, a, b, c); }
};

// The radius of a band starting at `row` of a ramp down `rows` rows: 0 at the top, 100 at the
// bottom.
float RampRadius(int row, int rows) {
    // The divisor is the last row's index, so of 41 rows row 10 gets 25 and row 40 gets 100. A
    // single row gets 0 instead of a division by zero.
    return rows > 1 ? 100.0f * (float)row / (float)(rows - 1) : 0.0f;
}

} // namespace

void grainSwatchNoise(unsigned char* img, int step, int stride, int width, int height,
                      unsigned int seed) {
    pipNoise(img, step, stride, 0, 0, width - 1, height - 1, seed);
}

void grainSwatchFilter(unsigned char* img, int step, int stride, int width, int height,
                       float radius, int alongY) {
    if (width < 1 || height < 1) return;
    const Filter f(radius);
    // Filtered pixels are gathered here and copied back after each call, so the swatch still holds
    // the unfiltered line while the kernel reads it. Sizing by the longer side fits either
    // direction.
    std::vector<unsigned char> line((size_t)std::max(width, height));
    if (alongY) {
        for (int x = 0; x < width; x++) {
            unsigned char* s = img + (size_t)x * step;
            ipGrainFilterLine(s, stride, line.data(), 1, height, f.a, f.b, f.c, f.bias);
            for (int y = 0; y < height; y++)
                s[(size_t)y * stride] = line[y];
        }
    } else {
        for (int y = 0; y < height; y++) {
            unsigned char* s = img + (size_t)y * stride;
            ipGrainFilterLine(s, step, line.data(), 1, width, f.a, f.b, f.c, f.bias);
            for (int x = 0; x < width; x++)
                s[(size_t)x * step] = line[x];
        }
    }
}

void grainSwatchRamp(unsigned char* img, int step, int stride, int width, int height, int bands,
                     int alongY) {
    if (width < 1 || height < 1) return;
    // At most one band per row, so that no band below is empty.
    bands = std::clamp(bands, 1, height);
    if (!alongY) {
        for (int b = 0; b < bands; b++) {
            // Ten rows in 3 bands split into rows 0 to 2, 3 to 5 and 6 to 9. Each band ends where
            // the next begins, so no row is skipped or filtered twice.
            const int first = b * height / bands, last = (b + 1) * height / bands;
            grainSwatchFilter(img + (size_t)first * stride, step, stride, width, last - first,
                              RampRadius(first, height), 0);
        }
        return;
    }
    // Along y each band filters its columns with its own radius from the unfiltered swatch,
    // reading its neighbours' rows and mirroring only at the swatch's top and bottom.
    std::vector<unsigned char> src((size_t)height * width), col((size_t)height);
    // The copy is packed, width bytes to a row whatever the step and stride. It must be complete
    // before the first band writes to img, because every band reads whole columns.
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            src[(size_t)y * width + x] = img[(size_t)y * stride + (size_t)x * step];
    for (int b = 0; b < bands; b++) {
        const int first = b * height / bands, last = (b + 1) * height / bands;
        const Filter f(RampRadius(first, height));
        for (int x = 0; x < width; x++) {
            // The full column is filtered for each band, but only the band's own rows are kept.
            ipGrainFilterLine(&src[x], width, col.data(), 1, height, f.a, f.b, f.c, f.bias);
            for (int y = first; y < last; y++)
                img[(size_t)y * stride + (size_t)x * step] = col[y];
        }
    }
}

void grainSwatchContrast(unsigned char* img, int step, int stride, int width, int height,
                         const float* k) {
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            unsigned char& p = img[(size_t)y * stride + (size_t)x * step];
            // Contrast turns about 127, which stays put: with k = 2 a pixel of 157 becomes 187,
            // and with k = 0 the row is flat 127. k needs one entry per row.
            const int v = (int)((float)(p - 127) * k[y] + 127.0f);
            // Clamping must come before the cast: 200 at k = 2 gives 273, which would wrap to 17.
            p = (unsigned char)std::clamp(v, 0, 255);
        }
}

int previewSwatch(int kind, float gain, float xRadius, float yRadius, unsigned char* img,
                  int stride, int width, int height, unsigned int seed, int bands) {
    // Two rows are the least that keep the height - 1 divisor below from being zero.
    if (!img || width < 2 || height < 2) return 0;
    grainSwatchNoise(img, 1, stride, width, height, seed);
    std::vector<float> k((size_t)height);
    const float cx = GrainComp(xRadius), cy = GrainComp(yRadius);
    switch (kind) {
    case GRAIN_SWATCH_GAIN:
        grainSwatchFilter(img, 1, stride, width, height, yRadius, 1);
        grainSwatchFilter(img, 1, stride, width, height, xRadius, 0);
        // The gain argument is not used here. The rows run from flat grey at the top to cx * cy at
        // the bottom, which is what the default case gives for a gain of 10.
        for (int y = 0; y < height; y++)
            k[y] = cx * cy * (float)y / (float)(height - 1);
        break;
    case GRAIN_SWATCH_RADIUS_X:
        grainSwatchFilter(img, 1, stride, width, height, yRadius, 1);
        grainSwatchRamp(img, 1, stride, width, height, bands, 0);
        // xRadius plays no part here. The filter radius steps band by band, while this contrast
        // follows the radius of each single row.
        for (int y = 0; y < height; y++)
            k[y] = GrainComp(RampRadius(y, height)) * gain * cy / 10.0f;
        break;
    case GRAIN_SWATCH_RADIUS_Y:
        grainSwatchFilter(img, 1, stride, width, height, xRadius, 0);
        // The ramp takes its copy of the swatch here, so the filtering along x has to be done
        // already.
        grainSwatchRamp(img, 1, stride, width, height, bands, 1);
        for (int y = 0; y < height; y++)
            k[y] = GrainComp(RampRadius(y, height)) * gain * cx / 10.0f;
        break;
    default:
        grainSwatchFilter(img, 1, stride, width, height, yRadius, 1);
        grainSwatchFilter(img, 1, stride, width, height, xRadius, 0);
        std::fill(k.begin(), k.end(), gain * cx * cy / 10.0f);
        break;
    }
    grainSwatchContrast(img, 1, stride, width, height, k.data());
    return 1;
}
