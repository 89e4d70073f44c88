# The tape page's save and load of a clip to a plain file against fio's sequential write and
# read of the same bytes with the same block size, and through sim-tapestream against a plain
# copy of the same bytes through the same line.
zinth_benchmark(tape_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tape_bench.cpp
                DEPS zinth_edit zinth_testsupport)
add_dependencies(tape_bench sim-tapestream)
