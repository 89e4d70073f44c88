# Frame display: glDrawPixels throughput and the viewers' GL and software zoom paths.
zinth_benchmark(display_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/display_bench.cpp
                DEPS zinth_display zinth_ip)
