# The paint engine's copies: p_memcpy on one processor and on all beside memcpy of the same
# bytes, and a 2K canvas read-back at zoom 1 (8 and 12 bits) beside memcpy of its bytes.
zinth_benchmark(paint_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/paint_bench.cpp
                DEPS zinth_paint zinth_testsupport)
