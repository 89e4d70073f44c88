# The warp page's process into a new clip against rendering and writing the same frames alone.
zinth_benchmark(morfprocess_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/morfprocess_bench.cpp
                DEPS zinth_morph zinth_testsupport)
