// The S curve of dissolves; see scurve.h. The cosine and sine are taken in single precision,
// the rest in double, as the curve has always been computed, so that stored dissolves render
// the same weights.
#include "edit/scurve.h"

#include "base/error.h"

#include <cmath>

float SCurve(float a, float b, float t, Channel*) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    if (double(a) + double(b) > 1) Error(25, double(a), double(b));
    const double pi = 3.14159265358979323846;
    const float k = float(1.0 / (1.0 - (double(a) + double(b)) * 0.3633802276324186));
    const double A = a, B = b, T = t;
    double v;
    if (T < A) {
        v = k * (2 * A / pi) * (1 - double(std::cos(float(T * (pi / 2) / A))));
    } else if (T <= 1 - B) {
        v = k * (2 * A / pi + T - A);
    } else {
        const double o = 1 - A - B;
        v = k *
            ((2 * B / pi) * double(std::sin(float((T - A - o) * (pi / 2) / B))) + 2 * A / pi + o);
    }
    return float(v);
}
