# The filter engine's direct convolution with an 11 x 11 kernel at 720x486 and 2048x1556, 8 and
# 12 bits, on 1, 2 and all processors; bench/filter-vs-opencv.sh sets it against OpenCV's
# filter2D on the same threads.
zinth_benchmark(filter_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filter_bench.cpp
                DEPS zinth_filter zinth_ip zinth_tasks zinth_frame)
