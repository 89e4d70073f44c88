# The layer renderer's preparation of a PAL frame on one and on all workers, and the shadow blur
# at softness 1 and 200 (the summed-area table makes its cost independent of the softness).
zinth_benchmark(composite_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/composite_bench.cpp
                DEPS zinth_composite)
