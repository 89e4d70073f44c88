# Geometry save and load (1,000 strokes with 10 pastes of 256 x 256: the stroke file, its channel
# companion and the cut-out images) against fio's sequential write and read of the same number of
# bytes in the same directory (fio from scripts/deps/archive.txt).
zinth_benchmark(geomfile_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/geomfile_bench.cpp
                DEPS zinth_strokes zinth_testsupport)
target_compile_definitions(geomfile_bench PRIVATE ZINTH_HOME_SOURCE="${ZINTH_HOME_SOURCE}")
