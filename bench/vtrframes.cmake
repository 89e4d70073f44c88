# Capture and print through board 0 frame by frame on the software GL: the live refresh and the
# grab of the live-video area against a plain glReadPixels of the same rectangle, and a print's
# draw, send and swap against a plain glDrawPixels and swap, on a stepped frame clock.
zinth_benchmark(vtrframes_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/vtrframes_bench.cpp
                DEPS zinth_platform_x11 zinth_platform zinth_testsupport)
