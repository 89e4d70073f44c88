# The tape page's save and load of a clip to a plain file against fio's sequential write and
# read of the same bytes with the same block size, and through sim-tapestream against a plain
# copy of the same bytes through the same line.
zinth_benchmark(tapestream_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tapestream_bench.cpp
                DEPS zinth_edit zinth_testsupport)
add_dependencies(tapestream_bench sim-tapestream)
