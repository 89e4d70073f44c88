# Channel-editor redraw: the spline and track views of 100 channels of 1,000 hermite keys, against
# the bare GL cost of the same vertices as precomputed line strips. Needs an X server with GLX
# ($DISPLAY; run it under xvfb-run otherwise).
zinth_benchmark(chanedit_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/chanedit_bench.cpp
                DEPS zinth_chanedit)
