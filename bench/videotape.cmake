# The video-tape coder against the numpy coder of its tests (python3-numpy from
# scripts/deps/archive.txt), run inside the same program on the same frame size.
zinth_benchmark(videotape_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/videotape_bench.cpp
                DEPS zinth_archive zinth_testsupport)
