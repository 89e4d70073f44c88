# The 2-D sub-pixel shift of a 2048x1556 RGB frame at 8 and 12 bits, on one thread;
# bench/shift-vs-opencv.sh sets it against OpenCV's Lanczos warp.
zinth_benchmark(shift_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/shift_bench.cpp
                DEPS zinth_dsp zinth_frame)
