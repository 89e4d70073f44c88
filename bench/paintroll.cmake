# The paint page's roll of a 2K frame at 12 bits against two memcpy of the frame.
zinth_benchmark(paintroll_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/paintroll_bench.cpp
                DEPS zinth_paint)
