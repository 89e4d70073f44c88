// A pseudo-random float in [0, 1) in steps of 0.0001, from the process-wide random(3) sequence,
// so a caller that seeds it with srandom gets a repeatable sequence.
#pragma once

float frand();
