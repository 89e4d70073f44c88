// The renderer's and paint's random numbers, drawn on random(3).
#include "composite/frand.h"

#include <cstdlib>

float frand() {
    return float(random() % 10000) / 10000.0f;
}
