zinth_benchmark(framestore_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/framestore_bench.cpp
                DEPS zinth_framestore zinth_testsupport)
