# The compositing page's process at PAL, AA 1 and AA 2, against the layer renderer's final pass
# alone on the same frames (the page's share is the counter), and the input reads per frame of
# a composite whose inputs do not change; the final pass against Mesa drawing the same layers as
# textured quads, and against itself with the kept textures off (glDrawPixels back, strips).
# Needs $DISPLAY (an Xvfb will do).
zinth_benchmark(compositing_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/compositing_bench.cpp
                DEPS zinth_composite zinth_testsupport)
