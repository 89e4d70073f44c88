# Glow: frames per second of 2048x1556 12-bit frames on 1, 2 and all processors beside memcpy
# of the same bytes; bench/glow-vs-peers.sh puts OpenCV and ImageMagick beside them.
zinth_benchmark(glow_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/glow_bench.cpp
                DEPS zinth_colour zinth_ip zinth_tasks)
